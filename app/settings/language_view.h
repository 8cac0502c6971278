#pragma once
// The Language tab: "System default" and every interface language the resources carry, each by its own
// name; choosing one switches the whole interface at once and is kept for the next start.

#include <QListWidget>
#include <QWidget>

namespace novra {

class LocalizationManager;

// The languages' list: the keys move the focus mark without choosing; Space, Return, a click and the
// accessibility action choose the row (its selection is the language chosen).
class LanguageList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

class LanguageView : public QWidget {
    Q_OBJECT
public:
    explicit LanguageView(LocalizationManager& localization, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    // Chooses row `row` as a click does (0 is "System default").
    void choose(int row);

private:
    LocalizationManager& localization_;
    QListWidget* list_;
};

}  // namespace novra
