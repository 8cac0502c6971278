/*
 * Builds the page shown after a removal run, in one pass at construction. The results are first
 * sorted into refused and failed items, then the hero figure and the result card are laid out from
 * those lists and from the run's summary. Tallies come from the summary, while the two lists
 * decide whether the refused and failed lines appear and which way the outcome icon turns. After
 * construction only the task cards can be exchanged, and the icon animates itself on its first
 * show. The button's click leaves as a signal, so starting another scan is up to the receiver.
 */
#include "app/features/clean/clean_result_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <filesystem>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/spring.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"

namespace novra {
namespace {

// In the icon's 38-point square this leaves 4 points on each side, so the overshoot of the spring
// has room up to a scale of about 1.26 before the widget's edge cuts the symbol.
constexpr int kOutcomeSymbolSize = 30;

// For "/a/b/cache.db" this gives "cache.db". A path that ends in a separator has an empty
// filename, so the text is empty too.
QString lastComponent(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

QLabel* selectableLabel(const QString& text) {
    auto* label =
        new TextLabel(text, {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true});
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

// A symbol beside a text, both in one colour ("3 items failed."); without a tint, in the secondary style.
QWidget* statusLine(const QString& symbol, std::optional<Tint> tint, const QString& text, QLabel** label) {
    // The line has no parent yet; the layout it is added to adopts it. The text label is handed
    // back through `label`, which must not be null, so the caller can keep it in a member.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The same style and weight as the label below, so the symbol is sized from the font it stands
    // beside: an ascent of 12 gives a symbol of 13.
    const QFont font = textStyleFont(TextStyle::callout, QFont::Medium);
    row->addWidget(new SymbolLabel(symbol, QFontMetrics(font).ascent() + 1, tint), 0, Qt::AlignVCenter);
    *label = new TextLabel(
        text, {.style = TextStyle::callout, .weight = QFont::Medium, .tint = tint, .wrap = true});
    row->addWidget(*label, 1);
    return line;
}

// "3 items, 1.2 MB" for a tally of the run.
std::string tallyText(const CleanRunTally& tally, AppLanguage language) {
    // The size counts as unknown only when no bytes at all were added up. With 1.2 MB known and
    // one item unmeasured the flag is false and the known sum is passed on; with 0 bytes and an
    // unmeasured item it is true; with 0 bytes all measured it is false.
    return itemsAndSizeText(tally.count, tally.bytes, tally.anySizeUnknown && tally.bytes == 0, language);
}

}  // namespace

OutcomeIcon::OutcomeIcon(bool hasProblems, QWidget* parent)
    : QWidget(parent), problems_(hasProblems), spring_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("clean.outcomeIcon"));
    setFixedSize(sizeHint());
    // A quick rise with a small overshoot.
    const Spring celebration{0.5, 0.65};
    spring_->setDuration(celebration.durationMs());
    spring_->setEasingCurve(celebration.easingCurve());
    // Equals the initial value of scale_, so the first animated frame does not jump. The curve may
    // run past its end: at 110% of the way the scale is 0.7 + 0.3 × 1.1 = 1.03.
    spring_->setStartValue(0.7);
    spring_->setEndValue(1.0);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toReal();
        update();
    });
}

QString OutcomeIcon::symbol() const {
    return problems_ ? QStringLiteral("exclamationmark.triangle.fill")
                     : QStringLiteral("checkmark.circle.fill");
}

// The spring waits for the first show because the icon is built before the page is visible. Later
// shows, such as returning to the page, leave the scale as it is.
void OutcomeIcon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!celebrated_) celebrate();
}

void OutcomeIcon::celebrate() {
    // Set before the branch, so both the still and the animated path count as done and a second
    // show cannot restart the spring.
    celebrated_ = true;
    if (problems_ || reduceMotion()) {
        scale_ = 1.0;
        update();
        return;
    }
    spring_->start();
}

void OutcomeIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // While the spring runs the pixmap is drawn at a scale other than 1, which would look jagged
    // without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor tint = problems_ ? Palette::warning(this) : Palette::success(this);
    const QPixmap pixmap = symbolPixmap(symbol(), kOutcomeSymbolSize, tint, devicePixelRatioF());
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre before scaling makes the symbol grow from its middle. In the
    // 38-point square the centre is 19, so at scale 0.7 the symbol spans 8.5 to 29.5, and at full
    // size 4 to 34.
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.drawPixmap(QPointF(-kOutcomeSymbolSize / 2.0, -kOutcomeSymbolSize / 2.0), pixmap);
}

