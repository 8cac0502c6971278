/*
 * Stacks a notice row over a set of pages and switches between them. Model changes enter through
 * scheduleRefresh, which folds a burst into one zero-delay timer call of the subclass's refresh,
 * where showPage can pick a page. A switch also carries the keyboard focus along.
 */
#include "app/ui/design/review_screen.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/design/announcer.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"

namespace novra {

ReviewScreen::ReviewScreen(const QString& identifier, QWidget* parent)
    : QWidget(parent),
      unreadable_(new InlineNotice(NoticeLook::warning())),
      pages_(new QStackedWidget),
      announcer_(std::make_unique<AccessibleAnnouncer>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* noticeRow = new QVBoxLayout;
    noticeRow->setContentsMargins(24, 16, 24, 0);
    unreadable_->setObjectName(identifier + QStringLiteral(".unreadable"));
    pages_->setObjectName(identifier + QStringLiteral(".pages"));
    noticeRow->addWidget(unreadable_);
    layout->addLayout(noticeRow);
    layout->addWidget(pages_);
}

// Defined here because the header only forward-declares AccessibleAnnouncer, which the unique_ptr
// must see complete to delete.
ReviewScreen::~ReviewScreen() = default;

void ReviewScreen::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refreshing, so a change reported during refresh schedules another turn
        // instead of being lost.
        refreshPending_ = false;
        refresh();
    });
}

QWidget* ReviewScreen::addPage(QWidget* page) {
    pages_->addWidget(page);
    return page;
}

void ReviewScreen::showPage(QWidget* page) {
    if (page == pages_->currentWidget()) return;
    // The focus on the page that goes, or nowhere in the window, goes to the new page's main control.
    const bool handOver = holdsFocus(pages_->currentWidget()) || (isVisible() && !window()->focusWidget());
    // The focus question is settled before this call, while the old page is still current.
    crossFadeTo(pages_, page);
    if (handOver) focusMainControl(page);
}

QWidget* ReviewScreen::shownPage() const { return pages_->currentWidget(); }

void ReviewScreen::announce(const QString& text) { announcer_->announce(text); }

}  // namespace novra
