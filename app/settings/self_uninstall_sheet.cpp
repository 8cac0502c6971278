/*
 * Shows the self-uninstall as a window-modal sheet with one page for each phase of the
 * uninstaller: the question, the progress and three ways to end. The uninstaller holds the state;
 * its signal leads to phaseChanged(), which announces a result and has showPage() build the
 * matching page from scratch and fit the window to it. The buttons only start a run, dismiss the
 * sheet or ask for the quit, so pages are never switched by hand. The sheet remembers the phase it
 * last showed, to recognise the end of a run, and whether the last click was refused because other
 * removals were under way. It can't be dismissed while the running page shows.
 */
#include "app/settings/self_uninstall_sheet.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/ui/design/announcer.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

using SelfUninstallPhaseKind = SelfUninstaller::Phase::Kind;

// The text said when a run ended with nothing left to move: Novra runs from a folder it may not move.
constexpr const char* kSelfUninstallDataOnlyText =
    "Novra's data was removed. The app itself stays installed — remove it the way you installed it.";

// Installs the layout on `page`, which then owns it. The margins are zero because the sheet's own
// column already puts 24 around every page.
QVBoxLayout* selfUninstallStack(QWidget* page, int spacing) {
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

TextLabel* selfUninstallTitle(const QString& text, std::optional<Tint> tint = std::nullopt) {
    return new TextLabel(text,
                         {.style = TextStyle::title3, .weight = QFont::DemiBold, .tint = tint, .wrap = true});
}

// A title after its symbol, both in `tint`.
QHBoxLayout* selfUninstallSymbolTitle(const QString& symbol, const QString& text, Tint tint) {
    // Built without a parent: the caller has to add the row to a page's layout, which makes the
    // page the parent of the widgets in it.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The symbol keeps its width and stays beside the first line when the title wraps; the title
    // takes the rest of the row.
    row->addWidget(new SymbolLabel(symbol, 20, tint), 0, Qt::AlignTop);
    row->addWidget(selfUninstallTitle(text, tint), 1);
    return row;
}

// A heading and its list of symbol and caption rows.
QVBoxLayout* selfUninstallList(const QString& heading,
                               std::initializer_list<std::pair<const char*, const char*>> rows) {
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    list->addWidget(new TextLabel(heading, {.style = TextStyle::footnote, .weight = QFont::DemiBold}));
    // Each pair is the text first and the symbol second. Both are plain strings, so a swapped pair
    // would still compile.
    for (const auto& [text, symbol] : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SymbolLabel(QString::fromLatin1(symbol), 14), 0, Qt::AlignTop);
        row->addWidget(new TextLabel(localizedText(text), {.style = TextStyle::caption, .wrap = true}), 1);
        list->addLayout(row);
    }
    return list;
}

QPushButton* selfUninstallButton(QPushButton* button, const char* name) {
    button->setObjectName(QString::fromLatin1(name));
    // No default button: Return presses only the focused button.
    return ConfirmationDialog::withoutDefault(button);
}

// This outcome also covers an install under the home whose files had to stay, not only a program
// that was never installed. Without a report the answer is false, and callers use the text that
// says Novra was moved.
bool selfUninstallLeftNovraInPlace(const std::optional<SelfUninstallReport>& report) {
    return report && report->programOutcome.kind == SelfUninstallReport::ProgramOutcome::Kind::notInstalled;
}

}  // namespace

