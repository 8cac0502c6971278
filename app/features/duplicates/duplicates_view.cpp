/*
 * Shows one face of the duplicates screen at a time and keeps it in step with the
 * DuplicatesViewModel. faceFor() derives the face from the phase, the groups and what the last
 * move or scan left; showFace() builds it, swaps it in with a cross-fade and passes on the focus.
 * Model signals either switch the face at once through modelChanged() or queue a single refresh
 * through scheduleRefresh(), which brings the scanning and review faces up to date. Buttons call
 * the model and wait for its signals instead of changing the face themselves. The face's widgets
 * read the model, so they have to be gone before it is.
 */
#include "app/features/duplicates/duplicates_view.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/formatted_list.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/duplicates/duplicate_group_list.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/reflow_row.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/access/folder_picker.h"
#include "platform/env/user_folders.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// Below this height the reclaimable figure is drawn compact.
constexpr int kCompactFigureBelowHeight = 720;
// The review's summary row: the room the figure needs beside its controls, the page's margins around the
// row and the gap between figure and controls; and the gap between the controls on one line.
constexpr int kReviewFigureLeastWidth = 330;
// The page column's side margins of 24 and the summary row's of 4, 56 in total. Both are set in
// buildReview() and have to match this sum, or the controls reflow at the wrong width.
constexpr int kReviewSummaryMargins = 2 * 24 + 2 * 4;
constexpr int kReviewSummaryGap = 20;
// Also the spacing arrange() sets for one line, so the width it tests is the width the controls
// then take.
constexpr int kReviewControlsGap = 12;

// Puts "Select All Groups" over the Keep picker where the two do not fit on one line beside the figure but
// do one over the other: they stand beside the figure then instead of taking a line of their own under it.
class SummaryControlsArrangement : public QObject {
public:
    // The page is the parent, so this object ends with the page whose widgets it refers to.
    SummaryControlsArrangement(QWidget& page, QBoxLayout& row, QWidget& first, QWidget& second)
        : QObject(&page), page_(page), row_(row), first_(first), second_(second) {
        // The page's events are watched because its width decides the arrangement, and a
        // LayoutRequest tells of controls whose own width changed, such as a button with a new
        // title.
        page.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &page_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            arrange();
        // Never consumes the event: the page and its other filters need the same resize.
        return false;
    }

private:
    void arrange() {
        // The width left for the controls next to the figure: a page 700 wide leaves 700 - 56 -
        // 330 - 20 = 294.
        const int beside = page_.contentsRect().width() - kReviewSummaryMargins - kReviewFigureLeastWidth -
                           kReviewSummaryGap;
        const int first = first_.sizeHint().width();
        const int second = second_.sizeHint().width();
        // With 294 beside the figure, controls of 150 and 180 need 342 on one line but 180
        // stacked, so they stack. If even the wider one does not fit, they go on one line, since
        // they then stand under the figure anyway.
        const bool overEachOther =
            first + kReviewControlsGap + second > beside && std::max(first, second) <= beside;
        const auto direction = overEachOther ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // Setting the direction invalidates the layout, which posts another LayoutRequest.
        // Stopping when nothing changes keeps that from going round in a loop.
        if (row_.direction() == direction) return;
        row_.setDirection(direction);
        row_.setSpacing(overEachOther ? 6 : kReviewControlsGap);
    }

    QWidget& page_;
    QBoxLayout& row_;
    QWidget& first_;
    QWidget& second_;
};

using DuplicatesPhase = DuplicatesViewModel::Phase;

constexpr const char* kChooseFolderMessage =
    "Choose a folder to scan for duplicate files. The scan is read-only — nothing is removed without your "
    "review.";

