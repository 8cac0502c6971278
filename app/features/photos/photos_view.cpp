/*
 * Turns the phase of the photo model into one page at a time and keeps that page in step with the
 * model. A change signal queues a refresh for the next event-loop turn; the refresh picks the
 * wanted page, builds it if it differs from the current one, then writes the model's figures into
 * its widgets. The review's tabs and buttons act on the model, and the screen follows when the
 * model reports the change. Deletion takes two steps: the delete button asks for a confirmation
 * sheet, and the sheet's confirm button starts the work. The widget pointers belong to the current
 * page and are null where it lacks that part, so updates must follow the rebuild that sets them.
 */
#include "app/features/photos/photos_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/access/widget_data/widget_fact_builders.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/photos/model/photo_selection.h"
#include "app/features/photos/photo_group_list.h"
#include "app/features/photos/photo_thumbnail_cache.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/reflow_row.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/tab_bar_accessibility.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/access/settings_opener.h"

namespace novra {

namespace {

using PhotosPhase = PhotosViewModel::Phase;

// Both the lookup text and the pattern: makeHero fills %lld with the analysed count, for the two
// empty pages that say how much was looked at.
constexpr const char* kPhotosAnalyzedOnThisMac = "%lld photos analyzed on this Mac.";

// Gives the tab's bare title; updateReview appends the photo count. The switch has no default, so
// a new kind needs a case here and in kindDescription, or it falls through to an empty string.
QString kindTitle(PhotoGroupKind kind) {
    switch (kind) {
        case PhotoGroupKind::duplicates:
            return localizedText("Duplicates");
        case PhotoGroupKind::similar:
            return localizedText("Similar");
        case PhotoGroupKind::blurry:
            return localizedText("Blurry");
    }
    return {};
}

// Tells the user what is preselected for the kind on show. The texts promise a selection that the
// model makes, so a change to its preselection must be matched here.
QString kindDescription(PhotoGroupKind kind) {
    switch (kind) {
        case PhotoGroupKind::duplicates:
            return localizedText(
                "The same picture more than once. Extra copies are preselected; the best one is kept.");
        case PhotoGroupKind::similar:
            return localizedText(
                "Burst shots and near-identical photos. Nothing is preselected — pick the ones you don't "
                "need.");
        case PhotoGroupKind::blurry:
            return localizedText(
                "Photos that look out of focus. Nothing is preselected — review them first.");
    }
    return {};
}

// Equal stretches on all four sides keep the content at its own size in the middle. The holder has
// no parent yet; it gets one when rebuildPage adds it to the page area's layout.
QWidget* centred(QWidget* content) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return holder;
}

}  // namespace

// The order of the steps matters: the thumbnail cache takes its root from the model, so the model
// comes first, and the signals are connected before the first page is built. That build at the end
// means pageWidget_ is set before the screen is shown.
PhotosView::PhotosView(PhotosViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      announcer_(std::make_unique<AccessibleAnnouncer>(this)),
      confirmation_([this] { return makeConfirmation(); }) {
    setObjectName(QStringLiteral("photos.screen"));
    PhotosSources sources = context_.sources;
    // A caller's own askAccess, such as a test's that simply returns true, wins over the sheet.
    // The default one reads model_, which is still null while the model's constructor runs, so it
    // may be called only after that.
    if (!sources.askAccess) sources.askAccess = [this] { return askAccess(); };
    model_ = std::make_unique<PhotosViewModel>(context_.services, std::move(sources));
    thumbnails_ = std::make_unique<PhotoThumbnailCache>(context_.services.preferences, model_->libraryRoot());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pageArea_ = new QWidget;
    (new QVBoxLayout(pageArea_))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageArea_);

    connect(model_.get(), &PhotosViewModel::changed, this, &PhotosView::scheduleRefresh);
    // The sheet follows the model's flag and is not opened directly by a button, so whatever sets
    // the flag shows or hides it the same way.
    connect(model_.get(), &PhotosViewModel::showConfirmationChanged, this,
            [this](bool shown) { confirmation_.setShown(shown); });
    connect(model_.get(), &PhotosViewModel::announcement, this,
            [this](const QString& text) { announcer_->announce(text); });
    rebuildPage(pageFor());
}