SelfUninstallSheet::SelfUninstallSheet(SelfUninstaller& uninstaller, Services services, QWidget* parent)
    : ConfirmationDialog(parent), uninstaller_(uninstaller), services_(std::move(services)) {
    setObjectName(QStringLiteral("selfUninstall"));
    setWindowTitle(localizedText("Uninstall Novra…"));
    // Blocks the window it stands over, not the whole application.
    setWindowModality(Qt::WindowModal);
    // A window of its own: it reads in the direction of the window it stands over.
    if (parent) setLayoutDirection(parent->layoutDirection());
    // After this the announcer is never null, which phaseChanged() relies on. The sheet owns one
    // only when the caller brought none.
    if (!services_.announcer) {
        ownAnnouncer_ = std::make_unique<AccessibleAnnouncer>(this);
        services_.announcer = ownAnnouncer_.get();
    }
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    // Keeps the layout from imposing a minimum size of its own: fitToPage() alone decides how
    // large the window is.
    column_->setSizeConstraint(QLayout::SetNoConstraint);
    // Taken before the signal is connected, so the first change is compared with the phase the
    // sheet opened on. A sheet opened after a run has ended shows the result without announcing
    // it.
    shownPhase_ = uninstaller_.phase();
    connect(&uninstaller_, &SelfUninstaller::phaseChanged, this, &SelfUninstallSheet::phaseChanged);
    showPage();
}

SelfUninstallSheet::~SelfUninstallSheet() = default;

// Speaks only when a run ends: from running to finished there is a text, from idle or failed to
// running there is none. The report decides which of the two finished texts is true.
std::optional<QString> SelfUninstallSheet::announcement(const SelfUninstaller::Phase& old,
                                                        const SelfUninstaller::Phase& now,
                                                        const std::optional<SelfUninstallReport>& report) {
    if (old.kind != SelfUninstallPhaseKind::running) return std::nullopt;
    switch (now.kind) {
        case SelfUninstallPhaseKind::finishedWithIssues:
            return localizedText("Uninstalled, with some data left behind");
        case SelfUninstallPhaseKind::failed:
            return localizedText("Novra couldn't move itself to the Trash") + QStringLiteral(". ") +
                   now.message;
        case SelfUninstallPhaseKind::finished:
            return selfUninstallLeftNovraInPlace(report) ? localizedText(kSelfUninstallDataOnlyText)
                                                         : localizedText("Novra was moved to the Trash.");
        // A new step leaves the kind at running, so it changes the page but is not announced.
        case SelfUninstallPhaseKind::idle:
        case SelfUninstallPhaseKind::running:
            return std::nullopt;
    }
    return std::nullopt;
}

// Serves both the confirm button and Try Again, so a first run and a repeated one pass the same
// check.
void SelfUninstallSheet::startUninstall() {
    // Nothing starts while items are on their way to the Trash: the uninstall ends in a quit, and a
    // quit never cuts a run short.
    const bool busy = services_.removalBusy && services_.removalBusy();
    // The page is built again only when the answer changed: the first refused click brings up the
    // notice, a second one leaves the page alone, and a click that is let through takes the notice
    // away. Only the confirmation and failed pages carry it.
    if (busy != removalBusy_) {
        removalBusy_ = busy;
        if (page_ == Page::confirmation || page_ == Page::failed) showPage();
    }
    if (busy) return;
    // Building the page again asks for the installation once more, so what it promises matches the
    // installation at the moment the run starts.
    if (page_ == Page::confirmation) showPage();
    // The dependencies are requested for each start rather than kept from an earlier one.
    uninstaller_.run(services_.dependencies ? services_.dependencies() : SelfUninstaller::Dependencies{});
}

// The uninstaller knows only its present phase, so the old one is saved before it is overwritten;
// the announcement needs both.
void SelfUninstallSheet::phaseChanged() {
    const SelfUninstaller::Phase old = shownPhase_;
    shownPhase_ = uninstaller_.phase();
    if (const std::optional<QString> text = announcement(old, shownPhase_, uninstaller_.report()))
        services_.announcer->announce(*text);
    showPage();
}