// `results` is passed on as a copy on purpose: the summary is computed from it in the same
// argument list, whose evaluation order is not fixed, so moving it there could leave the summary
// an empty vector to read.
CleanResultView::CleanResultView(const LocalizationManager& loc, std::int64_t freedBytes,
                                 std::vector<OperationResult> results, bool stopped, bool trashEmptied,
                                 QWidget* parent)
    : CleanResultView(loc, freedBytes, results, CleanRunSummary::of(results, stopped, trashEmptied), parent) {
}

CleanResultView::CleanResultView(const LocalizationManager& loc, std::int64_t freedBytes,
                                 std::vector<OperationResult> results, CleanRunSummary summary,
                                 QWidget* parent)
    : QScrollArea(parent), results_(std::move(results)), summary_(summary) {
    installDesignAccessibility();
    setObjectName(QStringLiteral("clean.result"));
    setFocusPolicy(Qt::NoFocus);  // a page, not a control
    // Must run before buildResultCard, which reads both lists through hasProblems() and for its
    // lines. Each list keeps the order of the run; results of other kinds appear only in the
    // summary's tallies.
    for (const OperationResult& result : results_) {
        if (result.outcome.kind == OperationOutcome::Kind::refusedProtected) refused_.push_back(result);
        if (result.outcome.kind == OperationOutcome::Kind::failed) failed_.push_back(result);
    }
    // The page follows the width of the view, so long texts wrap. With the horizontal scroll bar
    // off, anything wider could not be reached.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* content = new QWidget;
    content->setMaximumWidth(1100);
    // As wide as the view up to 1100 points, centred beyond that.
    outer->addStretch(0);
    // On a page 1400 wide the margins leave 1352; the content stops at 1100 and the stretches
    // share the other 252, 126 on each side.
    outer->addWidget(content, 1, Qt::AlignTop);
    outer->addStretch(0);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(18);

    heroElement_ = new AccessibleSummary;
    heroElement_->setObjectName(QStringLiteral("clean.resultHero"));
    heroElement_->setAccessibleName(localizedText("Freed space"));
    heroElement_->setAccessibleValue(localizedText("%@ freed", {formatByteCount(freedBytes)}));
    auto* heroLayout = new QVBoxLayout(heroElement_);
    heroLayout->setContentsMargins(4, 0, 4, 0);
    hero_ = new ByteHeroMetric(
        freedBytes, localizedText("Freed"),
        summary_.trashEmptied
            ? localizedText("The items were deleted permanently. The full history is in Activity.")
            : localizedText(
                  "The items are in the Trash and can be restored. The full history is in Activity."));
    heroLayout->addWidget(hero_);
    // The hero has to stay at index 0 of the column, since setTaskCards inserts at index 1.
    column_->addWidget(heroElement_);
    column_->addWidget(buildResultCard(loc));
    column_->addStretch(1);
    setWidget(page);
    // Repeated after setWidget, because QScrollArea turns the background fill of its widget on
    // when it takes it.
    page->setAutoFillBackground(false);  // the window background shows through
}

