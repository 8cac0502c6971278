#pragma once
// The cards of the permissions page. They hold no state: what they show comes in as arguments and each
// button calls back.
//
// `permissionCardSurface`: the shared look of these cards, a glass card with corners of 12 around
// `padding`. `CapsulePill`: a short text (optionally after a symbol) in a colour on a capsule of that
// colour. `StatusBadge`: the pill naming a permission's status. `PermissionRow`: one permission with its
// status, why it is asked for, what it unlocks, what degrades without it, and its buttons.
// `GrantedFolderRow`: one folder granted through the folder panel, with "Continue" or "Revoke".

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/access/permissions/permission_catalogue.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/palette.h"

namespace novra {

class TextLabel;

GlassCard* permissionCardSurface(qreal padding);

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

class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(const ResolvedPermission& permission, std::function<void()> onOpenSettings,
                  std::function<void()> onRequest, QWidget* parent = nullptr);

    const ResolvedPermission& permission() const { return permission_; }
    StatusBadge* badge() const { return badge_; }
    // The "If Denied" body, in the danger colour while the permission is denied.
    TextLabel* degradationLabel() const { return degradation_; }
    // Null when the card offers it not.
    QPushButton* continueButton() const { return continue_; }
    QPushButton* openSettingsButton() const { return openSettings_; }

private:
    ResolvedPermission permission_;
    StatusBadge* badge_ = nullptr;
    TextLabel* degradation_ = nullptr;
    QPushButton* continue_ = nullptr;
    QPushButton* openSettings_ = nullptr;
};

class GrantedFolderRow : public QWidget {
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

    CapsulePill* statusPill() const { return pill_; }
    // "Revoke" while granted, else "Continue".
    QPushButton* button() const { return button_; }
    // Null without a warning.
    QWidget* warning() const { return warning_; }
    // Null without a path.
    TextLabel* pathLabel() const { return path_; }

private:
    CapsulePill* pill_ = nullptr;
    QPushButton* button_ = nullptr;
    QWidget* warning_ = nullptr;
    TextLabel* path_ = nullptr;
};

}  // namespace novra
