#pragma once
// The centred state card of a screen (empty, finished, needs access): a symbol on a tinted circle,
// a title, a message that wraps and never truncates, and the caller's action buttons below, at most
// 420 points wide on a glass card, centred in all the space it gets.
//
//   auto* state = new HeroState("checkmark.circle.fill", PaletteColor::success, false,
//                               localizedQ("Cleanup complete"), message);
//   state->addAction(new GradientButtonStyle(localizedQ("Done")));

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ui/design/palette.h"

namespace novra {

class GlassCard;

// The symbol of a `HeroState`: 34 points on an 88 × 88 circle of the tint at 10 %; with the
// gradient on, the symbol is filled with the brand gradient on an accent circle.
class HeroIconBadge : public QWidget {
    Q_OBJECT
public:
    HeroIconBadge(const QString& icon, Tint tint, bool useGradient, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    // The colour of the circle behind the symbol (before its 10 % opacity).
    QColor circleColor() const;
    bool usesGradient() const { return useGradient_; }

    QSize sizeHint() const override { return QSize(88, 88); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    Tint tint_;
    bool useGradient_;
};

class HeroState : public QWidget {
    Q_OBJECT
public:
    HeroState(const QString& icon, Tint tint, bool useGradient, const QString& title, const QString& message,
              QWidget* parent = nullptr);

    // Adds a button (or any widget) to the actions under the message.
    void addAction(QWidget* action);
    QVBoxLayout* actionsLayout() const { return actions_; }

    HeroIconBadge* iconBadge() const { return badge_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    GlassCard* card() const { return card_; }

protected:
    // Where the state is given less height than it needs with its symbol, the symbol goes, so the title,
    // the message and the buttons keep their room and never lie on one another.
    void resizeEvent(QResizeEvent* event) override;

private:
    HeroIconBadge* badge_;
    QLabel* title_;
    QLabel* message_;
    QVBoxLayout* actions_;
    GlassCard* card_;
};

}  // namespace novra