// Defined here because the header only forward-declares the thumbnail cache and the announcer, and
// their unique_ptrs need the complete types to delete them.
PhotosView::~PhotosView() = default;

// Runs on each show, so the model's prepare must bear repeated calls. The refresh is immediate,
// not queued, so that the page matches the model as the screen appears.
void PhotosView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->prepare(context_.history);
    refreshNow();
}

// Runs the sheet in a nested event loop and returns the answer to the model's waiting call. Timers
// and queued refreshes go on running meanwhile, so the page can be refreshed before this returns.
// Closing the sheet in any way other than Continue leaves the answer false.
bool PhotosView::askAccess() {
    bool allowed = false;
    std::unique_ptr<DestructiveConfirmationSheet> sheet;
    // The pointer is declared before it is filled because both handlers close the sheet through
    // it. They capture locals by reference, which holds because exec() does not return until the
    // sheet is closed.
    sheet = std::make_unique<DestructiveConfirmationSheet>(
        localizedText("Allow access to your photos?"),
        localizedFilled(
            "Novra reads the pictures in %@ to find duplicates and blurry shots, and moves the ones "
            "you choose to the Trash.",
            model_->libraryFolderText()),
        localizedText("Continue"), QStringLiteral("photos.allowAccess"),
        [&] {
            allowed = true;
            sheet->done(QDialog::Accepted);
        },
        [&] { sheet->done(QDialog::Rejected); }, this);
    sheet->exec();
    return allowed;
}

// Folds a burst of change signals into one refresh: five signals in one turn start one zero-length
// timer, and the other four return at the flag.
void PhotosView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct refreshNow() between the queuing and the timer has cleared the flag and done
        // the work already, so the timer then does nothing.
        if (refreshQueued_) refreshNow();
    });
}

// The steps run in a fixed order: pick the page, note the focus, rebuild, update, then place the
// focus. The focus must be read before the rebuild, which hides the old page.
void PhotosView::refreshNow() {
    // Cleared first, so a change signalled during this refresh can queue another one and is not
    // lost.
    refreshQueued_ = false;
    const Page wanted = pageFor();
    // The keyboard stays on the screen: a page that held the focus (also while a dialog over the window
    // has it) hands it to its successor's main control.
    const bool pageHadFocus = pageWidget_ && holdsFocus(pageWidget_);
    // Review and deleting share a page while there are groups, so starting a deletion updates the
    // widgets in place and does not build new ones. The null test covers a first call with no page
    // yet.
    const bool rebuilt = wanted != page_ || !pageWidget_;
    if (rebuilt) rebuildPage(wanted);
    if (page_ == Page::progress) updateProgress();
    if (page_ == Page::review) updateReview();
    updateMoved();
    // Placing the focus comes after the updates because mainControl looks at what they set:
    // whether the list is hidden and the delete button enabled. Apart from a page that had the
    // focus, a new page takes it only when the screen is visible and nothing in the window holds
    // it, so typing elsewhere is not interrupted.
    if (rebuilt && (pageHadFocus || (isVisible() && !window()->focusWidget())))
        if (QWidget* control = mainControl()) control->setFocus(Qt::OtherFocusReason);
}

// Tests isHidden() and not isVisible(), because the list counts as usable even while the whole
// screen is off display; isVisible() would be false then. With an empty filter the focus goes to
// Delete if it is enabled, else to Analyze Again.
QWidget* PhotosView::mainControl() const {
    if (page_ == Page::review) {
        if (groupList_ && !groupList_->isHidden()) return groupList_;
        return delete_ && delete_->isEnabled() ? static_cast<QWidget*>(delete_) : analyzeAgain_;
    }
    // The page's first button: "Analyze Photos", "Stop" or the empty state's first action.
    return pageWidget_ ? pageWidget_->findChild<QAbstractButton*>() : nullptr;
}

