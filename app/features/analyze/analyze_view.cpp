/*
 * Builds the storage analyzer's screen and keeps its widgets in step with an AnalyzeViewModel that
 * the screen owns. Controls call the model; the model's changed signal brings the folder rows up
 * to date at once and queues one refresh for the rest. That refresh chooses the page of the stack
 * first, then fills header, breadcrumb, toolbar, notice, progress card and confirmation sheet. The
 * folder rows read the model's own sorted list through a shared pointer, so the view remembers
 * which list, revision and selection it last showed and compares them before it touches the rows.
 * On destruction the widgets and row models go before the model they call.
 */
#include "app/features/analyze/analyze_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/analyze/analyze_rows.h"
#include "app/features/analyze/overview_storage_landscape.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/reflow_row.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/desktop/item_revealer.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// Below this height the header's figure is drawn compact, so the list keeps its rows.
constexpr int kCompactHeaderBelowHeight = 720;

using Threshold = AnalyzeViewModel::LargeFilesThreshold;
using SortOrder = AnalyzeViewModel::EntrySortOrder;

// "100 MB", "500 MB", "1 GB": written as every other size on the screen is, in every language.
QString thresholdLabel(Threshold threshold) {
    // Decimal units: mb100 is 100,000,000 bytes. A value that is neither mb100 nor mb500 takes the
    // last branch and is labelled as 1 GB.
    const std::int64_t shown = threshold == Threshold::mb100   ? 100'000'000
                               : threshold == Threshold::mb500 ? 500'000'000
                                                               : 1'000'000'000;
    return QString::fromStdString(formatByteCount(shown));
}

// Asks for the room of the page it shows only, so a tall page elsewhere in the stack does not make the
// screen taller than the window.
class ShownPageStack : public QStackedWidget {
public:
    // The hint below depends on the current page, and a layout keeps the hints it has read, so it
    // has to be told to ask again whenever the page changes.
    ShownPageStack() {
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }
    // An empty stack has no current widget; the invalid QSize returned then means "no
    // recommendation" to a layout.
    QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override {
        return currentWidget() ? currentWidget()->minimumSizeHint() : QSize();
    }
};

QString fileName(const std::string& url) { return QString::fromStdString(fs::lastPathComponent(url)); }

QString phrase(std::int64_t count, AppLanguage language) {
    return QString::fromStdString(itemCountPhrase(count, language));
}

// A card that fills the space it gets and keeps its content centred.
QWidget* centred(QWidget* card) {
    // Equal stretches on all four sides share the spare room, which leaves the card in the middle
    // at its own size. The holder has no parent yet; it gets one when the caller adds it to the
    // stack.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    // A card that does not fit is cut rather than making the screen taller than the window.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    return holder;
}

}  // namespace