// Takes the page from the uninstaller's present phase and may be called at any time. With an
// unchanged phase it builds the same page afresh, which startUninstall() uses to show or drop the
// busy notice. The value of page_ set here also decides whether the sheet can be dismissed.
void SelfUninstallSheet::showPage() {
    switch (uninstaller_.phase().kind) {
        case SelfUninstallPhaseKind::idle:
            page_ = Page::confirmation;
            break;
        case SelfUninstallPhaseKind::running:
            page_ = Page::running;
            break;
        case SelfUninstallPhaseKind::finished:
            page_ = Page::finished;
            break;
        case SelfUninstallPhaseKind::finishedWithIssues:
            page_ = Page::finishedWithIssues;
            break;
        case SelfUninstallPhaseKind::failed:
            page_ = Page::failed;
            break;
    }
    // Null only on the first call, from the constructor.
    if (content_) {
        // Later: the button whose click led here may belong to the old page.
        column_->removeWidget(content_);
        // Hidden at once, because the deletion waits for the event loop and the old page would
        // stay visible until then.
        content_->hide();
        content_->deleteLater();
    }
    switch (page_) {
        case Page::confirmation:
            content_ = confirmationPage();
            break;
        case Page::running:
            content_ = runningPage();
            break;
        case Page::finished:
            content_ = finishedPage();
            break;
        case Page::finishedWithIssues:
            content_ = issuesPage();
            break;
        case Page::failed:
            content_ = failedPage();
            break;
    }
    column_->addWidget(content_);
    // Shown explicitly, since the sheet may already be visible when the page joins it. The fitting
    // comes last because it measures this page.
    content_->show();
    fitToPage();
}

// Every text here depends on one look at the installation, so the intro, the command and the list
// can't contradict each other within a page.
QWidget* SelfUninstallSheet::confirmationPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("selfUninstall.confirmationPage"));
    QVBoxLayout* stack = selfUninstallStack(page, 14);
    stack->addWidget(selfUninstallTitle(localizedText("Uninstall Novra?")));
    // The app itself is promised to the Trash only when the run will move it; one a package manager or
    // an administrator installed (or a copy no install put there) stays, and the page says so from the
    // start, with the command that removes it when there is one.
    const SelfInstallation installation =
        services_.installation ? services_.installation() : SelfInstallation{};
    const bool movesItself = installation.movesProgram();
    // Three wordings: Novra moves itself; it stays and a command removes it; it stays and no
    // command is known. Files kept under the home by a rule get one of the last two, with the
    // reason below.
    QString introText;
    if (movesItself) {
        introText = localizedText(
            "Novra removes everything it created and then moves itself to the Trash. Nothing is deleted "
            "permanently — you can restore it all from the Trash.");
    } else if (!installation.removalCommand.empty()) {
        introText = localizedText(
            "Novra moves everything it created to the Trash. Nothing is deleted permanently — you can "
            "restore "
            "it all from the Trash. The app itself stays installed; this command removes it:");
    } else {
        introText = localizedText(
            "Novra moves everything it created to the Trash. Nothing is deleted permanently — you can "
            "restore "
            "it all from the Trash. The app itself stays installed — remove it the way you installed it.");
    }
    auto* intro =
        new TextLabel(introText, {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true});
    intro->setObjectName(QStringLiteral("selfUninstall.intro"));
    stack->addWidget(intro);
    // Has to follow the intro directly: the second wording ends in a colon that points at this
    // line. An empty command adds nothing.
    addRemovalCommand(stack, installation.removalCommand);
    if (!installation.keptReason.empty()) {
        // Why the files Novra's install put under the home stay where they are.
        auto* kept = new TextLabel(QString::fromStdString(installation.keptReason),
                                   {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
        kept->setObjectName(QStringLiteral("selfUninstall.keptReason"));
        stack->addWidget(kept);
    }
    // The two lists differ in one row, the app itself, which is promised only when it will move. A
    // change to any other row has to be made in both.
    if (movesItself) {
        stack->addLayout(selfUninstallList(
            localizedText("Removed now:"),
            {{"App data, history and preferences (moved to the Trash)", "internaldrive"},
             {"The Novra app itself, moved to the Trash", "trash"},
             {"Data shared with widgets", "square.grid.2x2"},
             {"Saved access permissions for your Home and Applications folders", "folder.badge.minus"},
             {"Notifications Novra is still showing", "bell.slash"}}));
    } else {
        stack->addLayout(selfUninstallList(
            localizedText("Removed now:"),
            {{"App data, history and preferences (moved to the Trash)", "internaldrive"},
             {"Data shared with widgets", "square.grid.2x2"},
             {"Saved access permissions for your Home and Applications folders", "folder.badge.minus"},
             {"Notifications Novra is still showing", "bell.slash"}}));
    }
    // The system keeps no record of Novra's folder access or notifications here: all of it is removed
    // above, and only the desktop widgets are left, with nothing more to show.
    stack->addLayout(selfUninstallList(
        localizedText("macOS cleans up on its own once the app is gone:"),
        {{"Widgets disappear from the desktop and Notification Center", "square.grid.2x2.fill"}}));
    // Placed right above the buttons, next to the click that was refused.
    addRemovalBusyNotice(stack);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    QPushButton* cancel = selfUninstallButton(new QPushButton(localizedText("Cancel")), kCancelName);
    QPushButton* confirm = selfUninstallButton(
        new DestructiveGradientButtonStyle(localizedText("Uninstall and Quit")), kConfirmName);
    // Holds the plain button at least 4 pixels below the height of the gradient one: if that asks
    // for 36, this gets a minimum of 32.
    cancel->setMinimumHeight(confirm->sizeHint().height() - 4);
    connect(cancel, &QPushButton::clicked, this, &SelfUninstallSheet::reject);
    connect(confirm, &QPushButton::clicked, this, &SelfUninstallSheet::startUninstall);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(confirm, 0, Qt::AlignVCenter);
    stack->addLayout(buttons);
    return page;
}

// Has no button, as a run can't be left from here: reject() and closeEvent() both refuse while
// this page shows. It is built anew with each phase change, which is how the step's title moves
// on.
QWidget* SelfUninstallSheet::runningPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("selfUninstall.runningPage"));
    QVBoxLayout* stack = selfUninstallStack(page, 12);
    stack->addWidget(selfUninstallTitle(localizedText("Uninstalling Novra…")));
    // The spinner and the step are one element for assistive technologies: the step's title.
    const QString step = title(uninstaller_.phase().step);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("selfUninstall.step"));
    row->setAccessibleName(step);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(10);
    rowLayout->addWidget(new NovraSpinner(20, 2), 0, Qt::AlignVCenter);
    rowLayout->addWidget(new TextLabel(step, {.style = TextStyle::callout, .tone = TextTone::secondary}), 1,
                         Qt::AlignVCenter);
    stack->addWidget(row);
    stack->addWidget(new TextLabel(localizedText("Don't quit Novra while this runs."),
                                   {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true}));
    return page;
}

