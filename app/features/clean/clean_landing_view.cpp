/*
 * Turns the dashboard model's state into the texts and controls of the page shown before a scan.
 * Model signals run `updateFigures` or `updateAutomaticRun`, which read the model afresh and push
 * strings made by static functions into the landscape, the notice and the reassurance line. Going
 * the other way, show, hide and window activation events become calls on the model, and the
 * notice's buttons are connected straight to its slots. The task cards sit outside the layout, so
 * an event filter on the landscape places them by hand whenever its size or their height may have
 * changed.
 */
#include "app/features/clean/clean_landing_view.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/features/clean/storage_landscape.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

const QString kLoading = QStringLiteral("\u2026");
const QString kUnknown = QStringLiteral("\u2014");

// Pixels inside the landscape. The bottom margin and the gap also count towards the band that
// `placeTaskCards` keeps free of the landscape's own content.
constexpr int kCardsSideMargin = 20;
constexpr int kCardsBottomMargin = 18;
constexpr int kCardsGap = 16;

constexpr const char* kReviewFirst = "Nothing is removed before you review it.";
constexpr const char* kScheduledWithoutReview =
    "Automatic cleanup moves only low-risk items to the Trash; everything else waits for your review.";

NoticeLook automaticRunLook() {
    NoticeLook look;
    look.text = {.style = TextStyle::callout, .wrap = true};
    look.tint = PaletteColor::accent;
    look.symbol = QStringLiteral("clock.arrow.2.circlepath");
    look.title = localizedText("Automatic cleanup done");
    look.frame = NoticeLook::Frame::edgedCard;
    look.radius = 16;
    look.padding = 12;
    return look;
}

}  // namespace

CleanLandingView::CleanLandingView(DashboardViewModel& disk, QWidget* parent)
    : QWidget(parent),
      disk_(disk),
      automaticRunNotice_(new InlineNotice(automaticRunLook(), this)),
      landscape_(new StorageLandscape(this)),
      reassuranceIcon_(new QLabel),
      reassuranceText_(new QLabel(reassuranceText(disk))) {
    // The labels get no parent in the initialiser list; adding them to the reassurance row's
    // layout further down hands them to that row's widget, which then owns them.
    setObjectName(QStringLiteral("clean.landing"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    // An automatic run no desktop notice told of, until the user has seen it.
    automaticRunNotice_->setObjectName(QStringLiteral("clean.landing.automaticRun"));
    QPushButton* showActivity = borderedButton(localizedText("Show in Activity"),
                                               QStringLiteral("clean.landing.automaticRun.activity"));
    auto* dismiss = new QPushButton(localizedText("Dismiss"));
    dismiss->setObjectName(QStringLiteral("clean.landing.automaticRun.dismiss"));
    makePlainButton(dismiss, QStringLiteral("6px 8px 6px 8px"));
    dismiss->setFont(textStyleFont(TextStyle::callout));
    automaticRunNotice_->addAction(showActivity);
    automaticRunNotice_->addAction(dismiss);
    connect(showActivity, &QPushButton::clicked, &disk_, &DashboardViewModel::showAutomaticRunInActivity);
    connect(dismiss, &QPushButton::clicked, &disk_, &DashboardViewModel::dismissAutomaticRun);
    column->addWidget(automaticRunNotice_);

    // With stretch 1 the landscape takes the height left over by the notice and the reassurance
    // line, so it shrinks when the notice appears and the resulting resize places the cards again.
    column->addWidget(landscape_, 1);
    landscape_->installEventFilter(this);

    // "Nothing is removed before you review it." (or what a schedule moves without one), at the trailing
    // edge.
    auto* reassurance = new QWidget(this);
    reassurance->setObjectName(QStringLiteral("clean.landing.reassurance"));
    auto* row = new QHBoxLayout(reassurance);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch(1);
    reassuranceText_->setObjectName(QStringLiteral("clean.landing.reassuranceText"));
    reassuranceText_->setFont(textStyleFont(TextStyle::caption));
    row->addWidget(reassuranceIcon_);
    row->addWidget(reassuranceText_);
    column->addWidget(reassurance);
    // Has to come after the caption font is set, because the symbol's size is measured from that
    // font.
    updateReassuranceColours();

    connect(landscape_, &StorageLandscape::scanRequested, this, &CleanLandingView::scanRequested);
    // A braced list in a range-for needs elements of one type, so a signal with other parameters
    // has to be connected separately.
    for (auto signal :
         {&DashboardViewModel::snapshotChanged, &DashboardViewModel::isLoadingSnapshotChanged,
          &DashboardViewModel::estimateStateChanged, &DashboardViewModel::recoverableBytesChanged,
          &DashboardViewModel::errorMessageChanged}) {
        connect(&disk_, signal, this, &CleanLandingView::updateFigures);
    }
    connect(&disk_, &DashboardViewModel::unseenAutomaticRunChanged, this,
            &CleanLandingView::updateAutomaticRun);
    connect(&disk_, &DashboardViewModel::automaticCleanupOnChanged, this,
            &CleanLandingView::updateAutomaticRun);
    // The signals report later changes, so what the model already holds, such as a run reported
    // before this view existed, is brought in here.
    updateFigures();
    updateAutomaticRun();
}

CleanLandingView::~CleanLandingView() {
    // By the time QWidget's destructor hides the widget, the override of `hideEvent` is out of
    // reach, so the estimate is stopped here. The child widgets are still alive at this point, so
    // a signal from the model can still update them. A landing already hidden has had its
    // `hideEvent` and leaves the model alone.
    if (isVisible()) disk_.cancelEstimate();
}

QString CleanLandingView::freeSpaceText(const DashboardViewModel& disk) {
    const auto& snapshot = disk.snapshot();
    // Loading matters just when there is no figure: a known amount stays on screen while a new
    // reading is under way.
    if (!snapshot || !snapshot->freeBytes) return disk.isLoadingSnapshot() ? kLoading : kUnknown;
    return QString::fromStdString(formatByteCount(*snapshot->freeBytes));
}

QString CleanLandingView::recoverableSpaceText(const DashboardViewModel& disk) {
    // The order decides what wins. An error hides bytes counted earlier, a positive count shows
    // even while the estimate is still running or after it was cancelled, and a finished count of
    // zero falls through to the dash.
    if (disk.errorMessage()) return QString::fromStdString(*disk.errorMessage());
    if (disk.recoverableBytes() > 0) return QString::fromStdString(formatByteCount(disk.recoverableBytes()));
    if (disk.estimateState() == DashboardViewModel::EstimateState::estimating) return kLoading;
    return kUnknown;
}

QString CleanLandingView::automaticRunText(const AutomaticRunReport& run) {
    const AppLanguage language = interfaceLanguage();
    const QLocale locale(QString::fromUtf8(rawValue(language).data(), rawValue(language).size()));
    // The run's clock may tick finer than milliseconds, which is the unit QDateTime takes; the
    // rest is cut off.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(run.date.time_since_epoch());
    QString when =
        locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds.count()), QLocale::ShortFormat);
    // In Latin digits, as the size and the count beside it.
    for (QChar& c : when) {
        // QChar knows the value of digits in other scripts: the Arabic-Indic three, U+0663, has
        // digit value 3 and becomes '3'. ASCII digits and separators are left as they are.
        if (c.isDigit() && c.unicode() > 0x7f) c = QChar(u'0' + c.digitValue());
    }
    // The numbered placeholders let a translation put the size, the count and the date in another
    // order.
    return localizedText("%1$@ freed · %2$@ moved to the Trash on %3$@.",
                         {byteCountInSentence(run.bytesFreed), itemCountPhrase(run.itemCount, language),
                          isolatedFigure(when.toStdString())});
}