// Shows `text` on `notice`, or hides it: a notice that appears slides in from `edge` and one that goes
// leaves by it, along the list spring.
void setNoticeMoving(InlineNotice* notice, const std::optional<QString>& text, Qt::Edge edge) {
    // isHidden() tells whether the notice itself was hidden, whatever its page does. isVisible()
    // would be false on a page not yet shown and start the slide again.
    const bool shown = !notice->isHidden();
    if (text && !shown) {
        notice->setNotice(text);
        // Hidden again after it has its text, so that bannerIn() starts from a notice that is not
        // on show yet.
        notice->hide();
        bannerIn(notice, edge);
    } else if (!text && shown) {
        // The text is cleared after the banner has started to leave, so the notice still has its
        // content when the movement begins.
        bannerOut(notice, edge);
        notice->setNotice(std::nullopt);
    } else {
        // Either the notice stays and its text is renewed, or there was none and there is none:
        // nothing slides.
        notice->setNotice(text);
    }
}

// A face centred in the screen with the usual margins.
QWidget* centred(QWidget* content, const char* name) {
    auto* holder = new QWidget;
    holder->setObjectName(QString::fromLatin1(name));
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(24, 24, 24, 24);
    margins->addWidget(content, 1);
    return holder;
}

}  // namespace

// The model is built from context_, the member, because the parameter has been moved from by then.
// The confirmation gets a function and not a finished sheet, so its counts are read when the sheet
// is made.
DuplicatesView::DuplicatesView(DuplicatesViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      model_(std::make_unique<DuplicatesViewModel>(context_.services, context_.sources)),
      faceArea_(new QWidget),
      layout_(new QVBoxLayout(faceArea_)),
      moveConfirmation_([this] { return makeMoveConfirmation(); }),
      announcer_(std::make_unique<AccessibleAnnouncer>(this)) {
    setObjectName(QStringLiteral("page.duplicates"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(faceArea_);
    // The general signal queues a refresh, while a change of phase or groups goes through
    // modelChanged(), which can replace the face before the event loop runs again.
    connect(model_.get(), &DuplicatesViewModel::changed, this, &DuplicatesView::scheduleRefresh);
    connect(model_.get(), &DuplicatesViewModel::phaseChanged, this, [this] { modelChanged(); });
    connect(model_.get(), &DuplicatesViewModel::groupsChanged, this, [this] { modelChanged(); });
    // A keep change moves the kept copy to the top of its group and a move takes the emptied groups away:
    // the rows cross-fade from what they showed to their new places.
    connect(model_.get(), &DuplicatesViewModel::reviewAboutToChange, this, [this] {
        // A scan that starts from the review replaces the whole face, so fading the rows as well
        // would be wasted.
        if (face_ == Face::review && model_->phase() != DuplicatesPhase::scanning) listChanging();
    });
    // The model holds whether the confirmation is open, and the sheet follows it. Code that opens
    // or closes it sets the model's flag.
    connect(model_.get(), &DuplicatesViewModel::showConfirmationChanged, this,
            [this](bool shown) { moveConfirmation_.setShown(shown); });
    connect(model_.get(), &DuplicatesViewModel::announcement, this,
            [this](const QString& text) { announcer_->announce(text); });
    showFace(Face::idle);
}

// Members are destroyed before QWidget deletes its children. Without this delete, the group list
// would still be there after model_, which it refers to, had gone.
DuplicatesView::~DuplicatesView() {
    // The face reads the model: it goes first.
    delete faceWidget_;
}

// The limit itself counts as tall enough: 719 gives the compact figure, 720 the full one.
// buildReview() applies the same test to a new figure.
void DuplicatesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In a short window the figure gives its room to the list, so the copies going to the Trash show.
    if (reclaimable_) reclaimable_->setCompact(height() < kCompactFigureBelowHeight);
}

// Spontaneous events come from the window system, for example when a minimised window returns. The
// history is attached when the program shows the page, which can happen more than once.
void DuplicatesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) model_->attach(context_.history);
}

// Minimising the window sends a spontaneous hide, which leaves an open confirmation alone; going
// to another page closes it.
void DuplicatesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // No confirmation outlives the screen.
    if (!event->spontaneous()) model_->setShowConfirmation(false);
}

// Default folders ------------------------------------------------------------------------------------------

