#pragma once
// The Activity tab: the operation history grouped by removal session, newest first, with a path search,
// a result filter and a reload button above it, and "Clear History" (after a confirmation) below. No
// control acts on a single entry.

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <memory>
#include <optional>

#include "app/core/history/history_container.h"
#include "app/core/language/app_language.h"
#include "app/settings/model/activity_view_model.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

namespace novra {

class DestructiveConfirmationSheet;
class NovraSpinner;
class TextLabel;

// Draws a row's text left to right also in a right-to-left list (paths, sizes), right-aligned there with
// its symbol on the right.
class PathDirectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class ActivityView : public QWidget {
    Q_OBJECT
public:
    // What the content area shows.
    enum class State { loading, empty, list, noMatch, noSearchMatch };

    // Texts and dates in `language`. The history is read the first time the view is shown.
    ActivityView(std::shared_ptr<const HistoryContainer> history, AppLanguage language,
                 QWidget* parent = nullptr);

    ActivityViewModel& model() { return model_; }
    State state() const;
    QTreeView* list() const { return list_; }
    QStandardItemModel* listModel() const { return rows_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* filterMenu() const { return filter_; }
    QToolButton* reloadButton() const { return reload_; }
    QPushButton* clearButton() const { return clear_; }
    QWidget* footer() const { return footer_; }
    DestructiveConfirmationSheet* confirmation() const { return confirmation_; }
    QMessageBox* failureAlert() const { return failure_; }

    // "Clear History" in the footer: asks first.
    void askToClear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void fillList(const std::vector<ActivitySessionGroup>& groups);
    void closeConfirmation();

    std::shared_ptr<const HistoryContainer> history_;
    AppLanguage language_;
    ActivityViewModel model_;
    QLineEdit* search_;
    QComboBox* filter_;
    QToolButton* reload_;
    QStackedWidget* content_;
    QWidget* noSearchMatch_;
    TextLabel* noSearchMatchTitle_;
    QTreeView* list_;
    QStandardItemModel* rows_;
    QWidget* footer_;
    NovraSpinner* clearSpinner_;
    QPushButton* clear_;
    QPointer<DestructiveConfirmationSheet> confirmation_;
    QPointer<QMessageBox> failure_;
    // The number of records the list last showed when loaded; none before the first load ended.
    std::optional<std::size_t> shownRecords_;
};

}  // namespace novra
