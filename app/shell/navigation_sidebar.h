#pragma once
// The left column of the main window: the brand header, one row per section in sidebar order and the
// settings entry at the foot. It shows the selection the main view owns and reports the user's choice;
// it never changes the selection on its own.
//
// The rows are one painted list whose items carry their identifier ("nav.clean"); choosing a row by
// mouse, keyboard or the accessibility bus (a selection change) reports it.

#include <QAbstractListModel>
#include <QItemSelection>
#include <QRectF>
#include <QWidget>
#include <optional>

#include "app/shell/sidebar_section.h"

class QListView;
class QPushButton;
class QLabel;

namespace novra {

class LocalizationManager;
class SidebarList;

// One row per section, in sidebar order.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SectionRole = Qt::UserRole + 1, IdentifierRole };

    SidebarModel(const LocalizationManager& localization, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the title; IdentifierRole: "nav.<raw>" (also the accessible description when identifiers
    // are exposed); SectionRole: the section as an int.
    QVariant data(const QModelIndex& index, int role) const override;

    static int rowOf(SidebarSection section);
    // After a language change.
    void retranslate();

private:
    const LocalizationManager& localization_;
};

class NavigationSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultColumnWidth = 228;

    NavigationSidebar(const LocalizationManager& localization, int columnWidth = kDefaultColumnWidth,
                      QWidget* parent = nullptr);

    // Shows `section` as selected without reporting a choice.
    void setSelected(SidebarSection section);
    std::optional<SidebarSection> selected() const { return selected_; }

    QListView* list() const;
    // Where the selected row's glass is drawn now, in the list's viewport (between two rows while it
    // moves); none without a selection.
    std::optional<QRectF> selectionGlass() const;
    bool selectionGlassMoves() const;
    void retranslate();

signals:
    // The user chose a row, also the one already selected.
    void chosen(novra::SidebarSection section);
    // The settings entry was pressed.
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSelectionChanged(const QItemSelection& added);
    void onClicked(const QModelIndex& index);

    const LocalizationManager& localization_;
    SidebarModel* model_;
    SidebarList* list_;
    QLabel* brandName_;
    QPushButton* settings_;
    std::optional<SidebarSection> selected_;
    bool updatingSelection_ = false;
    bool pressChangedSelection_ = false;
};

}  // namespace novra