std::vector<std::string> DuplicatesView::defaultRoots(const std::string& home,
                                                      const std::string& configHome) {
    // Keeps the order of kAllUserFolders and leaves out folders that are not set or do not exist.
    // The error code keeps exists() from throwing, so a folder that cannot be checked counts as
    // absent.
    std::vector<std::string> roots;
    for (UserFolder folder : kAllUserFolders) {
        const std::optional<std::string> path = userFolderPath(folder, home, configHome);
        std::error_code error;
        if (path && std::filesystem::exists(*path, error)) roots.push_back(*path);
    }
    return roots;
}

std::vector<std::string> DuplicatesView::defaultRoots() const {
    // The home lookup itself may be unset. With no home there are no default folders, and the idle
    // face then offers the folder picker alone.
    const std::optional<std::string> home = context_.home ? context_.home() : std::nullopt;
    if (!home || home->empty()) return {};
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The XDG base directory rules take absolute paths only, so a relative or empty value is
    // passed on as if the variable were not set.
    return defaultRoots(*home, config && *config == '/' ? std::string(config) : std::string());
}

// Names the folders by their last path component: "/home/user/Downloads" appears as "Downloads" in
// the list.
QString DuplicatesView::defaultRootsText(const std::vector<std::string>& roots) const {
    std::vector<std::string> names;
    for (const std::string& root : roots) names.push_back(fs::lastPathComponent(root));
    return QString::fromStdString(formattedList(names, context_.loc.effectiveLanguage()));
}

// Looks the folders up again at the click, so one created or removed since the face was built is
// taken into account.
void DuplicatesView::scanDefaultRoots() { model_->scan(defaultRoots()); }

// A dismissed picker gives no folder, and then nothing is scanned and the present face stays. The
// picker is offered the home folder as its start, or an empty path when there is no home.
void DuplicatesView::chooseFolder() {
    const std::optional<std::string> home = context_.home ? context_.home() : std::nullopt;
    const std::optional<std::string> chosen = context_.picker.chooseFolder(
        FolderPickRequest{home.value_or(std::string()), localizedText(kChooseFolderMessage).toStdString()});
    if (chosen && !chosen->empty()) model_->scan({*chosen});
}

QString DuplicatesView::summaryDetail() const {
    const AppLanguage language = context_.loc.effectiveLanguage();
    QString text =
        localizedText("Groups of identical files: %@",
                      {isolatedFigure(groupedCount(std::int64_t(model_->visibleGroups().size()), language))});
    // The part about skipped cloud files appears from one file on, so a scan without any shows
    // just the group count.
    if (model_->skippedCloudFiles() >= 1) {
        text += QStringLiteral(" · ") +
                localizedText("%@ iCloud-only files skipped",
                              {isolatedFigure(groupedCount(model_->skippedCloudFiles(), language))});
    }
    return text;
}

// Faces ----------------------------------------------------------------------------------------------------

DuplicatesView::Face DuplicatesView::faceFor() const {
    switch (model_->phase()) {
        case DuplicatesPhase::idle:
            return Face::idle;
        case DuplicatesPhase::scanning:
            return Face::scanning;
        case DuplicatesPhase::review:
        case DuplicatesPhase::executing:
        case DuplicatesPhase::done:
            // Groups that are left win in these three phases: after a move that took some of them,
            // the phase is done but the review stays, with its notices about the move.
            if (!model_->groups().empty()) return Face::review;
            // A move that took every copy says what it did.
            if (model_->phase() == DuplicatesPhase::done && model_->movedByLastMove() > 0)
                return Face::cleaned;
            // Nothing found where nothing could be read or scanned is no finding.
            return model_->leftOutText().isEmpty() ? Face::noDuplicates : Face::unreadable;
    }
    return Face::idle;
}

// The face is replaced at once but its contents are refreshed later, so several signals in a row
// cost one refresh.
void DuplicatesView::modelChanged() {
    const Face wanted = faceFor();
    if (wanted != face_ || !faceWidget_) showFace(wanted);
    scheduleRefresh();
}

