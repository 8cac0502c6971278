#pragma once
// The Exceptions tab: the files and folders no scan, cleanup or uninstall may touch, one to add at a
// time (a file or a folder) and the selected one to remove. The list is read again each time the tab
// comes on screen, so a change made elsewhere shows.

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include "app/core/safety/user_whitelist_store.h"
#include "platform/access/folder_picker.h"

namespace novra {

class ExceptionsTab : public QWidget {
    Q_OBJECT
public:
    // The path of a row of `list`.
    static constexpr int kPathRole = Qt::UserRole + 1;

    ExceptionsTab(PreferenceStore& defaults, FolderPicker& picker, QWidget* parent = nullptr);

    const UserWhitelistStore& store() const { return store_; }
    QListWidget* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    // True while the "No Exceptions" page shows in place of the list.
    bool showsEmptyState() const;

    // "Add Folder…": asks for one file or folder and adds it.
    void addItem();
    // "Remove": drops the selected entry.
    void removeSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    UserWhitelistStore store_;
    FolderPicker& picker_;
    QStackedWidget* content_;
    QListWidget* list_;
    QPushButton* add_;
    QPushButton* remove_;
};

}  // namespace novra
