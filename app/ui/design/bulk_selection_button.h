#pragma once
// The select-all button of the review's path list and the select-category button of each group: a
// capsule with a checkbox symbol that shows how much of its items is selected (none, some, all). A
// click always reports `clicked`; the review decides what it selects or deselects. The group form shows
// only the symbol, its title still names it (help text and accessible name). Assistive technologies
// read the title and, as the value, "None selected", "Partially selected" or "All selected".
//
// The path list paints its group buttons with `paintCapsule`, so a painted header looks the same.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace novra {

enum class BulkSelectionState { none, partial, all };

class BulkSelectionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Scope { all, group };

    BulkSelectionButton(Scope scope, BulkSelectionState state = BulkSelectionState::none,
                        QWidget* parent = nullptr);

    Scope scope() const { return scope_; }
    BulkSelectionState state() const { return state_; }
    void setState(BulkSelectionState state);
    // "Select all" / "Deselect all" or "Select category" / "Deselect category", unless the button was given
    // titles of its own; a partial state offers selecting.
    QString title() const;
    // Gives the button the English texts of its own titles (a sheet's "Select All" / "Deselect All"),
    // looked up in the interface language whenever it is drawn. Both must live as long as the button.
    void setTitles(const char* select, const char* deselect);

    static QString title(Scope scope, BulkSelectionState state);
    // "square", "minus.square.fill" or "checkmark.square.fill".
    static QString symbol(BulkSelectionState state);
    static QString accessibleValue(BulkSelectionState state);
    // Caption, semibold.
    static QFont font();
    // The capsule's size: symbol and (scope all) title, padded 10 (all) or 6 (group) across and 6 down.
    static QSize capsuleSize(Scope scope, BulkSelectionState state);
    static QSize capsuleSize(Scope scope, const QString& title);
    // Draws the capsule in `rect`: a fill of `primary` at 6 %, the symbol and title in the secondary
    // colour `secondary` when nothing is selected, else in `accent`. Empty `title`: the scope's own.
    static void paintCapsule(QPainter& painter, const QRectF& rect, Scope scope, BulkSelectionState state,
                             const QColor& primary, const QColor& secondary, const QColor& accent,
                             Qt::LayoutDirection direction, const QString& title = QString());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Scope scope_;
    BulkSelectionState state_;
    const char* selectTitle_ = nullptr;  // null: the scope's own titles
    const char* deselectTitle_ = nullptr;
};

}  // namespace novra