// Fades the list alone; the figure and the bar show their own changes. Between two faces there may
// be no list, and then there is nothing to fade.
void DuplicatesView::listChanging() {
    if (!groupList_) return;
    // Taken now, before the rows change; the list draws them changed when the change is made.
    crossFade(
        groupList_->listView(), [] {}, Spring::listChange());
}

// Gathers the signals of one turn of the event loop into a single refresh. A scan that reports
// progress many times in that turn redraws the texts once.
void DuplicatesView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // Having this view as the timer's context drops the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a signal that arrives during the refresh queues another one
        // and is not lost.
        refreshQueued_ = false;
        // The face is worked out again because the phase may have moved on since the refresh was
        // queued, and a changed signal alone does not switch it.
        if (faceFor() != face_) showFace(faceFor());
        if (face_ == Face::scanning) refreshScanning();
        if (face_ == Face::review) refreshReview();
    });
}

void DuplicatesView::showFace(Face face) {
    // The keyboard stays on the screen: a face that held the focus (also while a dialog over the window
    // has it) hands it to the next face's main control, the list of a review.
    const bool handOver = faceWidget_ && holdsFocus(faceWidget_);
    QWidget* next = nullptr;
    // These point into the old face. They are cleared before the new one is built, since the
    // builders set the ones they need, and the refresh functions take null to mean that their face
    // is not there.
    scanCard_ = nullptr;
    bar_ = nullptr;
    groupList_ = nullptr;
    unreadableNotice_ = nullptr;
    switch (face) {
        case Face::idle:
            next = buildIdle();
            break;
        case Face::scanning:
            next = buildScanning();
            break;
        case Face::review:
            next = buildReview();
            break;
        case Face::noDuplicates:
            next = buildNoDuplicates();
            break;
        case Face::unreadable:
            next = buildUnreadable();
            break;
        case Face::cleaned:
            next = buildCleaned();
            break;
    }
    // The new face is complete before the fade begins; the function passed in makes the actual
    // swap, so the fade runs from the old picture to the new one.
    crossFade(faceArea_, [&] {
        if (faceWidget_) {
            layout_->removeWidget(faceWidget_);
            faceWidget_->hide();
            // Deleted later, not now: the swap can be the result of a click on a button in this
            // very face, which is still handling its signal.
            faceWidget_->deleteLater();
        }
        face_ = face;
        faceWidget_ = next;
        layout_->addWidget(next, 1);
        next->show();
    });
    // Filled in right away, so the new face does not wait with empty figures for the queued
    // refresh.
    if (face == Face::scanning) refreshScanning();
    if (face == Face::review) refreshReview();
    // Also gives the focus to the new face when the window has no focus widget, so the keyboard
    // has a place to start. A focus elsewhere in the window, such as in a sidebar, is left alone.
    if (handOver || (isVisible() && !window()->focusWidget())) focusMainControl(next);
}

// The message names the folders that exist now. With none, it asks for a folder, which matches the
// single button addScanActions() gives in that case.
QWidget* DuplicatesView::buildIdle() {
    const std::vector<std::string> roots = defaultRoots();
    const QString message =
        roots.empty()
            ? localizedText(
                  "Choose a folder. Novra finds files with identical content; you pick which copy stays "
                  "and the others go to the Trash.")
            : localizedText(
                  "Novra will look in %@. Only files with identical content are grouped; you pick which "
                  "copy stays.",
                  {defaultRootsText(roots).toStdString()});
    auto* hero = new HeroState(QStringLiteral("doc.on.doc"), PaletteColor::accent, true,
                               localizedText("Duplicate Files"), message);
    hero->setObjectName(QStringLiteral("duplicates.idle"));
    addScanActions(hero);
    return centred(hero, "duplicates.idlePage");
}

