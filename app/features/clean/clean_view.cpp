/*
 * Turns the phase of the clean model into one page at a time and swaps the page when the phase
 * calls for another. Buttons on the pages call the model; its signals come back through
 * phaseChanged and modelChanged, which choose the page, pass on progress, place the floating New
 * Scan button and refresh the notice. Confirmation sheets follow shown flags sent by the model and
 * the trash task, and their texts are put together from the model's current figures. Showing the
 * screen configures both objects before it starts a requested quick clean or the automatic scan,
 * and hiding it withdraws open questions.
 */
#include "app/features/clean/clean_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/clean/clean_executing_view.h"
#include "app/features/clean/clean_landing_view.h"
#include "app/features/clean/clean_result_view.h"
#include "app/features/clean/clean_review_view.h"
#include "app/features/clean/storage_landscape.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/hidden_protected_summary.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/tasks/trash_task.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

using CleanPhase = CleanViewModel::Phase;

// Page switches fade in over 0.38 s.

}  // namespace

// The parameter is emptied by the move into context_, so the later initialisers read the member
// instead. Members are initialised in the order of their declaration, not of this list, so
// context_ has to stay declared ahead of trashTask_, model_ and reviewPrompt_.
CleanView::CleanView(CleanViewContext context, bool autoStartScan, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      trashTask_(context_.maintenance),
      model_(std::make_unique<CleanViewModel>(context_.services, context_.maintenance, context_.sources)),
      reviewPrompt_(context_.services.preferences, context_.version),
      autoStartScan_(autoStartScan),
      layout_(new QVBoxLayout(this)),
      notice_(new InlineNotice(NoticeLook::warning())),
      moveConfirmation_([this] { return makeMoveConfirmation(); }),
      quickCleanConfirmation_([this] { return makeQuickCleanConfirmation(); }),
      trashConfirmation_([this] { return context_.makeTrashConfirmation(this); }),
      announcer_(std::make_unique<AccessibleAnnouncer>(this)) {
    setObjectName(QStringLiteral("page.clean"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    notice_->setObjectName(QStringLiteral("clean.notice"));
    auto* noticeHolder = new QWidget;
    auto* noticeMargins = new QVBoxLayout(noticeHolder);
    noticeMargins->setContentsMargins(24, 16, 24, 0);
    noticeMargins->addWidget(notice_);
    layout_->addWidget(noticeHolder);
    pageArea_ = new QWidget;
    pageArea_->setObjectName(QStringLiteral("clean.pageArea"));
    pageLayout_ = new QVBoxLayout(pageArea_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(0);
    // The stretch of 1 gives the page area the height the notice leaves, so a change in the notice
    // moves and resizes this widget.
    layout_->addWidget(pageArea_, 1);

    // phaseChanged ends by calling modelChanged, so a phase signal refreshes the page even if no
    // separate changed signal follows.
    connect(model_.get(), &CleanViewModel::phaseChanged, this, &CleanView::phaseChanged);
    connect(model_.get(), &CleanViewModel::changed, this, &CleanView::modelChanged);
    connect(model_.get(), &CleanViewModel::showConfirmationChanged, this,
            [this](bool shown) { moveConfirmation_.setShown(shown); });
    connect(model_.get(), &CleanViewModel::showQuickCleanConfirmationChanged, this,
            [this](bool shown) { quickCleanConfirmation_.setShown(shown); });
    connect(model_.get(), &CleanViewModel::announcement, this,
            [this](const QString& text) { announcer_->announce(text); });
    // The Trash card's question opens here while this screen shows; the tray panel asks its quick clean's.
    connect(&trashTask_, &TrashTask::showEmptyTrashConfirmationChanged, this, [this](bool shown) {
        // Closing passes in every state, so a question opened here can still be taken down once
        // the screen is hidden or the flow has changed. Only opening depends on visibility and on
        // the kind of flow.
        if (!shown || (isVisible() && !trashTask_.isQuickCleanFlow())) trashConfirmation_.setShown(shown);
    });
    connect(&trashTask_, &TrashTask::quickCleanRequestedChanged, this, [this](bool requested) {
        if (!requested) return;
        // The request is cleared before the clean starts, so it is used once. If clearing it sends
        // this signal again, that call ends at the check above.
        trashTask_.setQuickCleanRequested(false);
        model_->startQuickClean();
    });
    // However old a review, a new scan is one button away: at the page's top trailing corner, beside the
    // figure, where it takes no room from the review.
    reviewNewScan_ =
        borderedButton(localizedText(BuiltInStringKey::actionNewScan), QStringLiteral("clean.review.newScan"),
                       QStringLiteral("arrow.clockwise"));
    // The button belongs to the view and sits in no layout, so it survives page changes and has to
    // be positioned by hand in placeReviewNewScan.
    reviewNewScan_->setParent(this);
    reviewNewScan_->hide();
    connect(reviewNewScan_, &QPushButton::clicked, model_.get(), &CleanViewModel::startScan);
    // It follows the page area wherever the notice above it moves it.
    pageArea_->installEventFilter(this);
    // The first page comes last in the constructor: showPage needs pageLayout_, and the page it
    // builds connects to the model.
    showPage(Page::landing);
}

bool CleanView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pageArea_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeReviewNewScan();
    // The event is only observed. The base filter returns false, so the page area still handles
    // its own move or resize.
    return QWidget::eventFilter(watched, event);
}

// Hides the button at once when it does not belong, but shows it only on a later turn of the event
// loop. It can be called repeatedly, since each call works out the state and position afresh.
void CleanView::placeReviewNewScan() {
    // Page::review serves both the scanning and the review phase, so the page alone does not tell
    // whether the button belongs here.
    if (page_ != Page::review || model_->phase() == CleanPhase::scanning) {
        reviewNewScan_->hide();
        return;
    }
    // Shown a turn later: the focus a change of phase hands to the page has settled there by then.
    QTimer::singleShot(0, reviewNewScan_, [this] {
        // The page or phase may have changed while this call was waiting, so the condition is
        // tested again. With the button as the timer's context, the call is dropped if the button
        // is destroyed first.
        if (page_ != Page::review || model_->phase() == CleanPhase::scanning) return;
        reviewNewScan_->setEnabled(model_->phase() == CleanPhase::review);
        // The width has to be settled before the position is worked out from it below.
        reviewNewScan_->adjustSize();
        const QRect area = pageArea_->geometry();
        // QRect::right() is left + width - 1, hence the + 1. With an area from 0 that is 900 wide
        // and a button of 120, x is 899 + 1 - 24 - 120 = 756, which leaves 24 to the edge. In a
        // right-to-left layout x is simply 24.
        const int x = layoutDirection() == Qt::RightToLeft ? area.left() + 24
                                                           : area.right() + 1 - 24 - reviewNewScan_->width();
        reviewNewScan_->move(x, area.top() + 14);
        reviewNewScan_->show();
        // The page area is a sibling that covers the same spot, so the button has to be stacked
        // above it.
        reviewNewScan_->raise();
    });
}

CleanView::~CleanView() {
    // The page reads the model: it goes before it does (the sheets go with their presenters).
    delete pageWidget_;
}

// qobject_cast gives null for another page type or for no page, so these accessors also serve as
// tests of which page is up.
CleanLandingView* CleanView::landing() const { return qobject_cast<CleanLandingView*>(pageWidget_); }
CleanReviewView* CleanView::review() const { return qobject_cast<CleanReviewView*>(pageWidget_); }
// The empty page's root is a plain holder with no type to cast to, so page_ is tested first and
// the HeroState is then looked up inside it.
HeroState* CleanView::emptyState() const {
    return page_ == Page::empty ? pageWidget_->findChild<HeroState*>() : nullptr;
}
CleanExecutingView* CleanView::executing() const { return qobject_cast<CleanExecutingView*>(pageWidget_); }
CleanResultView* CleanView::result() const { return qobject_cast<CleanResultView*>(pageWidget_); }
// isVisibleTo ignores whether the view itself is on screen, so the text can be read while the
// screen is hidden.
QString CleanView::noticeText() const { return notice_->isVisibleTo(this) ? notice_->text() : QString(); }

// Switching on starts a scan at once if the model is idle. In any other phase only the flag is
// stored, for runStartSteps to read at the next show.
void CleanView::setAutoStartScan(bool on) {
    if (on == autoStartScan_) return;
    autoStartScan_ = on;
    if (on && model_->phase() == CleanPhase::idle) model_->startScan();
}

void CleanView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored. They are not a new visit to the screen, so they start nothing.
    if (!event->spontaneous()) runStartSteps();
}

// Runs at each non-spontaneous show, so both configure calls are repeated. didAutoStart_ limits
// the automatic scan started here to one for the life of the view.
void CleanView::runStartSteps() {
    model_->configure(context_.history);
    trashTask_.configure(context_.history);
    // The handler in the constructor reacts only to a change of the flag; this reads the flag as
    // it stands when the screen is shown.
    if (trashTask_.quickCleanRequested()) {
        trashTask_.setQuickCleanRequested(false);
        model_->startQuickClean();
    }
    // A requested quick clean has left idle already, so it takes precedence over the automatic scan.
    if (autoStartScan_ && !didAutoStart_ && model_->phase() == CleanPhase::idle) {
        didAutoStart_ = true;
        model_->startScan();
    }
}

void CleanView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window also hides the screen, but spontaneously, and an open question should
    // still be there when the window returns.
    if (event->spontaneous()) return;
    // No confirmation outlives the screen.
    model_->cancelConfirmation();
    trashTask_.cancelEmptyTrash();
}

void CleanView::phaseChanged(CleanPhase phase) {
    // Every new scan opens on the category summary.
    if ((phase == CleanPhase::idle || phase == CleanPhase::scanning) && review()) {
        // A new scan started from a review keeps the same page widget, because both phases map to
        // Page::review. Without this reset it would stay on the path the user had opened.
        review()->setPathReview(CleanPathReview::summary());
    }
    // Told on every phase change, with true only for a finished run that freed something. A run
    // that ends with 0 bytes freed passes false.
    reviewPrompt_.valueChanged(phase == CleanPhase::done && model_->freedBytes() > 0);
    modelChanged();
}

// Maps each phase to a page; only the review phase needs more than the phase itself. If a scan
// finds five items and all are protected, there is nothing to choose from and the empty page is
// used.
CleanView::Page CleanView::pageFor(CleanPhase phase) const {
    switch (phase) {
        case CleanPhase::idle:
            return Page::landing;
        case CleanPhase::scanning:
            return Page::review;
        case CleanPhase::review:
            return model_->hasUnprotectedCandidates() ? Page::review : Page::empty;
        case CleanPhase::executing:
            return Page::executing;
        case CleanPhase::done:
            return Page::result;
    }
    // Reached only by a value outside the cases above. Leaving out a default branch lets compilers
    // warn when a new phase is not handled.
    return Page::landing;
}

void CleanView::modelChanged() {
    const Page wanted = pageFor(model_->phase());
    // A stopped run's results arrive after its result page is up: the page is built again to show them.
    const bool staleResult =
        wanted == Page::result && result() && result()->summary() != model_->runSummary();
    // Most model changes leave the wanted page as it is, and rebuilding then would throw away the
    // state of the page's widgets. Only another page, no page at all or an outdated result leads
    // to a rebuild.
    if (wanted != page_ || !pageWidget_ || staleResult) showPage(wanted);
    if (auto* run = executing()) run->setProgress(model_->executedCount(), model_->executionTotal());
    placeReviewNewScan();
    updateNotice();
}

void CleanView::updateNotice() { notice_->setNotice(model_->errorMessage()); }

void CleanView::showPage(Page page) {
    // The next page is complete before the old one is touched, so the swap below only exchanges
    // two finished widgets.
    QWidget* next = buildPage(page);
    // The page that held the focus hands it to the new page's main control, not to the sidebar.
    const bool handOver = holdsFocus(pageWidget_);
    // A phase change cross-fades along the phase spring (none with reduce motion or off screen).
    crossFade(pageArea_, [&] {
        if (pageWidget_) {
            pageLayout_->removeWidget(pageWidget_);
            pageWidget_->hide();
            // The change may come from a click on a button of this very page, whose signal is
            // still being delivered. Deleting the page at once would destroy the sender in the
            // middle of its call.
            pageWidget_->deleteLater();
        }
        page_ = page;
        pageWidget_ = next;
        pageLayout_->addWidget(next, 1);
        next->show();
    });
    // Whether the old page held the focus is asked before the swap, because hiding a widget takes
    // its focus away. The focus is passed on only after the new page has been shown.
    if (handOver) focusMainControl(next);
}

// Returns a page without a parent; adding it to pageLayout_ in showPage gives it one. The main
// control set on a page's root is what focusMainControl is meant to find there.
QWidget* CleanView::buildPage(Page page) {
    switch (page) {
        case Page::landing: {
            auto* landing = new CleanLandingView(context_.dashboard);
            if (context_.taskCards) landing->setTaskCards(context_.taskCards(true));
            connect(landing, &CleanLandingView::scanRequested, model_.get(), &CleanViewModel::startScan);
            setMainControl(landing, landing->landscape()->scanButton());
            return landing;
        }
        case Page::review:
            return new CleanReviewView(*model_, context_.loc);
        case Page::empty:
            return buildEmptyState();
        case Page::executing: {
            auto* run = new CleanExecutingView;
            // The page opens with the current counts instead of waiting for the next change of the
            // model.
            run->setProgress(model_->executedCount(), model_->executionTotal());
            connect(run, &CleanExecutingView::stopRequested, model_.get(), &CleanViewModel::cancelExecution);
            return run;
        }
        case Page::result: {
            // This is a copy, so the trash results can be appended for the page without altering
            // the model's own list.
            std::vector<OperationResult> results = model_->results();
            results.insert(results.end(), model_->trashResults().begin(), model_->trashResults().end());
            // The page keeps the summary it was built with. modelChanged compares it with the
            // model's current one and builds the page again when they differ.
            auto* result = new CleanResultView(context_.loc, model_->freedBytes(), std::move(results),
                                               model_->runSummary());
            if (context_.taskCards) result->setTaskCards(context_.taskCards(false));
            setMainControl(result, result->newScanButton());
            connect(result, &CleanResultView::newScanRequested, model_.get(), &CleanViewModel::startScan);
            return result;
        }
    }
    // Keeps the result non-null for a value outside the cases, since showPage uses the widget
    // without a check.
    return new QWidget;
}

QWidget* CleanView::buildEmptyState() {
    const AppLanguage language = context_.loc.effectiveLanguage();
    const auto& roots = model_->inaccessibleRoots();
    HeroState* state = nullptr;
    // Unreadable areas take precedence: with two roots denied, an empty list does not prove there
    // is nothing to clean, so the page names the count and asks for access instead of reporting
    // success.
    if (!roots.empty()) {
        state = new HeroState(QStringLiteral("lock.shield"), PaletteColor::warning, false,
                              localizedText("Some areas couldn’t be read"),
                              localizedText("macOS denied access to %@. Grant access in System Settings › "
                                            "Privacy & Security for a full scan.",
                                            {itemCountPhrase(std::int64_t(roots.size()), language)}));
    } else {
        state = new HeroState(QStringLiteral("checkmark.seal.fill"), PaletteColor::success, false,
                              localizedText("Nothing to clean"),
                              localizedText("Your Mac is all caught up — no safe leftovers were found in the "
                                            "categories checked."));
    }
    state->setObjectName(QStringLiteral("clean.empty"));
    auto* newScan =
        borderedButton(localizedText(BuiltInStringKey::actionNewScan), QStringLiteral("clean.newScan"));
    newScan->setMinimumWidth(140);
    connect(newScan, &QPushButton::clicked, model_.get(), &CleanViewModel::startScan);
    state->addAction(newScan);
    // Protected items are left out of the review, so their number is given here. With a count of 0
    // the line is not added at all.
    if (const std::int64_t hidden = model_->protectedCount(); hidden >= 1) {
        auto* summary = new HiddenProtectedSummary(context_.loc, hidden);
        summary->setContentsMargins(0, 4, 0, 0);
        state->addAction(summary);
    }
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("clean.emptyPage"));
    // Set on the holder, not on the HeroState, because the holder is the page root that showPage
    // hands the focus to.
    setMainControl(holder, newScan);
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(24, 24, 24, 24);
    margins->addWidget(state);
    return holder;
}

