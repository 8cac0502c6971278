#pragma once
// Keeps the page of a resizable scroll area as tall as its content needs at the viewport's width. A
// scroll area sizes its page from the page's minimum size and does not follow a height that depends on
// the width when rows come or go (wrapped texts), so a page would be squeezed. The page is refitted
// once on each event that changes the answer: its own layout request (content came, went or changed),
// the viewport's resize (a new width, also when a scroll bar comes or goes) and, at once, `fit()` from
// the owner that has just added or removed rows.

#include <QObject>
#include <QPointer>

class QScrollArea;
class QWidget;

namespace novra {

class ScrollPageFit : public QObject {
public:
    // Fits `area`'s page (set before) now and from then on; the fitting lives as long as the area.
    explicit ScrollPageFit(QScrollArea* area);

    // Gives the page the height its content needs now and lets the scroll area take it in.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* area_;
    QPointer<QWidget> page_;
};

}  // namespace novra