// Shared by the idle and cleaned faces. The picker button has the same object name in both forms,
// so a lookup by that name works whether it is the main button or the quieter second one.
void DuplicatesView::addScanActions(HeroState* hero) {
    if (defaultRoots().empty()) {
        auto* choose = new GradientButtonStyle(localizedText(BuiltInStringKey::actionChooseFolder));
        choose->setObjectName(QStringLiteral("duplicates.chooseFolder"));
        connect(choose, &QPushButton::clicked, this, &DuplicatesView::chooseFolder);
        hero->addAction(choose);
        return;
    }
    auto* scan = new GradientButtonStyle(localizedText("Find Duplicates"));
    scan->setObjectName(QStringLiteral("duplicates.scanButton"));
    connect(scan, &QPushButton::clicked, this, &DuplicatesView::scanDefaultRoots);
    hero->addAction(scan);
    auto* other = new QPushButton(localizedText("Choose another folder…"));
    other->setObjectName(QStringLiteral("duplicates.chooseFolder"));
    makePlainButton(other, QStringLiteral("4px 8px"));
    other->setFont(textStyleFont(TextStyle::caption));
    // Copied from the button after its plain style is set, so the text colour is the one thing
    // that differs.
    QPalette palette = other->palette();
    palette.setColor(QPalette::ButtonText, Palette::secondaryText(this));
    other->setPalette(palette);
    connect(other, &QPushButton::clicked, this, &DuplicatesView::chooseFolder);
    hero->addAction(other);
}

// Keeps the card in scanCard_ for refreshScanning(), but returns the page around it, which is what
// showFace() places and later removes.
QWidget* DuplicatesView::buildScanning() {
    scanCard_ = new ScanningCard;
    scanCard_->setObjectName(QStringLiteral("duplicates.scanCard"));
    scanCard_->spinner()->setObjectName(QStringLiteral("duplicates.scanSpinner"));
    scanCard_->progressBar()->setObjectName(QStringLiteral("duplicates.scanProgress"));
    scanCard_->textLabel()->setObjectName(QStringLiteral("duplicates.scanStatus"));
    // The button goes straight to the model, and the face changes once the model's phase does.
    connect(scanCard_->addStopButton(localizedText(BuiltInStringKey::actionStop),
                                     QStringLiteral("duplicates.stop")),
            &QPushButton::clicked, model_.get(), &DuplicatesViewModel::cancelScan);
    scanCard_->setMinimumWidth(360);
    scanCard_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QWidget* page = scanCard_->centredPage();
    page->setObjectName(QStringLiteral("duplicates.scanningPage"));
    return page;
}

void DuplicatesView::refreshScanning() {
    if (!scanCard_) return;
    const DuplicateScanProgress progress = model_->progress();
    // No fraction is given while files are still being collected, as their total is not known yet;
    // the count in the text shows the progress then. The fraction comes with the comparing stage.
    scanCard_->setProgress(progress.comparing ? std::optional(progress.fraction) : std::nullopt);
    if (progress.comparing) {
        scanCard_->setText(localizedText("Comparing file contents…"));
    } else {
        scanCard_->setText(localizedText(
            "%lld files found so far",
            {isolatedFigure(groupedCount(progress.filesFound, context_.loc.effectiveLanguage()))}));
    }
}