DestructiveConfirmationSheet* CleanView::makeMoveConfirmation() {
    const AppLanguage language = context_.loc.effectiveLanguage();
    const auto& scope = model_->pendingTrashScope();
    // Without a pending scope the count falls back to 0, so the title can still be formed. The
    // figures are read once, as the sheet is built, and its text does not follow later changes.
    const std::int64_t count = scope ? std::int64_t(model_->candidatesInScope(*scope).size()) : 0;
    const std::int64_t bytes = model_->pendingScopeBytes();
    auto* sheet = new DestructiveConfirmationSheet(
        localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)}),
        localizedText(BuiltInStringKey::trashConfirmBody),
        QString::fromStdString(moveToTrashTitle(count, bytes, false, language)),
        QStringLiteral("clean.confirmMove"), [this] { model_->executeMove(&trashTask_); },
        [this] { model_->closeMoveConfirmation(); }, this);
    sheet->setObjectName(QStringLiteral("clean.moveConfirmation"));
    sheet->setWindowTitle(localizedText("Move to Trash"));
    return sheet;
}

DestructiveConfirmationSheet* CleanView::makeQuickCleanConfirmation() {
    const AppLanguage language = context_.loc.effectiveLanguage();
    const TrashScanner::Summary& trash = model_->quickCleanTrashSummary();
    // The pending scope covers only what is still to be moved, so the Trash's own size is added.
    // With 300 MB of caches and 200 MB already in the Trash, the button speaks of 500 MB.
    const std::int64_t bytes = model_->pendingScopeBytes() + trash.totalBytes;
    // The item count, unlike the bytes, already includes the Trash, so here it is subtracted. Of
    // 50 items with 12 already in the Trash, 38 are caches and logs, and the two parts add up to
    // the 50 in the title.
    const std::int64_t junk = model_->quickCleanItemCount() - trash.itemCount;
    auto* sheet = new DestructiveConfirmationSheet(
        localizedText("Quick Clean: permanently delete %@?",
                      {itemCountPhrase(model_->quickCleanItemCount(), language)}),
        localizedText(
            "Safe caches and logs will be moved to the Trash, and the Trash will be permanently emptied. "
            "This action can NOT be undone.") +
            QStringLiteral("\n\n") +
            // The count of the title, told apart: what the user put in the Trash and what moves there first.
            localizedText(
                "Already in the Trash: %1$@. Safe caches and logs moved there first: %2$@.",
                {itemsAndSizeText(trash.itemCount, trash.totalBytes, false, language, trash.isApproximate),
                 itemsAndSizeText(junk, model_->pendingScopeBytes(), false, language)}),
        localizedText("Delete %@ forever", {byteCountInSentence(bytes)}), QStringLiteral("clean.confirmMove"),
        [this] { model_->executeMove(&trashTask_); }, [this] { model_->cancelConfirmation(); }, this);
    sheet->setObjectName(QStringLiteral("clean.quickCleanConfirmation"));
    sheet->setWindowTitle(localizedText("Quick Clean"));
    return sheet;
}

}  // namespace novra