// Offers no quit button, because the quit follows by itself shortly after a run ends in this
// phase. Closing the sheet before that does not hold it back.
QWidget* SelfUninstallSheet::finishedPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("selfUninstall.finishedPage"));
    QVBoxLayout* stack = selfUninstallStack(page, 12);
    // Novra ran from a folder it may not move (an installation under a prefix): it says so.
    const bool leftInPlace = selfUninstallLeftNovraInPlace(uninstaller_.report());
    // Chosen by the same test as in announcement(), so the text read aloud and the title on the
    // page agree.
    stack->addLayout(selfUninstallSymbolTitle(QStringLiteral("checkmark.circle.fill"),
                                              leftInPlace ? localizedText(kSelfUninstallDataOnlyText)
                                                          : localizedText("Novra was moved to the Trash."),
                                              PaletteColor::success));
    // The command comes from the report, which holds the installation as the run saw it, not from
    // a new look at the disk.
    if (leftInPlace && uninstaller_.report())
        addRemovalCommand(stack, uninstaller_.report()->installation.removalCommand);
    stack->addWidget(
        new TextLabel(localizedText("All app data was cleared. macOS removes the remaining Privacy "
                                    "and notification entries on its own. The app will quit in a "
                                    "moment."),
                      {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));
    return page;
}