// Builds and connects the widgets once; from then on they are only shown, hidden and refilled,
// apart from the crumbs, which are rebuilt. The overview is not loaded here: that waits for
// showEvent().
AnalyzeView::AnalyzeView(AnalyzeViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      model_(std::make_unique<AnalyzeViewModel>(context_.services, context_.roots, context_.sources)),
      confirmation_([this] { return makeConfirmation(); }) {
    setObjectName(QStringLiteral("page.analyze"));
    // Without an announcer from the context the screen makes its own, so the announcement handler
    // connected below can rely on one of the two being there.
    if (!context_.announcer) ownAnnouncer_ = std::make_unique<AccessibleAnnouncer>(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    back_ =
        borderedButton(localizedText("Back"), QStringLiteral("analyze.back"), QStringLiteral("chevron.left"));
    back_->setToolTip(localizedText("Go back to the previous folder"));
    stop_ = borderedButton(localizedText(BuiltInStringKey::actionStop), QStringLiteral("analyze.stop"),
                           QStringLiteral("stop.circle"));
    stop_->setToolTip(localizedText("Stop the current measurement"));
    refresh_ = borderedButton(localizedText(BuiltInStringKey::actionRefresh),
                              QStringLiteral("analyze.refresh"), QStringLiteral("arrow.clockwise"));
    refresh_->setToolTip(localizedText("Measure all roots again"));
    sort_ = new QComboBox;
    sort_->setObjectName(QStringLiteral("analyze.sort"));
    sort_->setAccessibleName(localizedText("Sort By"));
    // The order of the items is an agreement with the activated handler below and with
    // refreshToolbar(): index 0 is size, index 1 is name.
    sort_->addItem(localizedText("Size"));
    sort_->addItem(localizedText("Name"));
    sort_->setToolTip(localizedText("Sort by size or name"));
    threshold_ = new QComboBox;
    threshold_->setObjectName(QStringLiteral("analyze.threshold"));
    threshold_->setAccessibleName(localizedText("Minimum size"));
    threshold_->setToolTip(localizedText("Minimum size"));
    // The same agreement as for the sort box: indexes 0, 1 and 2 are mb100, mb500 and gb1 in the
    // handler below and in refreshToolbar().
    for (Threshold t : {Threshold::mb100, Threshold::mb500, Threshold::gb1})
        threshold_->addItem(thresholdLabel(t));
    largeFilesToggle_ = borderedButton(localizedText("Large Files"), QStringLiteral("analyze.largeFiles"),
                                       QStringLiteral("doc.text.magnifyingglass"));
    largeFilesToggle_->setCheckable(true);
    largeFilesToggle_->setToolTip(localizedText("List the largest files in the current root"));
    selectAll_ = borderedButton(localizedText("Select All"), QStringLiteral("analyze.selectAll"),
                                QStringLiteral("checkmark.circle"));
    move_ = borderedButton(localizedText("Move to Trash"), QStringLiteral("analyze.moveSelected"),
                           QStringLiteral("trash"));
    move_->setToolTip(localizedText("Move the selected items to the Trash"));
    for (QWidget* control :
         std::initializer_list<QWidget*>{back_, stop_, refresh_, sort_, threshold_, largeFilesToggle_})
        toolbar->addWidget(control);
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    // The selection's controls take a row of their own, so a long move title fits the smallest window.
    selectionBar_ = new QWidget;
    auto* selection = new QHBoxLayout(selectionBar_);
    selection->setContentsMargins(0, 0, 0, 0);
    selection->setSpacing(8);
    selection->addStretch(1);
    selection->addWidget(selectAll_);
    selection->addWidget(move_);

    // The handlers change no widget themselves: what the screen shows follows from the model's
    // changed signal. They use model_ unchecked, which is why the destructor deletes the widgets
    // while the model still lives.
    connect(back_, &QPushButton::clicked, this, [this] { model_->goBack(); });
    connect(stop_, &QPushButton::clicked, this, [this] { model_->stop(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { model_->loadOverview(true); });
    // activated fires when the user picks an item, not on setCurrentIndex(), so refreshToolbar()
    // can write the model's order into the box without calling setSortOrder() again. The threshold
    // box relies on the same thing.
    connect(sort_, &QComboBox::activated, this,
            [this](int index) { model_->setSortOrder(index == 1 ? SortOrder::name : SortOrder::size); });
    connect(threshold_, &QComboBox::activated, this, [this](int index) {
        model_->setLargeFilesThreshold(index == 0   ? Threshold::mb100
                                       : index == 1 ? Threshold::mb500
                                                    : Threshold::gb1);
    });
    connect(largeFilesToggle_, &QPushButton::clicked, this,
            [this](bool on) { model_->setShowsLargeFiles(on); });
    connect(selectAll_, &QPushButton::clicked, this, [this] { model_->toggleSelectAll(); });
    connect(move_, &QPushButton::clicked, this, [this] { model_->requestMoveSelected(); });

    // Header.
    header_ = new ByteHeroMetric(std::nullopt, QString());
    header_->setObjectName(QStringLiteral("analyze.header"));
    header_->setContentsMargins(4, 0, 4, 0);
    // Read as one element: the caption as its name, the figure and the detail as its value.
    headerSummary_ = new AccessibleSummary;
    headerSummary_->setObjectName(QStringLiteral("analyze.headerSummary"));
    auto* headerLayout = new QVBoxLayout(headerSummary_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(header_);
    // The selection's controls stand beside the header's figure while the width holds both, and go under
    // it when it does not: the rows below keep the room.
    auto* headerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    headerRow->setSpacing(8);
    // The stretch of 1 gives the spare width to the figure, so the selection's controls stay at
    // the trailing edge.
    headerRow->addWidget(headerSummary_, 1);
    headerRow->addWidget(selectionBar_, 0, Qt::AlignBottom | Qt::AlignTrailing);
    layout->addLayout(headerRow);
    // The 48 is the page's left and right margin of 24 each, and the gap of 8 is the spacing of
    // headerRow. These figures repeat values set above and have to change with them.
    new ReflowRow(*this, *headerRow, *headerSummary_, *selectionBar_,
                  {.leadingLeastWidth = 240,
                   .margins = 48,
                   .gap = 8,
                   .besideAlignment = Qt::AlignBottom | Qt::AlignTrailing,
                   .stackedAlignment = Qt::Alignment()});

    // Breadcrumb.
    crumbCard_ = new GlassCard(14, 10);
    crumbCard_->setObjectName(QStringLiteral("analyze.path"));
    crumbCard_->setAccessibleName(localizedText("Current path"));
    auto* crumbScroll = new QScrollArea;
    crumbScroll->setFrameShape(QFrame::NoFrame);
    // The area takes no focus itself, so the Tab key goes straight to the crumb buttons inside it.
    crumbScroll->setFocusPolicy(Qt::NoFocus);
    crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll->setWidgetResizable(true);
    // The second selector matches the crumb holder, the child of the area's viewport. With both
    // backgrounds transparent the glass card shows through behind the crumbs.
    crumbScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* crumbHolder = new QWidget;
    crumbRow_ = new QHBoxLayout(crumbHolder);
    crumbRow_->setContentsMargins(0, 2, 0, 2);
    crumbRow_->setSpacing(4);
    crumbScroll->setWidget(crumbHolder);
    crumbScroll->setFixedHeight(34);
    crumbCard_->contentLayout()->addWidget(crumbScroll);
    layout->addWidget(crumbCard_);

    // Error banner.
    banner_ = new InlineNotice({.text = {.style = TextStyle::callout,
                                         .weight = QFont::Medium,
                                         .tint = PaletteColor::warning,
                                         .wrap = true},
                                .tint = PaletteColor::warning,
                                .symbol = QStringLiteral("exclamationmark.triangle.fill"),
                                .symbolSize = 20,
                                .frame = NoticeLook::Frame::edgedCard,
                                .spacing = 10});
    banner_->setObjectName(QStringLiteral("analyze.error"));
    auto* close = borderedButton(localizedText("Close"), QStringLiteral("analyze.closeError"));
    // Closing goes through the model because refresh() hands errorMessage() to the banner each
    // time; a banner merely hidden here would come back with the next refresh.
    connect(close, &QPushButton::clicked, this, [this] { model_->dismissError(); });
    banner_->addAction(close);
    layout->addWidget(banner_);

    // Content.
    content_ = new ShownPageStack;
    // The content takes the room the bars leave; it never makes the screen taller than the window.
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    overviewPage_ = new QWidget;
    overviewPage_->setObjectName(QStringLiteral("analyze.overview"));
    auto* overview = new QVBoxLayout(overviewPage_);
    overview->setContentsMargins(0, 0, 0, 0);
    overview->setSpacing(10);
    landscape_ = new OverviewStorageLandscape(
        [this](const AnalyzeViewModel::OverviewRoot& root) { model_->openFolder(root.url); },
        [this](const AnalyzeViewModel::OverviewRoot& root) { context_.revealer.reveal(root.url); });
    overview->addWidget(landscape_, 1);
    mediaNotice_ =
        new InlineNotice({.text = {.style = TextStyle::footnote, .tone = TextTone::secondary, .wrap = true},
                          .symbol = QStringLiteral("eye.slash.fill"),
                          .padding = 0});
    mediaNotice_->setObjectName(QStringLiteral("analyze.mediaNotice"));
    overview->addWidget(mediaNotice_);
    content_->addWidget(overviewPage_);

    // Builds a row model, its list view and the card around them. The first two parameters are
    // references to members, so one call fills entryRows_ and entryList_ and the other the
    // large-file pair. The callbacks outlive this lambda, so they capture `large` by value.
    const auto listPage = [this](AnalyzeRowsModel*& rows, AnalyzeRowsView*& view, bool large,
                                 const QString& name) {
        rows = new AnalyzeRowsModel(large, this);
        AnalyzeRowsView::Actions actions;
        actions.open = [this](const AnalyzeRow& row) {
            for (const AnalyzeEntry& entry : model_->entries())
                if (entry.id == row.id) model_->openEntry(entry);
        };
        actions.reveal = [this](const AnalyzeRow& row) { context_.revealer.reveal(row.url); };
        // This only asks. The move itself starts from confirmMoveToTrash(), which the confirmation
        // sheet calls when the user agrees.
        actions.trash = [this](const AnalyzeRow& row) {
            model_->requestMoveToTrash(row.url, row.allocatedBytes, row.identity);
        };
        // The two lists have separate selections in the model, so marking large files leaves the
        // marks in the folder list as they are.
        actions.selectionChanged = [this, large](std::unordered_set<Uuid> ids) {
            if (large)
                model_->setSelectedLargeFileIDs(std::move(ids));
            else
                model_->setSelectedEntryIDs(std::move(ids));
        };
        view = new AnalyzeRowsView(rows, std::move(actions));
        // The card is the page in the stack and carries the bare name, which contentPage()
        // reports; the list inside gets the suffix so that the two can be told apart.
        view->setObjectName(name + QStringLiteral("View"));
        view->setAccessibleName(large ? localizedText("Large Files") : localizedText("Folder contents"));
        // The selection bar's Select All serves the list: the card holds the rows alone.
        auto* card = new GlassCard(20, 6);
        card->setObjectName(name);
        card->contentLayout()->addWidget(view, 1);
        return card;
    };
    entryPage_ = listPage(entryRows_, entryList_, false, QStringLiteral("analyze.list"));
    largeFilePage_ = listPage(largeFileRows_, largeFileList_, true, QStringLiteral("analyze.largeFileList"));
    content_->addWidget(entryPage_);
    content_->addWidget(largeFilePage_);
    folderLoading_ = makeLoadingCard(QStringLiteral("analyze.loading.folder"));
    searchLoading_ = makeLoadingCard(QStringLiteral("analyze.loading.search"));
    // The unreadable, missing and empty cards all stand for a list without rows. refreshContent()
    // tells them apart by the model's error message and folderMissing().
    unreadableState_ = makeStateCard(
        QStringLiteral("analyze.state.unreadable"), QStringLiteral("lock.shield"), true, "Folder not read",
        "macOS did not allow this folder to be read. The size is unavailable — it is not zero.");
    emptyState_ = makeStateCard(QStringLiteral("analyze.state.empty"), QStringLiteral("folder"), false,
                                "Empty folder", "No items were found in this directory.");
    noLargeFilesState_ = makeStateCard(
        QStringLiteral("analyze.state.noLargeFiles"), QStringLiteral("doc"), false, "No large files",
        "No files at or above this size were found. Large means size, not something to delete.");
    // A folder that is gone is not a folder that could not be read: its card says only that it is gone.
    missingState_ = makeStateCard(QStringLiteral("analyze.state.missing"), QStringLiteral("folder"), false,
                                  "Folder not found", nullptr);
    for (QWidget* page :
         {folderLoading_, searchLoading_, unreadableState_, missingState_, emptyState_, noLargeFilesState_})
        content_->addWidget(page);
    layout->addWidget(content_, 1);

    // Progress of a move.
    progressCard_ = new GlassCard(14, 10);
    progressCard_->setObjectName(QStringLiteral("analyze.progress"));
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(10);
    progressRow->addWidget(new NovraSpinner(22, 3));
    progressText_ =
        new TextLabel(QString(), TextLook{.style = TextStyle::callout, .tone = TextTone::secondary});
    progressCount_ =
        new TextLabel(QString(), TextLook{.style = TextStyle::caption, .tone = TextTone::secondary});
    progressCount_->setObjectName(QStringLiteral("analyze.progress.count"));
    auto* progressTexts = new QVBoxLayout;
    progressTexts->setSpacing(2);
    progressTexts->addWidget(progressText_);
    progressTexts->addWidget(progressCount_);
    progressRow->addLayout(progressTexts, 1);
    progressCard_->contentLayout()->addLayout(progressRow);
    layout->addWidget(progressCard_);

    // Started by syncEntryRows() when rows arrive during a listing; when it fires, everything that
    // has come in since is inserted in one go.
    rowsGrowthTimer_.setSingleShot(true);
    rowsGrowthTimer_.setInterval(AnalyzeViewModel::kBatchIntervalMs);
    connect(&rowsGrowthTimer_, &QTimer::timeout, this, [this] { entryRows_->rowsGrew(); });
    // The rows are synced inside the signal while the rest waits: ten changes within one turn of
    // the event loop sync the rows ten times but refresh the screen once.
    connect(model_.get(), &AnalyzeViewModel::changed, this, [this] {
        syncEntryRows();
        scheduleRefresh();
    });
    connect(model_.get(), &AnalyzeViewModel::announcement, this, [this](const QString& text) {
        (context_.announcer ? context_.announcer : ownAnnouncer_.get())->announce(text);
    });
    // Nothing has changed yet, so no signal would bring the first state: this hides the bars that
    // do not apply and picks the first page before the screen is shown.
    refresh();
}

// The signals are cut first, so nothing the model emits while the widgets go can reach a view that
// is half taken down. Left to the base class, the child widgets would go only after the members,
// and so after model_, which their callbacks still use.
AnalyzeView::~AnalyzeView() {
    // The widgets and list models call the model: they go before it does.
    disconnect(model_.get(), nullptr, this, nullptr);
    rowsGrowthTimer_.stop();
    // Only direct children are deleted, because each takes its own descendants with it; a
    // recursive search would list widgets that are already gone by their turn.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // The row models are children of the view but not widgets, so the loop above passed them by.
    // They go after the list views that read them and before the model whose list they share.
    // Deleting them here also takes them off the view's list of children, so they are not deleted
    // twice.
    delete entryRows_;
    delete largeFileRows_;
}

AppLanguage AnalyzeView::language() const { return context_.loc.effectiveLanguage(); }

// At a height of 719 the figure is compact, at 720 it has its full size.
void AnalyzeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    header_->setCompact(height() < kCompactHeaderBelowHeight);
}

// Runs when the application shows the screen. A spontaneous event comes from the window system,
// for instance when a minimised window is restored, and is passed over. Coming back to the screen
// configures the model again but measures nothing anew once the overview has been loaded.
void AnalyzeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    model_->configure(context_.history);
    if (!model_->hasLoadedOverview()) model_->loadOverview(false);
}

QWidget* AnalyzeView::makeLoadingCard(const QString& objectName) {
    auto* card = new ScanningCard;
    card->setMaximumWidth(420 + 56);
    // refreshContent() finds this label by the page's name plus ".message"; if the suffix changes
    // here alone, the lookup comes back empty and the card stays without its text.
    card->textLabel()->setObjectName(objectName + QStringLiteral(".message"));
    QPushButton* stop = card->addStopButton(localizedText(BuiltInStringKey::actionStop),
                                            objectName + QStringLiteral(".stop"));
    connect(stop, &QPushButton::clicked, this, [this] { model_->stop(); });
    QWidget* holder = centred(card);
    holder->setObjectName(objectName);
    return holder;
}

// Makes the page for a list that has nothing to show. `title` and `message` are the English texts
// that localizedText() looks up; `warning` changes only the colour of the symbol.
QWidget* AnalyzeView::makeStateCard(const QString& objectName, const QString& symbol, bool warning,
                                    const char* title, const char* message) {
    auto* card = new GlassCard(20, 28);
    card->setMaximumWidth(380 + 56);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, 30, warning ? Palette::warning(this) : Palette::secondaryText(this),
                                 devicePixelRatioF()));
    auto* heading =
        new TextLabel(localizedText(title), TextLook{.style = TextStyle::title3, .weight = QFont::DemiBold});
    heading->setAlignment(Qt::AlignCenter);
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(icon, 0, Qt::AlignHCenter);
    card->contentLayout()->addWidget(heading);
    // A null message leaves the heading to stand alone, as on the card for a folder that is gone.
    if (message) {
        auto* text =
            new TextLabel(localizedText(message),
                          TextLook{.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true});
        text->setAlignment(Qt::AlignCenter);
        card->contentLayout()->addWidget(text);
    }
    QWidget* holder = centred(card);
    holder->setObjectName(objectName);
    return holder;
}

// Merges any number of changes into one refresh: while one is queued, further calls return at
// once.
void AnalyzeView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // A delay of zero runs the refresh on a later pass of the event loop, after the caller has
    // returned. With `this` as its context the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh() runs, so a change made during the refresh queues another one
        // instead of being swallowed.
        refreshQueued_ = false;
        refresh();
    });
}

