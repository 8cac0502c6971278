#pragma once
// The card a screen shows while it scans or measures: a large spinner over a line that says what goes on,
// then, when the screen gives one, a Stop button. A phase that knows how far it is shows a progress bar in
// the spinner's place. 420 points wide at most; `centredPage` puts the card in the middle of a page.
//
//   auto* card = new ScanningCard(localizedText("Looking for build artifacts…"));
//   connect(card->addStopButton(stopTitle, "aidata.stop"), &QPushButton::clicked, model, &Model::cancel);
//   pages->addWidget(card->centredPage());

#include <optional>

#include "app/ui/design/glass_card.h"

class QPushButton;

namespace novra {

class NovraProgressBar;
class NovraSpinner;
class TextLabel;

class ScanningCard : public GlassCard {
    Q_OBJECT
public:
    explicit ScanningCard(const QString& text = {}, QWidget* parent = nullptr);

    NovraSpinner* spinner() const { return spinner_; }
    // Hidden until `setProgress` is given a fraction.
    NovraProgressBar* progressBar() const { return bar_; }
    TextLabel* textLabel() const { return text_; }
    void setText(const QString& text);
    // A fraction shows the bar at it in the spinner's place; none shows the spinner.
    void setProgress(std::optional<double> fraction);
    // Makes the card as wide as its line (within its largest width), so the line never wraps while there
    // is room for it.
    void fitWidthToText();
    // A bordered button under the text, centred; the caller connects it.
    QPushButton* addStopButton(const QString& title, const QString& identifier);

    // A new page that holds this card centred between margins of 24 points.
    QWidget* centredPage();

private:
    NovraSpinner* spinner_;
    NovraProgressBar* bar_;
    TextLabel* text_;
};

}  // namespace novra