// A run that ends here does not quit by itself: Novra stays usable, and the page tells what
// stayed, why, and offers the quit.
QWidget* SelfUninstallSheet::issuesPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("selfUninstall.issuesPage"));
    QVBoxLayout* stack = selfUninstallStack(page, 12);
    stack->addLayout(selfUninstallSymbolTitle(QStringLiteral("exclamationmark.triangle.fill"),
                                              localizedText("Uninstalled, with some data left behind"),
                                              PaletteColor::warning));
    const std::optional<SelfUninstallReport>& report = uninstaller_.report();
    // Data items that stay end the run before anything else is cleared; a preference file that stays
    // is found once the widget data and the saved permissions are gone.
    const bool clearedTheRest =
        report && std::find(report->completedSteps.begin(), report->completedSteps.end(),
                            SelfUninstallStep::clearSandboxBookmarks) != report->completedSteps.end();
    // The completed step for the saved access tells how far the run came. If only the preference
    // file stayed, that step is done and the first text shows; if a cache folder would not move,
    // the run ended before it and the second text shows. Without a report it is the second as
    // well.
    auto* summary = new TextLabel(
        clearedTheRest ? localizedText("%d items couldn't be moved to the Trash. Everything else Novra "
                                       "made was cleared.",
                                       {uninstaller_.phase().issueCount})
                       : localizedText("%d items couldn't be moved to the Trash. Your preferences and "
                                       "saved permissions were left untouched.",
                                       {uninstaller_.phase().issueCount}),
        {.style = TextStyle::callout, .wrap = true});
    summary->setObjectName(QStringLiteral("selfUninstall.issues"));
    stack->addWidget(summary);
    if (report) {
        const std::vector<OperationResult> failed = report->leftBehind();
        if (!failed.empty()) {
            auto* list = new QVBoxLayout;
            list->setSpacing(4);
            // The rows stop at kListedFailures while the summary above gives the whole number, so
            // a long list of failures is counted in full but shown in part.
            const std::size_t shown = std::min<std::size_t>(failed.size(), kListedFailures);
            for (std::size_t i = 0; i < shown; ++i) {
                const OperationResult& result = failed[i];
                // Only the last part of the path is shown: /home/user/.cache/novra becomes
                // "novra", followed by the text of its outcome.
                const QString name =
                    QString::fromStdString(std::filesystem::path(result.candidate.path).filename().string());
                auto* row =
                    new TextLabel(QStringLiteral("• ") + name + QStringLiteral(" — ") +
                                      QString::fromStdString(result.outcome.text),
                                  {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
                // The id keeps the rows apart, as file names can repeat: the data folder and the
                // cache folder are both called novra.
                row->setObjectName(QStringLiteral("selfUninstall.failure.") +
                                   QString::fromStdString(result.candidate.id.toString()));
                list->addWidget(row);
            }
            stack->addLayout(list);
        }
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* quit = selfUninstallButton(new GradientButtonStyle(localizedText("Quit Novra")), kQuitName);
    // Tied to the sheet, so the connection ends with it. Without a quit service the click does
    // nothing.
    connect(quit, &QPushButton::clicked, this, [this] {
        if (services_.quit) services_.quit();
    });
    buttons->addWidget(quit);
    stack->addLayout(buttons);
    return page;
}

// The sheet can be closed here, or the run started again; the phase stays at failed until a new
// run changes it.
QWidget* SelfUninstallSheet::failedPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("selfUninstall.failedPage"));
    QVBoxLayout* stack = selfUninstallStack(page, 12);
    stack->addLayout(selfUninstallSymbolTitle(QStringLiteral("xmark.octagon.fill"),
                                              localizedText("Novra couldn't move itself to the Trash"),
                                              PaletteColor::danger));
    // The uninstaller's own wording of the reason, the same text that announcement() puts after
    // the title.
    auto* message = new TextLabel(uninstaller_.phase().message, {.style = TextStyle::callout, .wrap = true});
    message->setObjectName(QStringLiteral("selfUninstall.message"));
    stack->addWidget(message);
    stack->addWidget(
        new TextLabel(localizedText("Nothing was deleted permanently. The app was revealed in Finder "
                                    "— drag it to the Trash to finish, or try again."),
                      {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true}));
    // Needed here too, since Try Again can be refused for the same reason as the first click.
    addRemovalBusyNotice(stack);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    QPushButton* close = selfUninstallButton(new QPushButton(localizedText("Close")), kCloseName);
    QPushButton* again =
        selfUninstallButton(new DestructiveGradientButtonStyle(localizedText("Try Again")), kTryAgainName);
    // The same 4 pixel difference as between the buttons of the confirmation page.
    close->setMinimumHeight(again->sizeHint().height() - 4);
    connect(close, &QPushButton::clicked, this, &SelfUninstallSheet::reject);
    connect(again, &QPushButton::clicked, this, &SelfUninstallSheet::startUninstall);
    buttons->addWidget(close, 0, Qt::AlignVCenter);
    buttons->addWidget(again, 0, Qt::AlignVCenter);
    stack->addLayout(buttons);
    return page;
}