// Writes the model's whole state into the widgets. It may run at any time and with nothing
// changed: the costly parts, such as rows, crumbs and the fade between pages, compare with what
// they last showed.
void AnalyzeView::refresh() {
    // The page first: the bars shown around it must never be laid out around the previous page's size.
    refreshContent();
    refreshHeader();
    refreshCrumbs();
    refreshToolbar();
    const AnalyzeViewModel& m = *model_;
    banner_->setNotice(m.errorMessage());
    progressCard_->setVisible(m.isExecuting());
    // A move that ends with the keyboard on the screen hands it to the rows it left, where the work goes on
    // (its buttons were disabled while it ran, which sent the keyboard up to the toolbar).
    if (moveRunning_ && !m.isExecuting() && holdsFocus(this)) {
        // When the move left rows, their list gets the keyboard. When it took the last one, the
        // page is a card without a list, and the card's main control gets it instead.
        QWidget* page = content_->currentWidget();
        if (page == entryPage_ || page == largeFilePage_)
            (page == entryPage_ ? entryList_ : largeFileList_)->setFocus(Qt::OtherFocusReason);
        else
            focusMainControl(page);
    }
    // Remembers the state for the next refresh. It has to come after the test above, which
    // recognises the end of a move by "was running, is not now".
    moveRunning_ = m.isExecuting();
    // The number of targets can be zero, since this text is set even while the progress card is
    // hidden; the phrase below then counts one item rather than none.
    const auto pending = static_cast<std::int64_t>(m.pendingTrashTargets().size());
    progressText_->setText(localizedText("Moving %@ to the Trash…",
                                         {phrase(pending > 0 ? pending : 1, language()).toStdString()}));
    const RunProgress progress = m.removalProgress();
    // Grouped like every other figure: "7,219 of 100,000".
    progressCount_->setText(localizedText(
        "%lld of %lld", {groupedCount(progress.done, language()), groupedCount(progress.total, language())}));
    confirmation_.setShown(m.showTrashConfirmation());
    // A sheet that is open gets its texts again at each refresh, so it follows the pending
    // targets, their total and the language. There is no sheet to fill while no confirmation is
    // shown.
    if (confirmation_.sheet())
        confirmation_.sheet()->setTexts(
            confirmationTitle(), confirmationMessage(),
            QString::fromStdString(moveToTrashTitle(pending, m.pendingTrashBytes().value_or(0),
                                                    !m.pendingTrashBytes(), language())));
}