PhotosView::Page PhotosView::pageFor() const {
    switch (model_->phase()) {
        case PhotosPhase::idle:
            return Page::intro;
        case PhotosPhase::denied:
            return Page::denied;
        case PhotosPhase::analyzing:
            return Page::progress;
        case PhotosPhase::review:
        case PhotosPhase::deleting:
            // Both phases are settled by the results below, so a deletion that empties the groups
            // leads to an empty page without a phase of its own.
            break;
    }
    // Groups come before the access check: limited access with groups still gives the review,
    // which carries its own note. Without groups, limited access and 0 photos analysed gives
    // noneShared, limited access and 12 analysed gives nothingShared, and any other access gives
    // nothingFound, even with 0 analysed.
    if (!model_->groups().empty()) return Page::review;
    if (model_->libraryAccess() == PhotoLibraryAccess::Status::limited)
        return model_->analyzedCount() == 0 ? Page::noneShared : Page::nothingShared;
    return Page::nothingFound;
}

// Swaps the page inside the cross-fade. refreshNow uses the new pointers as soon as this returns,
// so the swap has to be finished by then and not put off to the end of the animation.
void PhotosView::rebuildPage(Page page) {
    crossFade(pageArea_, [&] {
        if (pageWidget_) {
            // Destruction waits for the event loop, so code still running in a widget of the old
            // page does not lose it mid-call. Until then the old page stays in the layout, and
            // hiding it keeps it from taking space beside the new one.
            pageWidget_->hide();
            pageWidget_->deleteLater();
        }
        // All of these point into the page just given up. They are cleared before the new page is
        // made, which sets only its own parts; a part added to a page needs its line here, or it
        // would dangle after the next change.
        progressCard_ = nullptr;
        filter_ = nullptr;
        selectAll_ = selectVisible_ = analyzeAgain_ = delete_ = nullptr;
        description_ = emptyFilter_ = summary_ = nullptr;
        error_ = notice_ = moved_ = nullptr;
        groupList_ = nullptr;
        deletingSpinner_ = nullptr;
        page_ = page;
        switch (page) {
            case Page::progress:
                pageWidget_ = makeProgress();
                break;
            case Page::review:
                pageWidget_ = makeReview();
                break;
            // The five pages without a list or a progress bar: the introduction, the access notice
            // and the three empty states.
            default:
                pageWidget_ = makeHero(page);
                break;
        }
        pageArea_->layout()->addWidget(pageWidget_);
        pageWidget_->show();
    });
}