// Shared by the confirmation and finished pages. Callers need not test the command first: an empty
// one adds no line.
void SelfUninstallSheet::addRemovalCommand(QVBoxLayout* stack, const std::string& command) {
    if (command.empty()) return;
    // Copied as it stands: selectable, in a fixed-width face, never turned around by the layout direction.
    auto* line = new TextLabel(QString::fromStdString(command), {.style = TextStyle::caption, .wrap = true});
    line->setObjectName(QStringLiteral("selfUninstall.command"));
    line->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    line->setLayoutDirection(Qt::LeftToRight);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(line);
}

// Tells what the last click on a start button found, not the present state: the flag changes only
// in startUninstall(), so the notice stays until the next click even if the other removals end
// sooner.
void SelfUninstallSheet::addRemovalBusyNotice(QVBoxLayout* stack) {
    if (!removalBusy_) return;
    auto* notice = new QHBoxLayout;
    notice->setSpacing(6);
    notice->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), 14, PaletteColor::warning),
                      0, Qt::AlignTop);
    // The last sentence holds because startUninstall() returns before it calls run() when other
    // removals are busy.
    auto* text = new TextLabel(localizedText("Novra is still moving items to the Trash. Uninstall once "
                                             "that has finished. Nothing was removed."),
                               {.style = TextStyle::caption, .tint = PaletteColor::warning, .wrap = true});
    text->setObjectName(QStringLiteral("selfUninstall.removalBusy"));
    notice->addWidget(text, 1);
    stack->addLayout(notice);
}

// The width is the same for all pages and only the height follows the content. With margins of 24,
// a page gets kWidth minus 48 across, and one that needs 300 in height makes a window of 348.
void SelfUninstallSheet::fitToPage() {
    const QMargins margins = column_->contentsMargins();
    const int inner = kWidth - margins.left() - margins.right();
    content_->adjustSize();
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the real inner
    // width; the plain size hint may assume another width and cut lines off.
    const int height =
        content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
    // Fixed in both directions, so the user can't resize the sheet and each new page sets its
    // height again.
    setFixedSize(kWidth, height + margins.top() + margins.bottom());
}

// The Cancel and Close buttons both come through here.
void SelfUninstallSheet::reject() {
    // While a step runs the sheet stays: the user follows the run to its end.
    if (page_ == Page::running) return;
    ConfirmationDialog::reject();
}

// Closing the window itself arrives as an event and not through the buttons, so it needs its own
// check. A close event counts as accepted unless it is ignored, and the sheet would vanish in the
// middle of a run.
void SelfUninstallSheet::closeEvent(QCloseEvent* event) {
    if (page_ == Page::running) {
        event->ignore();
        return;
    }
    ConfirmationDialog::closeEvent(event);
}

}  // namespace novra