// Joins figure and detail into one value for a screen reader. An unknown size is read as
// "Unavailable, " and the detail, so it cannot be taken for zero.
QString AnalyzeView::headerAccessibleValue(std::optional<std::int64_t> bytes, const QString& detail) {
    return (bytes ? QString::fromStdString(formatByteCount(*bytes)) : localizedText("Unavailable")) +
           QStringLiteral(", ") + detail;
}

QString AnalyzeView::headerDetail() const {
    return header_->detailLabel() ? header_->detailLabel()->text() : QString();
}

// The large-file mode is asked for before the path, in the same order as in refreshContent(), so
// that the header speaks of the page below it.
void AnalyzeView::refreshHeader() {
    const AnalyzeViewModel& m = *model_;
    std::optional<std::int64_t> bytes;
    QString caption;
    QString detail;
    if (m.showsLargeFiles()) {
        // With no files the figure stays unset rather than 0. With files of 300 MB and 200 MB it
        // starts at 0 and ends at 500 MB.
        if (!m.largeFiles().empty()) {
            bytes = 0;
            for (const LargeFile& file : m.largeFiles()) *bytes += file.allocatedBytes;
        }
        caption = localizedText("Large files");
        if (m.isLoadingLargeFiles()) {
            detail = localizedText("Searching for large files…");
        } else {
            detail = localizedText(
                         "%@ of %@ or more in %@",
                         {phrase(static_cast<std::int64_t>(m.largeFiles().size()), language()).toStdString(),
                          thresholdLabel(m.largeFilesThreshold()).toStdString(),
                          m.folderTitle(m.currentFolderURL()).toStdString()}) +
                     QStringLiteral(" · ") +
                     localizedText("Large means file size, not a suggestion to delete.");
        }
    } else if (m.pathStack().empty()) {
        bytes = m.overviewMeasuredBytes();
        caption = localizedText("Measured space");
        detail = localizedText(m.isLoadingOverview() ? "Measuring folder sizes…"
                                                     : "Read-only — nothing is deleted from here");
    } else {
        bytes = m.folderBytes();
        caption = m.folderTitle(m.pathStack().back());
        detail = m.isLoadingDirectory()
                     ? localizedText("Measuring the sizes in this folder…")
                     : localizedText(
                           "%@ at this level",
                           {phrase(static_cast<std::int64_t>(m.entries().size()), language()).toStdString()});
    }
    header_->setBytes(bytes);
    header_->setCaption(caption);
    header_->setDetail(detail);
    headerSummary_->setAccessibleName(caption);
    headerSummary_->setAccessibleValue(headerAccessibleValue(bytes, detail));
}

