#pragma once
// The frame of a scan → review → move screen: above everything a warning that names what the last scan
// could not read (so it is never taken for empty), under it the screen's pages (landing, scanning, empty,
// review…) one at a time, and one refresh of the screen per event-loop turn, however many changes its
// model reports. A screen derives from it, adds its pages and implements `refresh`.
//
//   MyScreen::MyScreen() : ReviewScreen(QStringLiteral("projects")) {
//       landing_ = addPage(makeLanding());
//       connect(model_, &Model::changed, this, &MyScreen::scheduleRefresh);
//       refresh();
//   }
//   void MyScreen::refresh() { showPage(phase == idle ? landing_ : results_); … }

#include <QWidget>
#include <memory>

class QStackedWidget;

namespace novra {

class AccessibleAnnouncer;
class InlineNotice;

class ReviewScreen : public QWidget {
    Q_OBJECT
public:
    // `identifier` names the screen's parts: the warning is "<identifier>.unreadable", the stack of pages
    // "<identifier>.pages".
    explicit ReviewScreen(const QString& identifier, QWidget* parent = nullptr);
    ~ReviewScreen() override;

    // Hidden while it holds no text.
    InlineNotice* unreadableNotice() const { return unreadable_; }

    // Asks for one `refresh` at the end of this event-loop turn.
    void scheduleRefresh();

protected:
    // Shows the model's state; runs at most once per event-loop turn when asked through `scheduleRefresh`.
    virtual void refresh() = 0;
    // Adds `page` to the pages and returns it.
    QWidget* addPage(QWidget* page);
    // Makes `page` the current page at once; a change of page cross-fades along the phase spring (at
    // once with reduce motion or off screen). When the page it replaces held the focus, `page`'s main
    // control takes it (page_focus.h: `setMainControl` names it).
    void showPage(QWidget* page);
    QWidget* shownPage() const;
    // Speaks `text` to assistive technologies.
    void announce(const QString& text);

private:
    InlineNotice* unreadable_;
    QStackedWidget* pages_;
    std::unique_ptr<AccessibleAnnouncer> announcer_;
    bool refreshPending_ = false;
};

}  // namespace novra