QString CleanLandingView::reassuranceText(const DashboardViewModel& disk) {
    return localizedText(disk.automaticCleanupOn() ? kScheduledWithoutReview : kReviewFirst);
}

void CleanLandingView::updateAutomaticRun() {
    const std::optional<AutomaticRunReport>& run = disk_.unseenAutomaticRun();
    // An empty optional takes the notice off the screen, which is how both of its buttons close
    // it: they change the model, and its signal leads back here.
    automaticRunNotice_->setNotice(run ? std::optional<QString>(automaticRunText(*run)) : std::nullopt);
    reassuranceText_->setText(reassuranceText(disk_));
}

void CleanLandingView::updateFigures() {
    landscape_->setFigures(freeSpaceText(disk_), recoverableSpaceText(disk_));
}

void CleanLandingView::setTaskCards(QWidget* cards) {
    delete taskCards_;
    taskCards_ = cards;
    if (!cards) return;
    cards->setParent(landscape_);
    // Qt hides a widget when its parent changes, so the cards have to be shown again.
    cards->show();
    placeTaskCards();
}

void CleanLandingView::placeTaskCards() {
    if (!taskCards_) return;
    const int width = landscape_->width() - 2 * kCardsSideMargin;
    const int height =
        taskCards_->hasHeightForWidth() ? taskCards_->heightForWidth(width) : taskCards_->sizeHint().height();
    // In a landscape of 960 by 600 with cards 120 high, the cards get width 920 and top edge 600 -
    // 18 - 120 = 462, and the band below is 120 + 18 + 16 = 154.
    taskCards_->setGeometry(kCardsSideMargin, landscape_->height() - kCardsBottomMargin - height, width,
                            height);
    // The figures and the button stay centred above the cards, clear of them.
    landscape_->setBottomBand(height + kCardsBottomMargin + kCardsGap);
}

void CleanLandingView::updateReassuranceColours() {
    // The primary text colour at 72 %, in whichever appearance the view is drawn.
    QColor colour = palette().color(QPalette::WindowText);
    // The colour is read from the view's palette, as the label's own is overridden here and no
    // longer follows the theme. The symbol has the colour drawn into its pixels, so it needs a new
    // pixmap each time.
    colour.setAlphaF(0.72f);
    QPalette textPalette = reassuranceText_->palette();
    textPalette.setColor(QPalette::WindowText, colour);
    reassuranceText_->setPalette(textPalette);
    reassuranceIcon_->setPixmap(symbolPixmap(QStringLiteral("checkmark.shield"),
                                             QFontMetrics(reassuranceText_->font()).ascent() + 1, colour,
                                             devicePixelRatioF()));
}

bool CleanLandingView::event(QEvent* event) {
    // Back from another window (the settings, where exceptions change): the figures are checked again.
    if (event->type() == QEvent::WindowActivate && isVisible()) disk_.followExceptions();
    // The base class passes an activation on to the visible children, so the event must still
    // reach it.
    return QWidget::event(event);
}

void CleanLandingView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) updateReassuranceColours();
    QWidget::changeEvent(event);
}

bool CleanLandingView::eventFilter(QObject* watched, QEvent* event) {
    // Cards that reflow at their new width ask for another height.
    if (watched == landscape_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeTaskCards();
    // The base filter returns false, so the landscape still handles its own resize after the cards
    // are placed.
    return QWidget::eventFilter(watched, event);
}

void CleanLandingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    disk_.refreshIfNeeded();
}

void CleanLandingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // What was counted so far stays in the model, and the next `showEvent` asks it to refresh
    // again.
    disk_.cancelEstimate();
}

}  // namespace novra