// Reads the texts off the buttons themselves, so the answer is what the path card holds now,
// "Overview" first, and not what the model will show after the next refresh.
QStringList AnalyzeView::crumbs() const {
    QStringList texts;
    for (const QPushButton* button : crumbCard_->findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

void AnalyzeView::refreshCrumbs() {
    const AnalyzeViewModel& m = *model_;
    crumbCard_->setVisible(m.showsLargeFiles() || !m.pathStack().empty());
    // Rebuilt only when the path, the language or the palette changed, not at every batch of a listing.
    const CrumbKey key{m.pathStack(), language(), palette().cacheKey()};
    // Rebuilding deletes the buttons, which would take the keyboard off a crumb and lose a press
    // under way. The palette is part of the key because the current crumb's colour is written into
    // it as a fixed value below.
    if (shownCrumbs_ == key) return;
    shownCrumbs_ = key;
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted; for
    // the stretch at the end widget() is null and deleting it does nothing. A crumb's click
    // reaches this point through the queued refresh, so its button is not deleted inside its own
    // handler.
    while (QLayoutItem* item = crumbRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addCrumb = [this](const QString& text, const QString& symbol, bool current,
                                 std::function<void()> action) {
        auto* button = new AccentLinkButton(text, symbol);
        QFont font = button->font();
        font.setWeight(current ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        // The current step is where the user already is, so it takes the colour of plain text
        // instead of the look of a link.
        if (current) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, Palette::primaryText(this));
            button->setPalette(palette);
            button->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::primaryText(this).name()));
        }
        connect(button, &QPushButton::clicked, this, std::move(action));
        crumbRow_->addWidget(button);
        return button;
    };
    // Keeping zero steps of the path leads back to the overview.
    QPushButton* overview = addCrumb(localizedText("Overview"), QStringLiteral("internaldrive"),
                                     m.pathStack().empty(), [this] { model_->truncatePath(0); });
    overview->setObjectName(QStringLiteral("analyze.crumb.overview"));
    overview->setAccessibleName(overview->text());
    const std::size_t count = m.pathStack().size();
    // The separator points along the reading direction; it is drawn, not read out.
    const QString chevron = layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron.left")
                                                                 : QStringLiteral("chevron.right");
    for (std::size_t i = 0; i < count; ++i) {
        // truncatePath() gets the number of steps to keep. In a path of three folders the second
        // has i = 1 and keeps 2, itself and its parent. `i` is captured by value because the click
        // comes long after the loop has ended. The last crumb is the folder on show and is
        // disabled below.
        QPushButton* crumb = addCrumb(m.folderTitle(m.pathStack()[i]), chevron, i + 1 == count,
                                      [this, i] { model_->truncatePath(i + 1); });
        crumb->setObjectName(QStringLiteral("analyze.crumb.") + QString::number(i));
        crumb->setAccessibleName(crumb->text());
        crumb->setEnabled(i + 1 != count);
    }
    // Takes the spare width so the crumbs stay together at the leading edge. It is an item of the
    // row like the others, and the loop above removes it on the next rebuild.
    crumbRow_->addStretch(1);
}

