#pragma once
// One line of text that keeps its beginning and its end and gives up its middle when the width it gets
// is too small: a long identifier or path never widens its sheet or row or runs under its edge. A screen
// reader and the tooltip read the whole text, and Ctrl+C copies the whole text.

#include "app/ui/design/text_label.h"

namespace novra {

class MiddleElidedLabel : public TextLabel {
    Q_OBJECT
public:
    // `text` reads left to right in every layout direction (identifiers and paths). It sits at the
    // leading edge of the layout around it unless `look` gives an alignment of its own.
    explicit MiddleElidedLabel(const QString& text, TextLook look = {}, QWidget* parent = nullptr);

    // Shows `text` in place of the whole text, cut as the width needs.
    void setWholeText(const QString& text);
    const QString& wholeText() const { return whole_; }
    // Whether the text shown now is cut in the middle.
    bool isElided() const { return elided_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void elide();
    void alignToLeadingEdge();

    QString whole_;
    bool elided_ = false;
    bool ownAlignment_ = false;
};

}  // namespace novra