QWidget* DuplicatesView::buildReview() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("duplicates.review"));
    auto* column = new QVBoxLayout(page);
    // Margins and gaps that leave the list room in the smallest window (900×600).
    column->setContentsMargins(24, 14, 24, 14);
    column->setSpacing(8);

    // The summary row; its controls go under the figure in a narrow window. Both start as narrow as they
    // can be, so the page never asks for more width than the window has before they first reflow.
    auto* summary = new QBoxLayout(QBoxLayout::TopToBottom);
    summary->setContentsMargins(4, 0, 4, 0);
    summary->setSpacing(8);
    reclaimable_ = new ByteHeroMetric(0, localizedText("Reclaimable by removing copies"), QString());
    reclaimable_->setCompact(height() < kCompactFigureBelowHeight);
    reclaimable_->setObjectName(QStringLiteral("duplicates.reclaimable"));
    summary->addWidget(reclaimable_, 1, Qt::AlignBottom);
    // The controls: "Select All Groups" and the Keep picker on one line, or one over the other beside
    // the figure where one line would not fit beside it (the list keeps the height of a row).
    auto* controls = new QWidget;
    auto* controlRow = new QBoxLayout(QBoxLayout::TopToBottom, controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(6);
    // borderedButton() gets the title of the moment; refreshReview() sets it again when the
    // inclusion of the groups changes.
    allGroups_ = borderedButton(allGroupsTitle(), QStringLiteral("duplicates.selectAllGroups"));
    connect(allGroups_, &QPushButton::clicked, model_.get(), &DuplicatesViewModel::toggleAllGroups);
    controlRow->addWidget(allGroups_, 0, Qt::AlignTrailing);
    auto* keep = new QWidget;
    auto* keepRow = new QHBoxLayout(keep);
    keepRow->setContentsMargins(0, 0, 0, 0);
    keepRow->setSpacing(8);
    auto* keepLabel = new TextLabel(localizedText("Keep"), {.style = TextStyle::body});
    keepRow->addWidget(keepLabel);
    defaultStrategy_ = new QComboBox;
    defaultStrategy_->setObjectName(QStringLiteral("duplicates.defaultStrategy"));
    defaultStrategy_->setToolTip(localizedText("Which copy stays in every group you haven’t changed"));
    defaultStrategy_->setAccessibleName(localizedText("Keep"));
    // Added in the order of kAllDuplicateKeepStrategies, because the handler below uses the chosen
    // position as an index into that array.
    for (DuplicateKeepStrategy strategy : kAllDuplicateKeepStrategies)
        defaultStrategy_->addItem(localizedText(title(strategy)), int(strategy));
    // The box is as wide as its longest entry, so the width the arrangement measures does not
    // change with the choice.
    defaultStrategy_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    keepLabel->setBuddy(defaultStrategy_);
    // activated fires for a choice by the user and not for setCurrentIndex(), so refreshReview()
    // can set the box from the model without writing the value back.
    connect(defaultStrategy_, &QComboBox::activated, this, [this](int position) {
        model_->setDefaultStrategy(kAllDuplicateKeepStrategies[std::size_t(position)]);
    });
    keepRow->addWidget(defaultStrategy_);
    controlRow->addWidget(keep, 0, Qt::AlignTrailing);
    summary->addWidget(controls, 0, Qt::AlignBottom | Qt::AlignTrailing);
    column->addLayout(summary);
    new ReflowRow(*page, *summary, *reclaimable_, *controls,
                  {.leadingLeastWidth = kReviewFigureLeastWidth,
                   .margins = kReviewSummaryMargins,
                   .gap = kReviewSummaryGap,
                   .besideAlignment = Qt::AlignBottom | Qt::AlignTrailing,
                   .stackedAlignment = Qt::AlignLeading});
    // Installed after the row's reflow, so it runs first: the row then measures the controls as arranged.
    new SummaryControlsArrangement(*page, *controlRow, *allGroups_, *keep);

    // Takes the height that is left, by its stretch of 1 in the column. The notice is above it,
    // which is why that one slides in from the top edge.
    groupList_ = new DuplicateGroupList(*model_, context_.revealer);
    unreadableNotice_ = new InlineNotice(NoticeLook::warning());
    unreadableNotice_->setObjectName(QStringLiteral("duplicates.unreadableNotice"));
    column->addWidget(unreadableNotice_);
    column->addWidget(groupList_, 1);
    // The list is where the work is: the focus goes to it when the review opens and after a move.
    setMainControl(page, groupList_->listView());

    // The bottom bar; its texts wrap, so 200 of them and a gap of 8 will do beside the buttons.
    bar_ = new ReviewBar(
        {.identifier = QStringLiteral("duplicates"),
         .textsLeastWidth = 200 + 8,
         .trashNote = {.symbolSize = QFontMetrics(textStyleFont(TextStyle::caption2)).ascent()}});
    bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The trash icon is tinted with the colour meant for drawing on the gradient, as the button is
    // filled with one.
    bar_->moveButton()->setIcon(tintedSymbolIcon(QStringLiteral("trash"), Palette::onGradient()));
    movedLine_ = bar_->addNotice(QStringLiteral("duplicates.moved"), PaletteColor::success);
    changedLine_ = bar_->addNotice(QStringLiteral("duplicates.changedSinceScan"), PaletteColor::warning);
    notMovedLine_ = bar_->addNotice(QStringLiteral("duplicates.notMoved"), PaletteColor::warning);
    otherFolder_ = borderedButton(localizedText("Other Folder…"), QStringLiteral("duplicates.otherFolder"),
                                  QStringLiteral("folder"));
    connect(otherFolder_, &QPushButton::clicked, this, &DuplicatesView::chooseFolder);
    bar_->addAction(otherFolder_);
    // Asks for the confirmation and moves nothing: the move starts from the sheet's own button.
    connect(bar_->moveButton(), &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    column->addWidget(bar_);
    // Tab goes as the bar is drawn: "Other Folder…", then the move button.
    QWidget::setTabOrder(otherFolder_, bar_->moveButton());
    // Notices start hidden: one the review needs comes in as a banner.
    for (InlineNotice* notice : {unreadableNotice_, movedLine_, changedLine_, notMovedLine_})
        notice->setNotice(std::nullopt);
    return page;
}

// Offers the opposite of the present state. With some groups in and some out it says "Select All
// Groups".
QString DuplicatesView::allGroupsTitle() const {
    return model_->allGroupsIncluded() ? localizedText("Deselect All Groups")
                                       : localizedText("Select All Groups");
}

// Copies the model's state into the review's widgets, both after the face is built and at each
// queued refresh, so it must be fine to run again with nothing changed.
void DuplicatesView::refreshReview() {
    if (!groupList_) return;
    const AppLanguage language = context_.loc.effectiveLanguage();
    const bool executing = model_->phase() == DuplicatesPhase::executing;
    reclaimable_->setBytes(static_cast<std::int64_t>(model_->reclaimableBytes()));
    reclaimable_->setDetail(summaryDetail());
    allGroups_->setText(allGroupsTitle());
    // Uses the strategy's enum value as the position in the box, so the values have to run from 0
    // in the order of kAllDuplicateKeepStrategies. A new strategy has to keep to that.
    const int current = int(model_->defaultStrategy());
    if (defaultStrategy_->currentIndex() != current) defaultStrategy_->setCurrentIndex(current);
    groupList_->refresh();
    const QString leftOut = model_->leftOutText();
    setNoticeMoving(unreadableNotice_, leftOut.isEmpty() ? std::nullopt : std::optional<QString>(leftOut),
                    Qt::TopEdge);
    setNoticeMoving(movedLine_, model_->movedText(), Qt::BottomEdge);

    // Gives no text for a count of 0, which makes setNoticeMoving() hide the line.
    const auto countedLine = [language](const char* text, std::int64_t count) {
        return count >= 1
                   ? std::optional(localizedText(text, {isolatedFigure(groupedCount(count, language))}))
                   : std::nullopt;
    };
    setNoticeMoving(changedLine_, countedLine(DuplicatesViewModel::kChangedText, model_->changedSinceScan()),
                    Qt::BottomEdge);
    setNoticeMoving(notMovedLine_,
                    countedLine(DuplicatesViewModel::kNotMovedText, model_->notMovedByRemover()),
                    Qt::BottomEdge);
    bar_->notice()->setNotice(model_->errorMessage());
    // The progress line stands in the bar while the move runs; an empty optional at other times
    // takes it away.
    bar_->showMoving(executing ? std::optional(runProgressLine(model_->moveProgress())) : std::nullopt);
    // A new scan waits for the move in hand to end.
    otherFolder_->setEnabled(!executing);
    const std::int64_t count = model_->plannedCopyCount();
    const std::int64_t bytes = model_->plannedBytes();
    // The bytes go in as the number to count up or down, and the function turns each value on the
    // way into text, rounded to whole bytes. The number of items is the final one from the start.
    // The button needs a copy to move and no move under way.
    bar_->countSelection(
        static_cast<double>(bytes),
        [count, language](double shown) {
            return QString::fromStdString(itemsAndBytesLine(count, std::llround(shown), language));
        },
        QString::fromStdString(moveToTrashTitle(count, bytes, false, language)), count > 0 && !executing);
}

// Like the unreadable and cleaned faces, it is written once when built; the queued refresh fills
// the scanning and review faces only.
QWidget* DuplicatesView::buildNoDuplicates() {
    auto* hero = new HeroState(QStringLiteral("checkmark.seal"), PaletteColor::success, false,
                               localizedText("No duplicates found"),
                               localizedText("No files with identical content in the scanned folders."));
    hero->setObjectName(QStringLiteral("duplicates.noDuplicates"));
    auto* choose = borderedButton(localizedText(BuiltInStringKey::actionChooseFolder),
                                  QStringLiteral("duplicates.chooseFolder"));
    connect(choose, &QPushButton::clicked, this, &DuplicatesView::chooseFolder);
    hero->addAction(choose);
    return centred(hero, "duplicates.noDuplicatesPage");
}

QWidget* DuplicatesView::buildUnreadable() {
    // faceFor() picks this face when leftOutText() has something to say, so the message under the
    // title is not empty.
    auto* hero =
        new HeroState(QStringLiteral("exclamationmark.triangle"), PaletteColor::warning, false,
                      localizedText(DuplicatesViewModel::kNothingComparedTitle), model_->leftOutText());
    hero->setObjectName(QStringLiteral("duplicates.unreadable"));
    auto* choose = borderedButton(localizedText(BuiltInStringKey::actionChooseFolder),
                                  QStringLiteral("duplicates.chooseFolder"));
    connect(choose, &QPushButton::clicked, this, &DuplicatesView::chooseFolder);
    hero->addAction(choose);
    return centred(hero, "duplicates.unreadablePage");
}

QWidget* DuplicatesView::buildCleaned() {
    auto* hero = new HeroState(QStringLiteral("checkmark.seal"), PaletteColor::success, false,
                               localizedText(DuplicatesViewModel::kCleanupComplete),
                               model_->movedText().value_or(QString()));
    hero->setObjectName(QStringLiteral("duplicates.cleaned"));
    // What the scan left out still stands: the folders it names were not looked at.
    const QString leftOut = model_->leftOutText();
    if (!leftOut.isEmpty()) {
        // A local notice, not unreadableNotice_: that member belongs to the review, whose refresh
        // would otherwise drive it. It shares the object name, so it is found the same way on both
        // faces.
        auto* notice = new InlineNotice(NoticeLook::warning());
        notice->setObjectName(QStringLiteral("duplicates.unreadableNotice"));
        notice->setNotice(leftOut);
        hero->addAction(notice);
    }
    addScanActions(hero);
    return centred(hero, "duplicates.cleanedPage");
}

DestructiveConfirmationSheet* DuplicatesView::makeMoveConfirmation() {
    const AppLanguage language = context_.loc.effectiveLanguage();
    // The counts are those at the time the sheet is made and are not renewed while it is open.
    const std::int64_t count = model_->plannedCopyCount();
    auto* sheet = new DestructiveConfirmationSheet(
        localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)}),
        localizedText(
            "One copy of each group stays where it is. Every copy is checked again before it moves."),
        QString::fromStdString(moveToTrashTitle(count, model_->plannedBytes(), false, language)),
        QStringLiteral("duplicates.confirmMove"), [this] { model_->executeMove(); },
        [this] { model_->setShowConfirmation(false); }, this);
    sheet->setObjectName(QStringLiteral("duplicates.moveConfirmation"));
    sheet->setWindowTitle(localizedText("Move to Trash"));
    return sheet;
}

}  // namespace novra