void AnalyzeView::refreshToolbar() {
    const AnalyzeViewModel& m = *model_;
    const bool overview = !m.showsLargeFiles() && m.pathStack().empty();
    back_->setEnabled(!m.pathStack().empty());
    // Stop and Refresh take turns: on the overview exactly one of them is visible, and elsewhere
    // neither is.
    stop_->setVisible(overview && m.isLoadingOverview());
    refresh_->setVisible(overview && !m.isLoadingOverview());
    sort_->setEnabled(!m.pathStack().empty() && !m.showsLargeFiles());
    sort_->setCurrentIndex(m.sortOrder() == SortOrder::name ? 1 : 0);
    threshold_->setVisible(m.showsLargeFiles());
    threshold_->setCurrentIndex(m.largeFilesThreshold() == Threshold::mb100   ? 0
                                : m.largeFilesThreshold() == Threshold::mb500 ? 1
                                                                              : 2);
    // setChecked() does not emit clicked, so copying the model's mode into the button does not set
    // the mode again.
    largeFilesToggle_->setChecked(m.showsLargeFiles());
    const bool listEmpty = m.showsLargeFiles() ? m.largeFiles().empty() : m.sortedEntries().empty();
    selectAll_->setText(localizedText(m.allSelected() ? "Deselect All" : "Select All"));
    // While a move runs neither Select All nor the move button can be used, so the screen's
    // buttons start no second move beside it.
    selectAll_->setEnabled(!m.isExecuting() && !listEmpty);
    selectionBar_->setVisible(!overview);
    move_->setEnabled(m.selectedCount() > 0 && !m.isExecuting());
    // An empty total means the size is not known. It is passed on as 0 together with a flag that
    // says so, which keeps an unknown size apart from a real zero; the confirmation's title does
    // the same.
    const std::optional<std::int64_t> totals = m.selectionTotals();
    move_->setText(
        QString::fromStdString(moveToTrashTitle(m.selectedCount(), totals.value_or(0), !totals, language())));
}