// Called once, from the constructor. The language is read here a single time for all counts and
// sizes, and a line that is not needed is not created, so its member stays null.
QWidget* CleanResultView::buildResultCard(const LocalizationManager& loc) {
    const AppLanguage language = loc.effectiveLanguage();
    auto* card = new GlassCard(20, 16);
    card->setObjectName(QStringLiteral("clean.resultCard"));
    auto* stack = card->contentLayout();
    stack->setSpacing(10);
    stack->addWidget(new CardLabel(localizedText("Result"), QStringLiteral("checkmark.seal")));

    auto* headlineRow = new QHBoxLayout;
    headlineRow->setSpacing(10);
    // Only refused or failed items turn the icon into the warning; a stopped run or skipped items
    // alone keep the check mark.
    icon_ = new OutcomeIcon(hasProblems());
    headlineRow->addWidget(icon_, 0, Qt::AlignVCenter);
    headline_ = new TextLabel(localizedText("%@ processed", {itemCountPhrase(summary_.processed, language)}),
                              {.style = TextStyle::callout});
    headline_->setObjectName(QStringLiteral("clean.resultHeadline"));
    headlineRow->addWidget(headline_, 1, Qt::AlignVCenter);
    stack->addLayout(headlineRow);

    if (summary_.stopped) {
        stack->addWidget(statusLine(
            QStringLiteral("stop.circle"), std::nullopt,
            localizedText("You stopped the run; the remaining items were left in place."), &stoppedLine_));
    }
    if (summary_.moved.count > 0) {
        stack->addWidget(statusLine(
            QStringLiteral("trash"), std::nullopt,
            localizedText("%@ moved to the Trash.", {tallyText(summary_.moved, language)}), &movedLine_));
    }
    if (summary_.deleted.count > 0) {
        stack->addWidget(
            statusLine(QStringLiteral("trash.slash"), std::nullopt,
                       localizedText("%@ deleted permanently.", {tallyText(summary_.deleted, language)}),
                       &deletedLine_));
    }
    if (summary_.skipped.count > 0) {
        stack->addWidget(
            statusLine(QStringLiteral("minus.circle.fill"), std::nullopt,
                       localizedText("Skipped, already gone: %@.", {tallyText(summary_.skipped, language)}),
                       &skippedLine_));
    }
    // Here and for the failed items the list decides whether the line shows, but the figure comes
    // from the summary. A caller that passes its own summary must have it agree with the results.
    if (!refused_.empty()) {
        stack->addWidget(
            statusLine(QStringLiteral("lock.fill"), PaletteColor::warning,
                       localizedText("%@ refused by protection.", {tallyText(summary_.refused, language)}),
                       &refusedLine_));
    }
    if (!failed_.empty()) {
        stack->addWidget(statusLine(QStringLiteral("exclamationmark.octagon.fill"), PaletteColor::danger,
                                    localizedText("%@ failed.", {tallyText(summary_.failed, language)}),
                                    &failedLine_));
        failedList_ = new QWidget;
        failedList_->setObjectName(QStringLiteral("clean.failedItemsList"));
        auto* list = new QVBoxLayout(failedList_);
        list->setContentsMargins(0, 4, 0, 4);
        list->setSpacing(12);
        // One entry per failed item: its name, the full path, the message and a divider. For
        // "/a/b/cache.db" the heading reads "cache.db" with the whole path below it, which tells
        // items of the same name apart.
        for (const OperationResult& result : failed_) {
            auto* entry = new QWidget;
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(4);
            lines->addWidget(new TextLabel(lastComponent(result.candidate.path),
                                           {.style = TextStyle::body, .weight = QFont::DemiBold}));
            lines->addWidget(new PathLabel(QString::fromStdString(result.candidate.path),
                                           {.style = TextStyle::callout, .tone = TextTone::secondary}));
            lines->addWidget(selectableLabel(refusalReasonText(result.outcome.text)));
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setForegroundRole(QPalette::Midlight);
            lines->addWidget(divider);
            list->addWidget(entry);
        }
        stack->addWidget(failedList_);
    }

    newScan_ = new GradientButtonStyle(localizedText(BuiltInStringKey::actionNewScan));
    newScan_->setObjectName(QStringLiteral("clean.newScan"));
    newScan_->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
    newScan_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->addSpacing(6);
    stack->addWidget(newScan_);
    connect(newScan_, &QPushButton::clicked, this, &CleanResultView::newScanRequested);

    // The holder insets the card by 12 points on each side, so in a column 1100 wide the card is
    // 1076 wide.
    auto* holder = new QWidget;
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(12, 0, 12, 0);
    margins->addWidget(card);
    return holder;
}

// The view owns `cards` from here on, as the layout makes them its children. The earlier cards are
// deleted, which also takes them out of the column; null only removes them. Inserting at index 1
// pushes the result card down, whether or not there were cards before.
void CleanResultView::setTaskCards(QWidget* cards) {
    delete taskCards_;
    taskCards_ = cards;
    if (cards) column_->insertWidget(1, cards);
}

}  // namespace novra