QWidget* PhotosView::makeHero(Page page) {
    // The shared buttons are made by lambdas so that a page creates just the ones it adds; made up
    // front, the unused ones would be left without a parent to delete them.
    const auto analyzeButton = [this] {
        QPushButton* button =
            borderedButton(localizedText("Analyze Again"), QStringLiteral("photos.analyzeAgain"));
        connect(button, &QPushButton::clicked, model_.get(), &PhotosViewModel::analyze);
        return button;
    };
    const auto privacyButton = [this] {
        QPushButton* button = borderedButton(localizedText("Open Privacy Settings"),
                                             QStringLiteral("photos.openPrivacySettings"));
        connect(button, &QPushButton::clicked, this, &PhotosView::openPrivacySettings);
        return button;
    };
    const QString analyzed =
        localizedText(kPhotosAnalyzedOnThisMac, {static_cast<long long>(model_->analyzedCount())});
    HeroState* hero = nullptr;
    switch (page) {
        case Page::intro: {
            hero = new HeroState(
                QStringLiteral("photo.on.rectangle.angled"), PaletteColor::accent, true,
                localizedText("Duplicate and Blurry Photos"),
                localizedFilled("Novra looks at the pictures in %@ on this computer to find duplicates, "
                                "near-duplicates, and blurry shots. Analysis happens entirely on your "
                                "computer — nothing is uploaded. You review everything before anything is "
                                "deleted.",
                                model_->libraryFolderText()));
            auto* analyze = new GradientButtonStyle(localizedText("Analyze Photos"));
            analyze->setObjectName(QStringLiteral("photos.analyzeButton"));
            connect(analyze, &QPushButton::clicked, model_.get(), &PhotosViewModel::analyze);
            hero->addAction(analyze);
            break;
        }
        case Page::denied:
            hero = new HeroState(
                QStringLiteral("lock.shield"), PaletteColor::accent, false,
                localizedText("No Access to Photos"),
                localizedFilled("Novra may not read %@. To find duplicates and blurry photos, open the "
                                "privacy settings and allow access when Novra asks again. Nothing else in "
                                "Novra needs this permission.",
                                model_->libraryFolderText()));
            hero->addAction(privacyButton());
            break;
        case Page::noneShared:
            hero = new HeroState(
                QStringLiteral("lock.shield"), PaletteColor::warning, false,
                localizedText("No photos were shared"),
                localizedText("Photos access is limited and no photos were shared with Novra. This "
                              "is not an empty library."));
            hero->addAction(privacyButton());
            hero->addAction(analyzeButton());
            break;
        case Page::nothingShared:
            hero = new HeroState(
                QStringLiteral("lock.shield"), PaletteColor::warning, false,
                localizedText("Nothing in the shared photos"),
                localizedText("No duplicates or blurry photos among the photos macOS shared. Access "
                              "is limited, so this is not the whole library.") +
                    QLatin1Char(' ') + analyzed);
            hero->addAction(analyzeButton());
            break;
        // Stands for nothingFound: rebuildPage sends progress and review to their own makers, and
        // the other values have cases above.
        default:
            hero = new HeroState(QStringLiteral("checkmark.seal"), PaletteColor::success, false,
                                 localizedText("No duplicate or blurry photos found"), analyzed);
            hero->addAction(analyzeButton());
            break;
    }
    hero->setObjectName(QStringLiteral("photos.hero"));
    // A deletion that took the last photos of every group says what it did here.
    if (page != Page::intro && page != Page::denied) {
        moved_ = new InlineNotice({.text = {.style = TextStyle::callout,
                                            .tint = PaletteColor::success,
                                            .wrap = true,
                                            .alignment = Qt::AlignHCenter}});
        moved_->setObjectName(QStringLiteral("photos.moved"));
        // Starts without a notice; refreshNow calls updateMoved after the rebuild, which puts in
        // the model's text. Index 0 places the line above the buttons.
        moved_->setNotice(std::nullopt);
        hero->actionsLayout()->insertWidget(0, moved_);
    }
    return hero;
}

// Builds the card without figures, which updateProgress fills in during the same refresh. Stop
// goes to the model's cancel, and the page changes only when the model's phase does.
QWidget* PhotosView::makeProgress() {
    progressCard_ = new ScanningCard;
    progressCard_->setObjectName(QStringLiteral("photos.progress"));
    progressCard_->setMinimumWidth(320);
    progressCard_->contentLayout()->setAlignment(Qt::AlignHCenter);
    progressCard_->progressBar()->setFixedWidth(260);
    progressCard_->textLabel()->setObjectName(QStringLiteral("photos.progressText"));
    connect(progressCard_->addStopButton(localizedText(BuiltInStringKey::actionStop),
                                         QStringLiteral("photos.stop")),
            &QPushButton::clicked, model_.get(), &PhotosViewModel::cancel);
    return centred(progressCard_);
}

void PhotosView::updateProgress() {
    const std::optional<PhotoAnalysisProgress>& progress = model_->progress();
    // A total of 0 counts as unknown, which also keeps the division below from dividing by zero.
    // With 30 of 120 done the bar gets 0.25; with no count yet it gets no value and the text names
    // the folder being read.
    const bool counted = progress && progress->total >= 1;
    progressCard_->setProgress(
        counted ? std::optional(static_cast<double>(progress->done) / static_cast<double>(progress->total))
                : std::nullopt);
    if (counted) {
        progressCard_->setText(localizedText("Analyzed %lld of %lld photos",
                                             {groupedCount(progress->done, interfaceLanguage()),
                                              groupedCount(progress->total, interfaceLanguage())}));
    } else {
        progressCard_->setText(localizedFilled("Reading %@…", model_->libraryFolderText()));
    }
}