// Has three outcomes: an unchanged revision does nothing, the same list grown at its end inserts
// rows now or when the timer fires, and a different list resets the rows and restores their
// selection.
void AnalyzeView::syncEntryRows() {
    // The rows read the model's list itself: children arriving at its end are inserted, any other change
    // shows the list again. This runs at each change, before anything can paint the rows.
    const AnalyzeViewModel& m = *model_;
    // Once the listing has ended, rows still held back are shown at once.
    if (!m.isLoadingDirectory() && rowsGrowthTimer_.isActive()) {
        // Stopped first, so the timer does not report the same rows a second time. This stands
        // before the revision check because the end of a listing can come without a new revision,
        // and the rows held back would then wait for the timer.
        rowsGrowthTimer_.stop();
        entryRows_->rowsGrew();
    }
    // refreshContent() calls this too, after the changed signal already has; the second call for
    // the same change ends here.
    if (m.entriesRevision() == shownEntriesRevision_) return;
    shownEntriesRevision_ = m.entriesRevision();
    std::shared_ptr<const std::vector<AnalyzeEntry>> shown = m.sharedSortedEntries();
    // The list shown is shared with the rows, so a list at the same place is the same list: only the
    // arrival order grows, at its end.
    const bool sameList = shown.get() == shownEntries_;
    const bool sameEntries = m.entriesReplacements() == shownEntriesReplacements_;
    // Both comparisons above need the old values, so these are overwritten only now. Just the
    // address is kept, for comparing; the share in the list itself passes to the rows in
    // showRows() below, after which `shown` is empty.
    shownEntries_ = shown.get();
    shownEntriesReplacements_ = m.entriesReplacements();
    if (sameList) {
        // rowCount() is what the list view has been told, which may lag behind the list while the
        // timer runs. With 200 rows told and 260 in the list, 60 are still to be inserted; with
        // 260 told there is nothing to do.
        if (shown->size() <= static_cast<std::size_t>(entryRows_->rowCount())) return;
        // While the folder is listed, rows arriving at the end are shown at most every batch interval: each
        // insertion lays out and paints the list again.
        if (!m.isLoadingDirectory()) {
            rowsGrowthTimer_.stop();
            entryRows_->rowsGrew();
        } else if (!rowsGrowthTimer_.isActive()) {
            // A timer that is already running is left alone: starting it anew at each batch would
            // put the rows off for as long as batches keep coming.
            rowsGrowthTimer_.start();
        }
        return;
    }
    // Rows held back belonged to the list shown until now. The reset below shows the new list
    // whole, so a later timeout for the old one has nothing left to report.
    rowsGrowthTimer_.stop();
    // The same rows in a new order (the listing's end, another sort order) move nothing; otherwise the
    // rows gone and the rows new are found by their path.
    const bool reorders = sameEntries && shown->size() == static_cast<std::size_t>(entryRows_->rowCount());
    // The role has to be set before showRows(), whose reset it applies to; -1 names no role. Equal
    // counts matter as well: if three rows are shown of five entries and the order changes, two
    // rows are new to the view, so the paths are compared even though the entries are the same.
    if (RowMotion* motion = RowMotion::of(entryList_))
        motion->setKeyRole(reorders ? -1 : AnalyzeRowsModel::KeyRole);
    entryRows_->showRows(std::move(shown));
    // A reset list has lost its selection: show the model's again.
    entryList_->showSelection(m.selectedEntryIDs());
    // Noted here so that refreshContent(), which compares with this set, does not mark the same
    // rows a second time.
    shownEntrySelection_ = m.selectedEntryIDs();
}

