#pragma once
// The screens' text buttons besides the gradient capsules (gradient_button.h): the bordered button
// ("Review", "Stop", "New Scan"), the borderless link in the accent colour ("Back") and the plain
// borderless button in the secondary text colour.

#include <QPushButton>

namespace novra {

// The bordered button: callout text, a comfortable height, an optional symbol in the secondary colour.
QPushButton* borderedButton(const QString& text, const QString& objectName = {}, const QString& symbol = {});
// Gives `button` the bordered button's look.
void makeBorderedButton(QPushButton* button, const QString& objectName = {}, const QString& symbol = {});

// A button drawn as one faded layer at `opacity` (fill, border, symbol and text together, as a faded
// picture of it), without a graphics effect of its own, so a widget around it can still be drawn moving.
class TranslucentButton : public QPushButton {
    Q_OBJECT
public:
    explicit TranslucentButton(const QString& text, QWidget* parent = nullptr);

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_ = 1;
};

// A borderless button in the accent colour ("Back"), with an optional symbol before its text.
class AccentLinkButton : public QPushButton {
    Q_OBJECT
public:
    AccentLinkButton(const QString& text, const QString& symbol, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAccent();
    QString symbol_;
};

// Makes `button` a borderless text button in the secondary text colour (the primary colour while
// hovered), with `padding` around its label (CSS order: top, right, bottom, left).
void makePlainButton(QPushButton* button, const QString& padding);

}  // namespace novra
