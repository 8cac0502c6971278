#pragma once
// How a screen shows its view model's notice: a text for the user, or none, held by the model as one
// `std::optional<QString>` field. `InlineNotice` shows it in place for as long as the model holds it;
// `Toast` floats it over the bottom of a view and asks the model to clear it 2.5 s after it appeared.
//
//   notice->setNotice(model.errorMessage());          // on every change of the model
//   toast->setNotice(model.toast());                   // Toast(host, [&] { model.dismissToast(); })

#include <QTimer>
#include <functional>
#include <optional>

#include "app/ui/design/glass_card.h"
#include "app/ui/design/text_label.h"

class QHBoxLayout;

namespace novra {

// How an inline notice looks: the message in `text`, optionally after a symbol and under a title, both
// in `tint`, on no card, a glass card, or a glass card with an edge in `tint`.
struct NoticeLook {
    enum class Frame { none, card, edgedCard };

    TextLook text = {.style = TextStyle::caption, .wrap = true};
    // The notice's colour: its symbol, its title and its card's edge.
    std::optional<Tint> tint = std::nullopt;
    // A leading symbol, aligned with the top of the texts; empty: none.
    QString symbol = {};
    // 0: the ascent of the message's font plus 2.
    int symbolSize = 0;
    // A heading over the message; empty: none.
    QString title = {};
    TextLook titleText = {.style = TextStyle::callout, .weight = QFont::DemiBold};
    Frame frame = Frame::none;
    qreal radius = 20;
    qreal padding = 16;
    // Between the symbol and the texts.
    int spacing = 8;

    // A warning the user should read before going on: the message in the warning colour after a warning
    // triangle, on a glass card.
    static NoticeLook warning() {
        return {.text = {.style = TextStyle::callout,
                         .weight = QFont::Medium,
                         .tint = PaletteColor::warning,
                         .wrap = true},
                .tint = PaletteColor::warning,
                .symbol = QStringLiteral("exclamationmark.triangle.fill"),
                .frame = Frame::card,
                .radius = 16,
                .padding = 12};
    }

    // A line among other small texts (a review bar's error): the message alone, small, in `tint`.
    static NoticeLook line(Tint tint) {
        return {.text = {.style = TextStyle::caption2, .tint = tint, .wrap = true}};
    }
};

class InlineNotice : public GlassCard {
    Q_OBJECT
public:
    explicit InlineNotice(NoticeLook look, QWidget* parent = nullptr);

    // Shows `text`, or hides the notice when there is none.
    void setNotice(const std::optional<QString>& text);
    // The text shown; empty while hidden.
    QString text() const;
    TextLabel* messageLabel() const { return message_; }
    TextLabel* titleLabel() const { return title_; }
    // Puts `action` (a Close button) after the texts, aligned with their top.
    void addAction(QWidget* action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NoticeLook look_;
    QHBoxLayout* row_;
    TextLabel* title_ = nullptr;
    TextLabel* message_;
};

// A short message on a capsule of glass that floats over the bottom centre of `host` (20 points above
// its edge), or, for a host that is itself a row of cards over something else, just above the host's top
// edge in the host's parent, so it covers none of the host's text. Shown for 2.5 s from when it appeared:
// then `onExpired` asks the model to clear it. A newer text replaces the shown one without giving it
// more time. A host that is hidden or goes while the time runs calls `dismissNow`, so the model's notice
// goes too.
class Toast : public GlassCard {
    Q_OBJECT
public:
    static constexpr int kMilliseconds = 2500;
    enum class Placement { overBottom, aboveHost };

    Toast(QWidget* host, std::function<void()> onExpired, Placement placement = Placement::overBottom);

    void setNotice(const std::optional<QString>& text);
    // Ends the shown toast's time at once (its host is hidden).
    void dismissNow();

    QLabel* label() const { return label_; }
    QTimer& timer() { return timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    // Above the host: a child of the host's parent (of the host while it has none).
    void followHostParent();

    QWidget* host_;
    std::function<void()> onExpired_;
    Placement placement_;
    TextLabel* label_;
    QTimer timer_;
};

}  // namespace novra