// Fills both lists before it chooses the page, so a page that fades in already has its rows.
void AnalyzeView::refreshContent() {
    const AnalyzeViewModel& m = *model_;
    // Usually done by the changed signal already, but the constructor's refresh comes without one.
    syncEntryRows();
    entryRows_->setFullBarBytes(static_cast<double>(m.maxEntryBytes()));
    entryRows_->setExecuting(m.isExecuting());
    std::vector<AnalyzeRow> files;
    // Starts at 1, the least a full bar may stand for. Without files, or with files of 0 or 1 byte
    // only, it stays there, so a row's share is never taken of zero.
    std::int64_t largestFile = 1;
    for (const LargeFile& file : m.largeFiles()) {
        // The values go in by position, so this list has to follow the order of the fields in
        // AnalyzeEntry.
        files.push_back(
            {file.id, file.url, false, file.allocatedBytes, true, file.identity, file.protectionReason});
        if (file.allocatedBytes >= 2) largestFile = std::max(largestFile, file.allocatedBytes);
    }
    largeFileRows_->setRows(std::move(files));
    largeFileRows_->setFullBarBytes(static_cast<double>(largestFile));
    largeFileRows_->setExecuting(m.isExecuting());
    // Marking rows again is skipped while the model's set equals the one last shown. A reset in
    // syncEntryRows() has already brought both into line.
    if (m.selectedEntryIDs() != shownEntrySelection_) {
        shownEntrySelection_ = m.selectedEntryIDs();
        entryList_->showSelection(shownEntrySelection_);
    }
    // Done at each refresh without comparing, because setRows() above may have reset the list and
    // with it the marks.
    largeFileList_->showSelection(m.selectedLargeFileIDs());

    // The overview is the page when neither the large-file mode nor an open folder claims the
    // screen. In those two, a list without rows is called empty only if the model has no error
    // message; with one, the page says the folder is missing or could not be read.
    QWidget* page = overviewPage_;
    if (m.showsLargeFiles()) {
        if (m.isLoadingLargeFiles())
            page = searchLoading_;
        else if (m.largeFiles().empty())
            page = !m.errorMessage()   ? noLargeFilesState_
                   : m.folderMissing() ? missingState_
                                       : unreadableState_;
        else
            page = largeFilePage_;
    } else if (!m.pathStack().empty()) {
        // The loading card gives way to the first child: with no entries it is shown, with one the
        // list is, although the listing goes on. A search for large files keeps its card until it
        // has ended.
        if (m.isLoadingDirectory() && m.entries().empty())
            page = folderLoading_;
        else if (m.entries().empty())
            page = !m.errorMessage() ? emptyState_ : m.folderMissing() ? missingState_ : unreadableState_;
        else
            page = entryPage_;
    }
    if (page == folderLoading_ || page == searchLoading_) {
        // The text is set here rather than when the card is made, so each refresh writes it in the
        // language then in use.
        auto* message = page->findChild<TextLabel*>(page->objectName() + QStringLiteral(".message"));
        if (message)
            message->setText(localizedText(page == folderLoading_ ? "Measuring the sizes in this folder…"
                                                                  : "Searching for large files…"));
    }
    // A new folder or mode is a phase of the screen; rows arriving or leaving change less, and faster.
    const bool navigated = m.pathStack() != shownPath_ || m.showsLargeFiles() != shownLargeFiles_;
    // Stored even when the page stays the same. Going from one listed folder to another keeps
    // entryPage_, so nothing fades here, but the next change must be compared with the new path.
    shownPath_ = m.pathStack();
    shownLargeFiles_ = m.showsLargeFiles();
    if (content_->currentWidget() != page)
        crossFadeTo(content_, page, navigated ? Spring::phaseChange() : Spring::listChange());

    // The landscape has no access to the model, so the shares are worked out here, keyed by each
    // root's path as a QString.
    QHash<QString, double> fractions;
    for (const auto& root : m.overviewRoots())
        fractions.insert(QString::fromStdString(root.url), m.rootFraction(root));
    landscape_->setRoots(m.overviewRoots(), fractions);
    mediaNotice_->setNotice(
        m.overviewSkippedMediaLibraries()
            ? std::optional<QString>(
                  localizedText("Music, Photos and TV libraries are not measured — Novra never opens them."))
            : std::nullopt);
}

QString AnalyzeView::contentPage() const { return content_->currentWidget()->objectName(); }

QString AnalyzeView::confirmationTitle() const {
    const auto& targets = model_->pendingTrashTargets();
    // One target is named by the last part of its path, two or more are counted. With none pending
    // the name is left empty instead of reading the front of an empty list.
    if (targets.size() < 2)
        return localizedFilled("Move \"%@\" to the Trash?",
                               targets.empty() ? QString() : fileName(targets.front().url));
    return localizedFilled("Move %@ to the Trash?",
                           phrase(static_cast<std::int64_t>(targets.size()), language()));
}

// Up to six names stand on a line above the standard text. Six targets are listed in full; seven
// give six names followed by an ellipsis. A single target is already named in the title, so its
// message is the standard text alone.
QString AnalyzeView::confirmationMessage() const {
    const auto& targets = model_->pendingTrashTargets();
    const QString body = localizedText(BuiltInStringKey::trashConfirmBody);
    if (targets.size() < 2) return body;
    QStringList names;
    for (std::size_t i = 0; i < targets.size() && i < 6; ++i) names << fileName(targets[i].url);
    return names.join(QStringLiteral(", ")) + (targets.size() >= 7 ? QStringLiteral("…") : QString()) +
           QLatin1Char('\n') + body;
}

// Called through the function given to confirmation_ in the constructor. The sheet's two answers
// only tell the model; whether the sheet is shown follows from showTrashConfirmation() at the next
// refresh. refresh() later replaces the three texts set here, so both places have to build them
// alike.
DestructiveConfirmationSheet* AnalyzeView::makeConfirmation() {
    const AnalyzeViewModel& m = *model_;
    const auto count = static_cast<std::int64_t>(m.pendingTrashTargets().size());
    const std::optional<std::int64_t> bytes = m.pendingTrashBytes();
    auto* sheet = new DestructiveConfirmationSheet(
        confirmationTitle(), confirmationMessage(),
        QString::fromStdString(moveToTrashTitle(count, bytes.value_or(0), !bytes, language())),
        QStringLiteral("analyze.confirmMove"), [this] { model_->confirmMoveToTrash(); },
        [this] { model_->cancelTrashConfirmation(); }, this);
    return sheet;
}

}  // namespace novra
