/*
 * Builds the window-modal sheet that previews one application's uninstall and keeps it in step
 * with the ApplicationsViewModel. The constructor creates the cards once and connects the model's
 * changed signal to refresh(), which pulls the preview, run state, quit phase, results, error and
 * confirmation, then fits the sheet's height. Closing, moving, confirming and cancelling are
 * passed to the model rather than acted on here. preview_ is the sheet's own copy, which the run
 * state, results heading, copy button and confirmation read, so refresh() brings it up to date
 * before the rest.
 */
#include "app/features/apps/uninstall_preview_sheet.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/features/apps/application_rows.h"
#include "app/features/apps/model/applications_view_model.h"
#include "app/features/apps/model/apps_texts.h"
#include "app/ui/design/application_icons.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/fitted_text_line.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hidden_protected_summary.h"
#include "app/ui/design/middle_elided_label.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr int kSheetIconSize = 56;
// The list always shows this many items, so what goes to the Trash can be seen; the sheet grows for it.
constexpr int kLeastShownItems = 3;
// While the results card shows, the list settles for one item less, which leaves that card some
// height.
constexpr int kLeastShownItemsBesideResults = 2;
// The tallest the results' rows get before they scroll.
constexpr int kMostResultRowsHeight = 130;

// The application's icon clipped to its rounded square.
QPixmap appsRoundedIcon(const QIcon& icon, int size, qreal devicePixelRatio) {
    // The pixmap is sized in device pixels but painted in logical ones: for size 56 at ratio 2 it
    // holds 112 by 112 pixels, while the drawing below still runs from 0 to 56.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap starts with undefined content, which would show in the corners the clip leaves
    // unpainted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The corner radius scales with the icon: 0.22 * 56 gives about 12.3.
    clip.addRoundedRect(QRectF(0, 0, size, size), 0.22 * size, 0.22 * size);
    painter.setClipPath(clip);
    icon.paint(&painter, QRect(0, 0, size, size));
    return pixmap;
}

// A card of the sheet: radius 20, padding 16, its content in one row.
GlassCard* appsSheetCard(QHBoxLayout*& row, bool warningEdge) {
    // The card is created without a parent; the caller must add it to a layout, which then gives
    // it one. The row comes back through the reference and already belongs to the card.
    auto* card = new GlassCard(20, 16);
    if (warningEdge) card->setEdgeTint(PaletteColor::warning, 0.55);
    row = new QHBoxLayout;
    row->setSpacing(10);
    card->contentLayout()->addLayout(row);
    return card;
}

// Two lists match when they pair up in order by candidate id and outcome; nothing else in a result
// counts. Passing both end iterators makes lists of different length unequal instead of reading
// past the shorter one.
bool sameAppsResults(const std::vector<OperationResult>& a, const std::vector<OperationResult>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const OperationResult& x, const OperationResult& y) {
                          return x.candidate.id == y.candidate.id && x.outcome == y.outcome;
                      });
}

}  // namespace

