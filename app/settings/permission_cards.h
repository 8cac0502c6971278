#pragma once
// The cards of the permissions page. They hold no state: what they show comes in as arguments and each
// button calls back.
//
// `permissionCardSurface`: the shared look of these cards, a glass card with corners of 12 around
// `padding`. `CapsulePill`: a short text (optionally after a symbol) in a colour on a capsule of that
// colour. `StatusBadge`: the pill naming a permission's status. `PermissionRow`: one permission with its
// status, why it is asked for, what it unlocks, what degrades without it, and its buttons.
// `GrantedFolderRow`: one folder granted through the folder panel, with "Continue" or "Revoke".
//
// The two rows are updated in place (`setPermission`, `setContent`), so a control that keeps its place
// keeps the keyboard focus; when the focused control goes away, the card itself takes the focus and
// draws its focus mark, so the person stays where they were.

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/access/permissions/permission_catalogue.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/middle_elided_label.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"

namespace novra {

GlassCard* permissionCardSurface(qreal padding);

// A card that holds the keyboard focus when its focused control goes away, with a mark while it has it.
class FocusKeepingCard : public QWidget {
    Q_OBJECT
public:
    explicit FocusKeepingCard(QWidget* parent = nullptr);

protected:
    GlassCard* surface_ = nullptr;
    // Runs `change`; when the focus was inside this card and its widget is no longer shown, gives it to
    // `fallback` if that shows, else to the card.
    void keepingFocus(const std::function<void()>& change, QWidget* fallback);
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CapsulePill : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal fillOpacity = 0.14;
        qreal horizontalPadding = 10;
        qreal verticalPadding = 4;
        bool caption2 = false;  // the caption-2 font instead of caption
    };
    CapsulePill(const QString& text, const QString& symbol, Tint tint, Look look, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QString symbol() const { return symbol_; }
    QColor color() const { return tint_.resolve(this); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont pillFont() const;
    int symbolSize() const;

    QString text_;
    QString symbol_;
    Tint tint_;
    Look look_;
};

class StatusBadge : public CapsulePill {
    Q_OBJECT
public:
    explicit StatusBadge(PermissionStatus status, QWidget* parent = nullptr);

    // The symbol and colour of each status.
    static QString symbolFor(PermissionStatus status);
    static PaletteColor colorFor(PermissionStatus status);

    PermissionStatus status() const { return status_; }

private:
    PermissionStatus status_;
};

class PermissionRow : public FocusKeepingCard {
    Q_OBJECT
public:
    PermissionRow(const ResolvedPermission& permission, std::function<void()> onOpenSettings,
                  std::function<void()> onRequest, QWidget* parent = nullptr);

    // Shows `permission` (the same one, in another status) in place; a new status badge cross-fades in
    // along the list spring.
    void setPermission(const ResolvedPermission& permission);
    const ResolvedPermission& permission() const { return permission_; }
    StatusBadge* badge() const { return badge_; }
    // The "If Denied" body, in the danger colour while the permission is denied.
    TextLabel* degradationLabel() const { return degradation_; }
    // Null when the card offers it not.
    QPushButton* continueButton() const;
    QPushButton* openSettingsButton() const;

private:
    void apply();

    ResolvedPermission permission_;
    QHBoxLayout* titleRow_ = nullptr;
    QWidget* badgeHolder_ = nullptr;
    StatusBadge* badge_ = nullptr;
    TextLabel* degradation_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* continue_ = nullptr;
    QPushButton* openSettings_ = nullptr;
};

class GrantedFolderRow : public FocusKeepingCard {
    Q_OBJECT
public:
    struct Content {
        QString title = {};
        std::optional<QString> path = std::nullopt;
        QString statusText = {};
        bool isGranted = false;
        bool showsWarning = false;
    };
    GrantedFolderRow(const Content& content, std::function<void()> onGrant, std::function<void()> onRevoke,
                     QWidget* parent = nullptr);

    // Shows `content` in place: the button that had the focus hands it to the one that replaces it.
    void setContent(const Content& content);
    CapsulePill* statusPill() const { return pill_; }
    // "Revoke" while granted, else "Continue".
    QPushButton* button() const { return content_.isGranted ? revoke_ : grant_; }
    // Null without a warning.
    QWidget* warning() const { return content_.showsWarning ? warning_ : nullptr; }
    // Null without a path.
    MiddleElidedLabel* pathLabel() const { return content_.path ? path_ : nullptr; }

private:
    Content content_;
    QHBoxLayout* titleRow_ = nullptr;
    CapsulePill* pill_ = nullptr;
    QPushButton* grant_ = nullptr;
    QPushButton* revoke_ = nullptr;
    QWidget* warning_ = nullptr;
    MiddleElidedLabel* path_ = nullptr;
};

}  // namespace novra