// Lays out the review with most labels and button titles empty; updateReview fills them on each
// refresh. What is set here and not there, such as the note on limited access, stays as it was
// when the page was built.
QWidget* PhotosView::makeReview() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("photos.review"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    filter_ = new QTabBar;
    filter_->setObjectName(QStringLiteral("photos.filter"));
    filter_->setDrawBase(false);
    filter_->setExpanding(false);
    // While the keyboard is in the tiles, the current tab is selected but not focused.
    readTabsFocusedOnlyWithTheBar(filter_);
    filter_->setAccessibleName(localizedText("Show"));
    for (PhotoGroupKind kind : kAllPhotoGroupKinds) filter_->addTab(kindTitle(kind));
    // Connected after the tabs are added: the first addTab makes that tab current and emits
    // currentChanged, which would reset the model's filter to the first kind. The range check also
    // drops the -1 that a tab bar sends when no tab is current.
    connect(filter_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kAllPhotoGroupKinds.size()))
            model_->setFilter(kAllPhotoGroupKinds[static_cast<std::size_t>(index)]);
    });
    toolbar->addWidget(filter_);
    selectAll_ = new QPushButton;
    selectAll_->setObjectName(QStringLiteral("photos.selectAll"));
    selectAll_->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    makePlainButton(selectAll_, QStringLiteral("4px 8px 4px 8px"));
    // Ctrl+A anywhere in the review presses it (nothing happens while it is disabled).
    auto* selectAllShortcut =
        new QShortcut(QKeySequence::SelectAll, page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(selectAllShortcut, &QShortcut::activated, selectAll_, &QAbstractButton::click);
    // Asks the model for the current state at the click and sets the opposite, so the action
    // agrees with the Select all or Deselect all title that updateReview derives from the same
    // call.
    connect(selectAll_, &QPushButton::clicked, this,
            [this] { model_->setAllVisibleSelected(!model_->allVisibleSelected()); });
    toolbar->addWidget(selectAll_);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    auto* visibleRow = new QHBoxLayout;
    visibleRow->addStretch(1);
    selectVisible_ = borderedButton({}, QStringLiteral("photos.selectAllVisible"));
    selectVisible_->setToolTip(
        localizedText("Selects visible photos while keeping one in each duplicate group."));
    connect(selectVisible_, &QPushButton::clicked, model_.get(), &PhotosViewModel::toggleVisibleSelection);
    visibleRow->addWidget(selectVisible_);
    column->addLayout(visibleRow);

    description_ =
        new TextLabel({}, {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
    description_->setObjectName(QStringLiteral("photos.filterDescription"));
    column->addWidget(description_);
    // Decided once for the page: pageFor can choose the review under limited access, and the user
    // must then know that the groups do not cover the whole library.
    if (model_->libraryAccess() == PhotoLibraryAccess::Status::limited) {
        auto* limited =
            new TextLabel(localizedText("Photos access is limited. Only the photos macOS shared are in "
                                        "this review, not the whole library."),
                          {.style = TextStyle::caption, .tint = PaletteColor::warning, .wrap = true});
        limited->setObjectName(QStringLiteral("photos.limitedNote"));
        column->addWidget(limited);
    }

    groupList_ = new PhotoGroupListView(*model_, *thumbnails_);
    groupList_->setObjectName(QStringLiteral("photos.groups"));
    groupList_->setAccessibleName(localizedText("Duplicate and Blurry Photos"));
    column->addWidget(groupList_, 1);
    // The list is where the work is: the focus goes to it after a delete, as when the review opens.
    setMainControl(page, groupList_);
    // Has the same stretch as the list, and updateReview shows exactly one of the two, so the
    // bottom bar stays at the bottom when a filter is empty.
    emptyFilter_ = new TextLabel(
        localizedText("Nothing in this filter."),
        {.style = TextStyle::callout, .tone = TextTone::secondary, .alignment = Qt::AlignCenter});
    emptyFilter_->setObjectName(QStringLiteral("photos.emptyFilter"));
    column->addWidget(emptyFilter_, 1);

    auto* bar = new GlassCard(20, 16);
    bar->setObjectName(QStringLiteral("photos.bottomBar"));
    // The buttons stand beside the texts while both fit, else under them at the trailing edge, so the
    // delete button always shows its whole title.
    auto* barRow = new QBoxLayout(QBoxLayout::LeftToRight);
    barRow->setSpacing(12);
    bar->contentLayout()->addLayout(barRow);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    summary_ = new TextLabel({}, {.style = TextStyle::body, .weight = QFont::Medium});
    summary_->setObjectName(QStringLiteral("photos.selectionSummary"));
    texts->addWidget(summary_);
    auto* whereTo =
        new TextLabel(localizedText("Goes to Recently Deleted in Photos — you can recover it for 30 days"),
                      {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true});
    texts->addWidget(whereTo);
    // Pairs each member's address with its object name, so one loop creates the three lines and
    // sets the members. They stand in this order under the texts: the result of the last deletion,
    // the error, the notice.
    for (auto [line, identifier] : {std::pair{&moved_, "photos.moved"}, std::pair{&error_, "photos.error"},
                                    std::pair{&notice_, "photos.notice"}}) {
        *line = new InlineNotice(
            {.text = {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true}});
        (*line)->setObjectName(QString::fromLatin1(identifier));
        texts->addWidget(*line);
    }
    barRow->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    deletingSpinner_ = new NovraSpinner(18, 2);
    buttons->addWidget(deletingSpinner_, 0, Qt::AlignVCenter);
    analyzeAgain_ = borderedButton(localizedText("Analyze Again"), QStringLiteral("photos.analyzeAgain"));
    analyzeAgain_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(analyzeAgain_, &QPushButton::clicked, model_.get(), &PhotosViewModel::analyze);
    buttons->addWidget(analyzeAgain_, 0, Qt::AlignVCenter);
    // Created without a title because it depends on the selection; updateReview sets it through
    // deleteTitle, together with the enabled state.
    auto* remove = new GradientButtonStyle({});
    remove->setObjectName(QStringLiteral("photos.delete"));
    remove->setIcon(tintedSymbolIcon(QStringLiteral("trash"), Palette::onGradient()));
    // Never narrower than its whole title.
    remove->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Deletes nothing itself: it sets the model's flag, whose signal makes confirmation_ show the
    // sheet built by makeConfirmation.
    connect(remove, &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    delete_ = remove;
    buttons->addWidget(remove, 0, Qt::AlignVCenter);
    barRow->addLayout(buttons);
    new ReflowRow(*bar, *barRow, *summary_, *buttons, {.leadingLeastWidth = 220, .margins = 32, .gap = 20});
    column->addWidget(bar);
    return page;
}

QString PhotosView::summaryLine(const std::vector<PhotoSample>& photos, const LocalizationManager& loc) {
    const auto count = static_cast<std::int64_t>(photos.size());
    return QString::fromStdString(itemsAndBytesLine(count, photoFileBytes(photos), loc.effectiveLanguage()));
}

// Without photos the bare title is returned, so an empty selection does not show a count of zero
// in brackets. The button and the sheet both take their title from here, so they name the same
// figures.
QString PhotosView::deleteTitle(const std::vector<PhotoSample>& photos, const LocalizationManager& loc) {
    if (photos.empty()) return localizedText("Delete Photos");
    return localizedText("Delete Photos") + QStringLiteral(" (") +
           QString::fromStdString(itemsAndSizeText(static_cast<std::int64_t>(photos.size()),
                                                   photoFileBytes(photos), false, loc.effectiveLanguage())) +
           QStringLiteral(")");
}

// Copies the whole state of the review from the model on each refresh and keeps nothing between
// calls. It needs the widgets from makeReview, so refreshNow calls it only on the review page.
void PhotosView::updateReview() {
    const PhotoGroupKind kind = model_->filter();
    const std::vector<PhotoSample> selected = model_->selectedPhotos();
    {
        // Setting the current tab would emit currentChanged and call setFilter back in the middle
        // of the update. The block ends with this scope, so the user's own clicks on the tabs
        // still get through.
        const QSignalBlocker quiet(filter_);
        for (std::size_t i = 0; i < kAllPhotoGroupKinds.size(); ++i) {
            const PhotoGroupKind each = kAllPhotoGroupKinds[i];
            // The count is rewritten for each tab and not just the current one, as a deletion can
            // change any of them: 3 photos in the first kind read "Duplicates (3)" in English.
            filter_->setTabText(static_cast<int>(i),
                                kindTitle(each) + QStringLiteral(" (%1)").arg(model_->photoCount(each)));
            if (each == kind) filter_->setCurrentIndex(static_cast<int>(i));
        }
    }
    // The two buttons follow different questions to the model: this one whether all visible photos
    // are selected, the lower one whether the set it would pick is selected, which keeps one photo
    // in each duplicate group. Their titles can therefore differ.
    const bool all = model_->allVisibleSelected();
    selectAll_->setText(localizedText(all ? "Deselect all" : "Select all"));
    selectAll_->setEnabled(!selectablePhotoIDs(model_->groups(), kind).empty());
    selectVisible_->setText(
        localizedText(model_->visibleSetSelected() ? "Deselect All Visible" : "Select All Visible"));
    description_->setText(kindDescription(kind));

    // Refreshed before the rows are counted, so that the choice between the list and the empty
    // text rests on the current filter and groups.
    groupList_->refresh();
    const bool any = groupList_->groupModel().rowCount() > 0;
    groupList_->setVisible(any);
    emptyFilter_->setVisible(!any);

    summary_->setText(summaryLine(selected, context_.loc));
    error_->setNotice(model_->lastError());
    notice_->setNotice(model_->notice());
    // While a deletion runs, this page stays up with the spinner on and both buttons off, so
    // neither a new analysis nor a second deletion can be started from them.
    const bool deleting = model_->phase() == PhotosPhase::deleting;
    deletingSpinner_->setVisible(deleting);
    analyzeAgain_->setEnabled(!deleting);
    delete_->setText(deleteTitle(selected, context_.loc));
    delete_->setEnabled(!model_->selection().empty() && !deleting);
    // An open sheet is kept in step with the selection: if it falls from 4 photos to 3 while the
    // sheet is up, the question and the button say 3. The texts repeat those in makeConfirmation,
    // so change them in both places.
    if (auto* sheet = confirmation_.sheet()) {
        sheet->setTexts(
            localizedText("Delete %lld photos from your library?", {static_cast<long long>(selected.size())}),
            localizedText("macOS will ask you to confirm again. Deleted photos go to Recently Deleted in "
                          "Photos, where you can recover them for 30 days."),
            deleteTitle(selected, context_.loc));
    }
}

void PhotosView::updateMoved() {
    // Null on the introduction, the access notice and the progress page, which refreshNow also
    // passes through here.
    if (!moved_) return;
    // Green when every photo went, orange when some stayed.
    const bool complete = !model_->lastMove() || model_->lastMove()->complete();
    moved_->messageLabel()->setTint(complete ? PaletteColor::success : PaletteColor::warning);
    moved_->setNotice(model_->movedText());
}

// Tells the model right after the settings are asked to open, without waiting for the user to come
// back. Nothing here learns what was chosen there.
void PhotosView::openPrivacySettings() {
    context_.settingsOpener.openSettings(kPrivacyAddress, {});
    model_->askAccessAgain();
}

// Called by confirmation_ when the sheet is to be shown. The list taken here serves the texts
// alone: deleteSelected gets no list and works from the model's own selection at the time of the
// click.
DestructiveConfirmationSheet* PhotosView::makeConfirmation() {
    const std::vector<PhotoSample> selected = model_->selectedPhotos();
    auto* sheet = new DestructiveConfirmationSheet(
        localizedText("Delete %lld photos from your library?", {static_cast<long long>(selected.size())}),
        localizedText(
            "macOS will ask you to confirm again. Deleted photos go to Recently Deleted in Photos, where "
            "you can recover them for 30 days."),
        deleteTitle(selected, context_.loc), QStringLiteral("photos.confirmDelete"),
        [this] {
            // The flag goes down before the deletion starts, so the sheet is dismissed first and
            // is not left open over the deleting state. Cancel does just this first step.
            model_->setShowConfirmation(false);
            model_->deleteSelected();
        },
        [this] { model_->setShowConfirmation(false); }, this);
    return sheet;
}

}  // namespace novra