// The order in which widgets join the column is their order from top to bottom. confirmation_
// receives a function, not a finished sheet, so its texts come from preview_ as it stands when
// that function is called.
UninstallPreviewSheet::UninstallPreviewSheet(ApplicationsViewModel& model, const LocalizationManager& loc,
                                             QWidget* parent)
    : QDialog(parent), model_(model), loc_(loc), confirmation_([this] { return makeConfirmation(); }) {
    setObjectName(QStringLiteral("apps.preview"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    resize(kIdealSize);
    setLayoutDirection(loc.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    // The toolbar: Close at the leading edge, where a sheet's cancellation sits.
    auto* toolbar = new QHBoxLayout;
    close_ = borderedButton(localizedText("Close"), QStringLiteral("apps.preview.close"));
    connect(close_, &QPushButton::clicked, this, [this] { model_.closePreview(); });
    toolbar->addWidget(close_);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    // The header: the icon beside what would go to the Trash.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->setSpacing(16);
    icon_ = new QLabel;
    icon_->setFixedSize(kSheetIconSize, kSheetIconSize);
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    // Zero and the empty caption are placeholders until showPreview() fills in the size, name and
    // subtitle.
    header_ = new ByteHeroMetric(0, QString());
    header_->setObjectName(QStringLiteral("apps.preview.header"));
    // The figure keeps its height: the sheet grows, or the list gives way, before it is squeezed.
    header_->valueLine()->setMinimumHeight(header_->valueLine()->sizeHint().height());
    header->addWidget(header_, 1);
    column->addLayout(header);

    // Each appsSheetCard call points this at the new card's row, so one variable serves the
    // running card and then the quit card. Widgets for the first must be added before the second
    // call.
    QHBoxLayout* row = nullptr;
    running_ = appsSheetCard(row, true);
    running_->setObjectName(QStringLiteral("apps.preview.running"));
    runningSymbol_ =
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 20, PaletteColor::warning);
    row->addWidget(runningSymbol_, 0, Qt::AlignTop);
    auto* runningTexts = new QVBoxLayout;
    runningTexts->setSpacing(3);
    runningTitle_ = new TextLabel(
        QString(),
        {.style = TextStyle::callout, .weight = QFont::Medium, .tint = PaletteColor::warning, .wrap = true});
    runningNote_ = new TextLabel(localizedText("Nothing is removed while the app is still running."),
                                 {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true});
    runningTexts->addWidget(runningTitle_);
    runningTexts->addWidget(runningNote_);
    row->addLayout(runningTexts, 1);
    column->addWidget(running_);

    quitCard_ = appsSheetCard(row, false);
    quitCard_->setObjectName(QStringLiteral("apps.preview.quit"));
    // The spinner and the symbol share the leading place in this row; showQuitPhase() shows one
    // and hides the other.
    quitSpinner_ = new NovraSpinner(16, 2);
    quitSymbol_ = new SymbolLabel(QStringLiteral("xmark.octagon.fill"), 16, PaletteColor::danger);
    quitText_ =
        new TextLabel(QString(), {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true});
    row->addWidget(quitSpinner_, 0, Qt::AlignVCenter);
    row->addWidget(quitSymbol_, 0, Qt::AlignVCenter);
    row->addWidget(quitText_, 1);
    column->addWidget(quitCard_);

    // The command of a package manager, read left to right in every layout, with its copy button.
    commandCard_ = new GlassCard(20, 16);
    commandCard_->setObjectName(QStringLiteral("apps.preview.command"));
    commandCard_->contentLayout()->setSpacing(6);
    commandCaption_ =
        new TextLabel(QString(), {.style = TextStyle::callout, .weight = QFont::Medium, .wrap = true});
    commandCard_->contentLayout()->addWidget(commandCaption_);
    auto* commandRow = new QHBoxLayout;
    commandRow->setSpacing(10);
    commandText_ = new TextLabel(QString(), {.style = TextStyle::callout, .wrap = true});
    commandText_->setObjectName(QStringLiteral("apps.preview.commandText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font comes with its own size, so the label's size is carried over
    // to match the callout style.
    mono.setPointSizeF(commandText_->font().pointSizeF());
    commandText_->setFont(mono);
    // A direction set on the label itself keeps it from inheriting the sheet's, which may be right
    // to left.
    commandText_->setLayoutDirection(Qt::LeftToRight);
    commandText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    commandRow->addWidget(commandText_, 1);
    copyCommand_ = borderedButton(localizedText("Copy command"), QStringLiteral("apps.preview.copyCommand"),
                                  QStringLiteral("doc.on.doc"));
    connect(copyCommand_, &QPushButton::clicked, this, [this] {
        // The command is read from preview_ at the click, so it belongs to the application shown
        // at that moment, not to the one shown when the button was built.
        QGuiApplication::clipboard()->setText(QString::fromStdString(preview_.app.removalCommand));
        copied_->show();
    });
    commandRow->addWidget(copyCommand_, 0, Qt::AlignVCenter);
    commandCard_->contentLayout()->addLayout(commandRow);
    copied_ = new TextLabel(localizedText("Copied — paste it in Terminal to run it yourself."),
                            {.style = TextStyle::caption2, .tint = PaletteColor::success, .wrap = true});
    copied_->setObjectName(QStringLiteral("apps.preview.copied"));
    copied_->hide();
    commandCard_->contentLayout()->addWidget(copied_);
    column->addWidget(commandCard_);

    candidates_ = new CandidateListModel(QStringLiteral("apps.preview.item."), this);
    candidates_->setCheckable(false);
    // The design kit's list: each row an element read with its name, size and folder, the current row
    // drawn with the focus mark.
    list_ = new CandidateListView(candidates_, CandidateRow::Style::listing);
    list_->setObjectName(QStringLiteral("apps.preview.list"));
    // Lets the view measure one row for all of them. growToContent() leans on the same rule when
    // it multiplies the height of row 0.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setAccessibleName(localizedText("Preview Uninstall"));
    // This is the only entry in the column with a stretch factor, so spare height goes to the list
    // while the other cards stay near their natural height.
    column->addWidget(list_->card(), 1);

    protectedSummary_ = new HiddenProtectedSummary(loc, 0);
    protectedSummary_->setObjectName(QStringLiteral("apps.preview.protected"));
    column->addWidget(protectedSummary_, 0, Qt::AlignHCenter);

    results_ = new GlassCard(20, 16);
    results_->setObjectName(QStringLiteral("apps.preview.results"));
    results_->contentLayout()->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    resultsSymbol_ = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 16, PaletteColor::success);
    resultsHeading_ =
        new TextLabel(QString(), {.style = TextStyle::callout, .weight = QFont::Medium, .wrap = true});
    heading->addWidget(resultsSymbol_, 0, Qt::AlignTop);
    heading->addWidget(resultsHeading_, 1);
    results_->contentLayout()->addLayout(heading);
    // Many leftovers scroll inside the card, so the list above and the bar below keep their room.
    auto* rowsHolder = new QWidget;
    rowsHolder->setAutoFillBackground(false);
    resultRows_ = new QVBoxLayout(rowsHolder);
    resultRows_->setContentsMargins(0, 0, 0, 0);
    resultRows_->setSpacing(6);
    resultsScroll_ = new QScrollArea;
    resultsScroll_->setObjectName(QStringLiteral("apps.preview.resultRows"));
    resultsScroll_->setWidget(rowsHolder);
    // Has to come after setWidget(), because QScrollArea turns automatic background filling on for
    // the widget it takes, and the rows would then cover the card's own surface.
    rowsHolder->setAutoFillBackground(false);
    // The holder follows the width of the scroll area, so wrapped outcome texts reflow instead of
    // being cut off at the side.
    resultsScroll_->setWidgetResizable(true);
    resultsScroll_->setFrameShape(QFrame::NoFrame);
    resultsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultsScroll_->viewport()->setAutoFillBackground(false);
    resultsScroll_->setAutoFillBackground(false);
    results_->contentLayout()->addWidget(resultsScroll_);
    column->addWidget(results_);

    NoticeLook errorLook = NoticeLook::warning();
    errorLook.radius = 20;
    errorLook.padding = 16;
    error_ = new InlineNotice(errorLook);
    error_->setObjectName(QStringLiteral("apps.preview.error"));
    column->addWidget(error_);

    // The bottom bar: what would go and the move button, which goes under the texts when the two do not
    // fit side by side, so its whole title shows in every language.
    bar_ = new ReviewBar({.identifier = QStringLiteral("apps.preview"),
                          .trashNote = {.symbolSize = 11, .symbolTint = PaletteColor::neutral},
                          .buttonsGap = 8});
    // The summary and the move button are made by the bar; the sheet only keeps pointers to them
    // for later updates.
    summary_ = bar_->summary();
    summary_->setObjectName(QStringLiteral("apps.preview.summary"));
    move_ = bar_->moveButton();
    // A click only asks. The model answers through showConfirmation(), and confirmMove() is called
    // from the confirmation sheet.
    connect(move_, &QPushButton::clicked, this, [this] { model_.requestMove(); });
    column->addWidget(bar_);

    // With the sheet as receiver, Qt drops the connection when the sheet is destroyed. The direct
    // call below fills the still empty cards without waiting for a first signal.
    connect(&model_, &ApplicationsViewModel::changed, this, &UninstallPreviewSheet::refresh);
    refresh();
}

// Safe to call as often as the model changes: each step sets the state in full or skips work that
// is already done. showPreview() must run first, since the later steps read preview_.
void UninstallPreviewSheet::refresh() {
    const auto& preview = model_.preview();
    // With no preview in the model, the last one stays in preview_ and the sheet keeps its
    // content. An equal preview is skipped, so an unrelated change does not hide the note that the
    // command was copied.
    if (preview && preview_ != *preview) showPreview(*preview);
    showRunState();
    showQuitPhase();
    showResults();
    error_->setNotice(model_.errorMessage());
    confirmation_.setShown(model_.showConfirmation());
    // Measured last, because the steps above show or hide cards and change texts that decide the
    // height.
    growToContent();
    // Rows just added show on the next turn of the event loop; measure again then.
    QTimer::singleShot(0, this, [this] { growToContent(); });
}

// Works from the inside out: first the list's least height and the height of the result rows, then
// the figure, and last the sheet's own minimum, which is computed from all of them.
void UninstallPreviewSheet::growToContent() {
    // isVisibleTo() tells whether the card would show once the sheet does, which matters because
    // the first call comes from the constructor, before anything is on screen. With five
    // candidates the list asks for three rows, or two beside results; with one candidate it asks
    // for one.
    const int shownItems =
        std::min(results_->isVisibleTo(this) ? kLeastShownItemsBesideResults : kLeastShownItems,
                 candidates_->rowCount());
    // Three rows of, say, 40 pixels ask for 120, as a list without a frame adds nothing. An empty
    // list asks for 0, since there is no row 0 to measure.
    list_->setMinimumHeight(shownItems > 0 ? shownItems * list_->sizeHintForRow(0) + 2 * list_->frameWidth()
                                           : 0);
    if (QWidget* rows = resultsScroll_->widget()) {
        // Rows needing 90 pixels get exactly 90; rows needing 300 get 130 and scroll.
        resultsScroll_->setFixedHeight(std::min(rows->sizeHint().height(), kMostResultRowsHeight));
    }
    // The sheet grows, within its largest size, before anything in it is squeezed; when even its largest
    // size is too short, the figure is drawn compact.
    const auto fitFigure = [this](bool compact) {
        // The order counts: the size hint depends on the compact state, and activating the layout
        // makes the minimum size read below reflect the new figure.
        header_->setCompact(compact);
        header_->valueLine()->setMinimumHeight(header_->valueLine()->sizeHint().height());
        layout()->activate();
    };
    // The full figure is tried on every call, so a sheet that once had to go compact returns to it
    // when its content shrinks.
    fitFigure(false);
    if (layout()->minimumSize().height() > kMaximumSize.height()) fitFigure(true);
    // Takes the larger of the fixed minimum and what the content needs, capped at the maximum. Qt
    // enlarges a window that is below its new minimum, but a lower minimum later does not shrink
    // it again.
    setMinimumSize(kMinimumSize.expandedTo(layout()->minimumSize()).boundedTo(kMaximumSize));
}

// Fills in what depends on the preview alone. State that can change while the preview stays the
// same, such as a running uninstall, is left to the other show methods.
void UninstallPreviewSheet::showPreview(const UninstallPreview& preview) {
    preview_ = preview;
    const AppLanguage language = loc_.effectiveLanguage();
    // The name came from outside: its direction controls are shown, never obeyed.
    const QString name = QString::fromStdString(withInertDirectionControls(preview.app.name));
    setWindowTitle(name);
    // The icon is drawn for the sheet's current device pixel ratio, which keeps it sharp on a
    // dense screen.
    icon_->setPixmap(
        appsRoundedIcon(desktopApplicationIcon(preview.app.icon), kSheetIconSize, devicePixelRatioF()));
    header_->setBytes(preview.totalBytesToRemove());
    header_->setCaption(name);
    header_->setDetail(previewSubtitle(preview, language));
    header_->setAccessibleName(name);
    // Repeats the figure and subtitle as one description, so a screen reader gets the same facts
    // as the eye.
    header_->setAccessibleDescription(localizedText(
        "%@, %@",
        {formatByteCount(preview.totalBytesToRemove()), previewSubtitle(preview, language).toStdString()}));

    const QString caption = commandCaption(preview);
    // An empty caption means there is no command to offer, and the whole card goes, copy button
    // included.
    commandCard_->setVisible(!caption.isEmpty());
    commandCaption_->setText(caption);
    commandText_->setText(QString::fromStdString(preview.app.removalCommand));
    // The note spoke of the previous preview's command, so it must not stay beside a new one.
    copied_->hide();

    // Protected candidates are left out here and appear only as a number below. Of five candidates
    // with two protected, the list shows three and the summary counts two.
    candidates_->setGroups({{.title = std::nullopt, .items = preview.candidatesToRemove()}});
    const std::int64_t hidden = preview.protectedCandidateCount();
    protectedSummary_->setCount(hidden);
    protectedSummary_->setVisible(hidden >= 1);
    move_->setIcon(symbolIcon(preview.isRunning ? QStringLiteral("power") : QStringLiteral("trash")));
    // Passes the button's present enabled state back in, so new texts do not alter it;
    // showRunState(), next in refresh(), decides it afresh.
    bar_->setSelection(previewSummary(preview, language), moveButtonTitle(preview, language),
                       move_->isEnabled());
}

// Runs on every refresh, because the blocked reason and the executing flag come from the model and
// can change without a new preview.
void UninstallPreviewSheet::showRunState() {
    const std::optional<QString> blocked = model_.moveBlockedReason();
    // The card says why the move waits: the app runs, or another uninstall still runs.
    running_->setVisible(preview_.isRunning || blocked);
    // A blocked reason takes precedence over a running application: it picks the symbol, replaces
    // the title and hides the note about the running app.
    runningSymbol_->setSymbol(
        blocked ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("power.circle.fill"),
        PaletteColor::warning);
    runningTitle_->setText(blocked.value_or(
        localizedText("Quit this app and reopen the preview before moving it to the Trash.")));
    runningNote_->setVisible(!blocked);
    // The run starting or ending changes the bar along the list spring (0.22 s, no bounce).
    if (bar_->spinner()->isVisibleTo(bar_) != model_.isExecuting()) {
        // The spinner's own visibility serves as the memory of the last state, so the fade starts
        // when the executing flag flips and not on each refresh.
        crossFade(
            bar_, [this] { bar_->spinner()->setVisible(model_.isExecuting()); }, Spring::listChange());
    }
    // All three conditions must hold. If every candidate is protected and the app is not a user
    // Flatpak, hasWork() is false and the button stays disabled even when nothing runs.
    move_->setEnabled(preview_.hasWork() && !model_.isExecuting() && !blocked);
}

void UninstallPreviewSheet::showQuitPhase() {
    const QuitPhase& phase = model_.quitPhase();
    quitCard_->setVisible(phase.kind != QuitPhase::Kind::idle);
    const bool failed = phase.kind == QuitPhase::Kind::failed;
    // Exactly one of the two is switched on, also for idle, where the hidden card keeps both out
    // of sight.
    quitSpinner_->setVisible(!failed);
    quitSymbol_->setVisible(failed);
    switch (phase.kind) {
        case QuitPhase::Kind::idle:
            // The old text may stay, since the card is hidden in this phase.
            break;
        case QuitPhase::Kind::asking:
            quitText_->setText(localizedText("Asking the app to quit…"));
            break;
        case QuitPhase::Kind::forcing:
            quitText_->setText(localizedText("It didn’t respond — forcing it to quit…"));
            break;
        case QuitPhase::Kind::failed:
            // Used as it is: the message arrives already translated.
            quitText_->setText(phase.message);
            break;
    }
    // The label is reused from phase to phase, so the danger tint of an earlier failure has to be
    // cleared and the secondary tone put back.
    quitText_->setTint(failed ? std::optional<Tint>(PaletteColor::danger) : std::nullopt);
    if (!failed) quitText_->setTone(TextTone::secondary);
}

// Shows the outcome of an uninstall, rebuilding the rows only when the results differ from those
// last drawn. The card's visibility is set before that check, on every call.
void UninstallPreviewSheet::showResults() {
    const std::vector<OperationResult>& results = model_.results();
    results_->setVisible(!results.empty());
    // shownResults_ holds nothing before the first call, so that call gets through even with an
    // empty list. Later, unchanged results keep their rows, along with any text selected in them.
    if (shownResults_ && sameAppsResults(*shownResults_, results)) return;
    shownResults_ = results;
    // takeAt() hands over ownership of the layout item, and deleting the item does not delete its
    // widget, so both are deleted. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = resultRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (results.empty()) return;
    // The name and bundle path come from preview_. The path is empty for any scope other than
    // ownFiles.
    const UninstallResultsHeading heading =
        novra::resultsHeading(results, preview_.bundlePath(), preview_.app.name);
    const bool warning = heading.tone == UninstallResultsHeading::Tone::warning;
    const PaletteColor tint = warning ? PaletteColor::warning : PaletteColor::success;
    resultsSymbol_->setSymbol(
        warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
        tint);
    resultsHeading_->setText(heading.text);
    resultsHeading_->setTint(tint);
    // Rows are made for the heading's leftovers, not for the whole result list; with none, the
    // card is just its heading.
    for (const OperationResult& result : heading.leftovers) {
        // Starts without a parent and gets one when added to resultRows_ below, after which the
        // clearing loop above is what deletes it on the next rebuild.
        auto* item = new QWidget;
        auto* lines = new QVBoxLayout(item);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        // File names come from outside like the application's name, so their direction controls
        // are made inert too. A path ending in "cache/demo" gives the line "demo".
        lines->addWidget(new TextLabel(
            QString::fromStdString(withInertDirectionControls(fs::lastPathComponent(result.candidate.path))),
            {.style = TextStyle::caption, .weight = QFont::Medium}));
        lines->addWidget(
            new TextLabel(outcomeText(result.outcome),
                          {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true}));
        auto* path = new MiddleElidedLabel(QString::fromStdString(result.candidate.path),
                                           {.style = TextStyle::caption2, .tone = TextTone::tertiary});
        // The label may shorten a long path in the middle; selectable text lets the user mark and
        // copy it.
        path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        lines->addWidget(path);
        resultRows_->addWidget(item);
    }
}

// The function handed to confirmation_. Title, message and button text are fixed when the sheet is
// made, from preview_ at that moment. Its callbacks use this object, which is also passed as the
// parent, so the confirmation does not outlive it.
DestructiveConfirmationSheet* UninstallPreviewSheet::makeConfirmation() {
    const AppLanguage language = loc_.effectiveLanguage();
    auto* sheet = new DestructiveConfirmationSheet(
        confirmationTitle(preview_, language), confirmationMessage(preview_),
        moveButtonTitle(preview_, language), QStringLiteral("apps.confirmMove"),
        [this] { model_.confirmMove(); }, [this] { model_.cancelConfirmation(); }, this);
    sheet->setObjectName(QStringLiteral("apps.confirmation"));
    sheet->setWindowTitle(localizedText("Move to Trash"));
    return sheet;
}

// QDialog calls this for Escape and for closing the window. The base version is not called, so the
// dialog does not hide itself; the model decides what follows.
void UninstallPreviewSheet::reject() { model_.dismissPreview(); }

}  // namespace novra
