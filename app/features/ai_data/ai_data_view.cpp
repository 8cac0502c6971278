/*
 * Builds the screen that scans for the data AI tools keep, lists it by tool and category, and
 * moves the selected entries to the Trash after a confirmation. The constructor makes five pages
 * once, and refresh() then picks the one to show from the Home folder grant, the model's phase and
 * whether there are results. The model owns the selection, the results and the confirmation flag:
 * clicks only call into it, and its change signal schedules the refresh that writes its state back
 * to the widgets. The rows alone are rebuilt, and only when the results differ from those last
 * shown.
 */
#include "app/features/ai_data/ai_data_view.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "app/access/sandbox/sandbox_home_access.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/ai_data/model/ai_data_texts.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/unreadable_folders_text.h"

namespace novra {

namespace {

using AIDataPhase = AIDataViewModel::Phase;

// How one category is headed in the list: its title, a text key that is translated when the
// heading is made, and the heading's colour.
struct CategoryLook {
    AIDataCategory category;
    const char* title;
    std::optional<Tint> tint;  // none: secondary
};

// The order here is the order of the sections under each tool, since rebuildList() walks this
// table for every tool. An entry whose category has no line here would get no row at all, so a new
// category needs one.
const CategoryLook kCategoryLooks[] = {
    {AIDataCategory::cache, "Cache and logs", PaletteColor::success},
    {AIDataCategory::history, "History and transcripts", PaletteColor::warning},
    {AIDataCategory::models, "Downloaded models", PaletteColor::accent},
    {AIDataCategory::protectedData, "Protected", std::nullopt},
};

// The button comes without a parent, so the caller has to put it into a layout that takes it over.
// An empty identifier leaves the object name unset.
GradientButtonStyle* aiLargeButton(const QString& text, const QString& identifier) {
    auto* button = new GradientButtonStyle(text);
    if (!identifier.isEmpty()) button->setObjectName(identifier);
    button->setMinimumHeight(36);
    return button;
}

// The tone is secondary in any case; a tint is added on top when there is one, so passing none
// gives the plain secondary caption used for the protected heading.
TextLook captionLook(std::optional<Tint> tint, QFont::Weight weight = QFont::DemiBold) {
    TextLook look{.style = TextStyle::caption, .weight = weight, .tone = TextTone::secondary};
    look.tint = tint;
    return look;
}

// The badge after an entry's title: none for caches.
QWidget* categoryBadge(AIDataCategory category) {
    // A null result means "no badge", and makeRow() tests for it before adding the widget to the
    // title row.
    switch (category) {
        case AIDataCategory::cache:
            return nullptr;
        case AIDataCategory::history: {
            auto* badge = new QWidget;
            auto* row = new QHBoxLayout(badge);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(3);
            // The symbol is as high as the ascent of the caption2 font, the font of the text
            // beside it, so the two keep matching when that font's size changes.
            const int size = QFontMetrics(textStyleFont(TextStyle::caption2)).ascent();
            row->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), size,
                                           PaletteColor::warning));
            row->addWidget(new TextLabel(localizedText("Your data"),
                                         {.style = TextStyle::caption2, .tint = PaletteColor::warning}));
            return badge;
        }
        case AIDataCategory::models:
            return new TextLabel(
                localizedText("Must be downloaded again"),
                {.style = TextStyle::caption2, .weight = QFont::DemiBold, .tint = PaletteColor::accent});
        case AIDataCategory::protectedData:
            return new TextLabel(localizedText("Protected — read-only"),
                                 {.style = TextStyle::caption2, .tone = TextTone::secondary});
    }
    // Reached only by a value outside the listed categories; it gets no badge, like a cache.
    return nullptr;
}

// An expired grant counts like one not yet given: both lead to the page that asks for the Home
// folder. Any other state lets the model's phase choose the page.
bool needsHomeGrant(FolderGrantState state) {
    return state == FolderGrantState::needsGrant || state == FolderGrantState::expired;
}

}  // namespace

// The model is built from context_, not from the moved-from parameter, so context_ has to be
// declared before model_ in the class. The three callbacks given to the confirmation reach the
// model through this view: one supplies the texts, one confirms the move, one clears the flag that
// shows the confirmation.
AIDataView::AIDataView(AIDataViewContext context, QWidget* parent)
    : ReviewScreen(QStringLiteral("aidata"), parent),
      context_(std::move(context)),
      model_(new AIDataViewModel(context_.services, context_.sources, this)),
      confirmation_(
          this, QStringLiteral("aidata.confirmMove"), [this] { return confirmationTexts(); },
          [this] { model_->confirmMove(); }, [this] { model_->setShowConfirmation(false); }) {
    setObjectName(QStringLiteral("aidata.screen"));
    // All five pages are made before the first refresh(), because that call writes to labels,
    // notices and buttons of several pages, whichever one is shown.
    homePrompt_ = addPage(makeHomePrompt());
    idle_ = addPage(makeIdle());
    auto* scanning = new ScanningCard(localizedText("Looking for AI tool data…"));
    scanning->setObjectName(QStringLiteral("aidata.scanning"));
    scanning->fitWidthToText();
    connect(
        scanning->addStopButton(localizedText(BuiltInStringKey::actionStop), QStringLiteral("aidata.stop")),
        &QPushButton::clicked, model_, &AIDataViewModel::cancelScan);
    scanning_ = addPage(scanning->centredPage());
    empty_ = addPage(makeEmpty());
    results_ = addPage(makeResults());

    connect(model_, &AIDataViewModel::changed, this, &AIDataView::scheduleRefresh);
    connect(model_, &AIDataViewModel::announcement, this, &AIDataView::announce);
    // The callback holds a pointer to this view, so the token is kept for the destructor to end
    // the observation. This is also how the page changes after a grant: the grant button only
    // sends the request.
    homeToken_ = context_.homeAccess.observers().observe([this] { scheduleRefresh(); });
    // Called directly so that the view has a page and its texts at once, without waiting for a
    // first change of the model.
    refresh();
}

// The access object is held by reference from outside and may outlive the view; without this, a
// later change of the grant would call into a destroyed object.
AIDataView::~AIDataView() { context_.homeAccess.observers().stopObserving(homeToken_); }

InlineNotice* AIDataView::errorLine() const { return bar_->notice(); }
// The sentence about the last move has one label on the empty page and one in the results bar;
// this returns the one belonging to the page chosen by the last refresh().
InlineNotice* AIDataView::movedLine() const { return page_ == Page::empty ? movedOnEmpty_ : movedInBar_; }
TextLabel* AIDataView::progressLine() const { return bar_->progressLine(); }
TextLabel* AIDataView::selectionSummary() const { return bar_->summary(); }
GradientButtonStyle* AIDataView::moveButton() const { return bar_->moveButton(); }

QWidget* AIDataView::makeHomePrompt() {
    auto* prompt = new HeroState(
        QStringLiteral("folder.badge.questionmark"), PaletteColor::accent, true,
        localizedText("AI Data needs your Home folder"),
        localizedText(
            "AI tools keep their data in hidden folders like ~/.claude and ~/Library. Grant access to "
            "your Home folder so Novra can measure them. Nothing is removed without your review."));
    prompt->setObjectName(QStringLiteral("aidata.homePrompt"));
    auto* grant =
        aiLargeButton(localizedText("Grant Access to Home Folder…"), QStringLiteral("aidata.grantHome"));
    connect(grant, &QPushButton::clicked, this, [this] { context_.homeAccess.requestGrant(); });
    prompt->addAction(grant);
    return prompt;
}

// The page before the first scan. Its error line starts without text and is filled by refresh()
// from the model's load error.
QWidget* AIDataView::makeIdle() {
    auto* idle = new HeroState(
        QStringLiteral("brain"), PaletteColor::accent, true, localizedText("AI Data"),
        localizedText(
            "See what chat apps and AI coding tools keep on this Mac — caches, conversation history "
            "and downloaded models — and choose what to remove. Settings, memory and credentials are "
            "always protected."));
    idle->setObjectName(QStringLiteral("aidata.idle"));
    idle->actionsLayout()->setSpacing(8);
    auto* scan = aiLargeButton(localizedText("Scan AI Data"), QStringLiteral("aidata.scanButton"));
    connect(scan, &QPushButton::clicked, model_, &AIDataViewModel::scan);
    idle->actionsLayout()->addWidget(scan, 0, Qt::AlignHCenter);
    loadError_ = new InlineNotice({.text = {.style = TextStyle::caption,
                                            .tint = PaletteColor::warning,
                                            .wrap = true,
                                            .alignment = Qt::AlignHCenter}});
    loadError_->setObjectName(QStringLiteral("aidata.loadError"));
    idle->actionsLayout()->addWidget(loadError_);
    return idle;
}

// This page has its own line for the outcome of a move, because a move that takes the last entries
// leads here, where the results page with its bar is out of sight.
QWidget* AIDataView::makeEmpty() {
    auto* empty =
        new HeroState(QStringLiteral("checkmark.seal"), PaletteColor::success, false,
                      localizedText("No AI tool data found"),
                      localizedText("None of the supported AI apps or tools keep data in your Home folder."));
    empty->setObjectName(QStringLiteral("aidata.empty"));
    QPushButton* again =
        borderedButton(localizedText(BuiltInStringKey::actionNewScan), QStringLiteral("aidata.emptyNewScan"));
    connect(again, &QPushButton::clicked, model_, &AIDataViewModel::scan);
    movedOnEmpty_ = new InlineNotice({.text = {.style = TextStyle::callout,
                                               .tint = PaletteColor::success,
                                               .wrap = true,
                                               .alignment = Qt::AlignHCenter}});
    movedOnEmpty_->setObjectName(QStringLiteral("aidata.empty.moved"));
    // The whole width of the card: the sentence wraps there, centred.
    empty->actionsLayout()->addWidget(movedOnEmpty_);
    empty->addAction(again);
    return empty;
}

// Lays out the results page from top to bottom: coverage card, Select All, the list of tools and
// the bar. The figures, the rows and the bar's texts stay empty here; refresh() and rebuildList()
// fill them through the members set on the way.
QWidget* AIDataView::makeResults() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Less room above and below than beside: the rows get it, so a small window still shows several.
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(8);

    // The coverage card.
    auto* coverage = new GlassCard(20, 16);
    coverage->setObjectName(QStringLiteral("aidata.coverage"));
    coverage_ = coverage;
    coverage->contentLayout()->setSpacing(10);
    coverage->contentLayout()->addWidget(new TextLabel(
        localizedText(
            "Cache and downloaded models are both in this review. A model must be downloaded again if you "
            "remove it."),
        {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true}));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    // The third part of each tuple is the address of a member pointer, so the loop stores each new
    // label where refresh() later finds it to write the figure.
    for (const auto& [title, tint, figure] :
         {std::tuple{"Cache and logs", PaletteColor::success, &cacheFigure_},
          std::tuple{"Downloaded models", PaletteColor::accent, &modelsFigure_}}) {
        auto* part = new QVBoxLayout;
        part->setSpacing(4);
        part->addWidget(new TextLabel(localizedText(title), captionLook(tint)));
        *figure =
            new TextLabel(QString(), {.style = TextStyle::callout, .weight = QFont::DemiBold, .wrap = true});
        part->addWidget(*figure);
        // Keeps title and figure at the top of their column when the other column's figure wraps
        // to more lines.
        part->addStretch(1);
        columns->addLayout(part, 1);
    }
    coverage->contentLayout()->addLayout(columns);
    column->addWidget(coverage);

    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch(1);
    selectAll_ = borderedButton(localizedText("Select All"), QStringLiteral("aidata.selectAll"));
    // Works as a toggle by comparing whole sets: with five selectable entries and three selected,
    // a click selects all five; the next click finds the sets equal and clears the selection.
    // refresh() chooses the button's title by the same comparison, so the two must change
    // together.
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        const std::set<std::string> all = model_->selectableIDs();
        model_->setSelection(model_->selection() == all ? std::set<std::string>() : all);
    });
    selectRow->addWidget(selectAll_);
    column->addLayout(selectRow);

    // The list of tools.
    auto* listCard = new GlassCard(20, 8);
    listCard->setObjectName(QStringLiteral("aidata.list"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("aidata.list.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which the rows need since the horizontal scroll
    // bar is off: the stretching text column takes up the difference.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The rows' checkboxes take the focus, one after the other; the area around them only scrolls.
    scroll->setFocusPolicy(Qt::NoFocus);
    listContent_ = new QWidget;
    listContent_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(listContent_);
    listLayout_->setContentsMargins(8, 4, 8, 4);
    listLayout_->setSpacing(6);
    scroll->setWidget(listContent_);
    // The scroll area fills its page with the base colour; the list shows on the glass card instead.
    listContent_->setAutoFillBackground(false);
    listCard->contentLayout()->addWidget(scroll);
    column->addWidget(listCard, 1);
    // Ctrl+A in the list marks every entry that can be marked, of every tool.
    auto* markAll = new QAction(listCard);
    markAll->setShortcut(QKeySequence::SelectAll);
    // The shortcut works only while the focus is in the card or a widget inside it, so Ctrl+A
    // elsewhere in the window is left to others.
    markAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(markAll, &QAction::triggered, this, [this] {
        // refresh() disables the buttons and checkboxes during a removal but not this action, so
        // the phase is checked here. Unlike the Select All button, this does not toggle: pressing
        // it again leaves everything selected.
        if (model_->phase() != AIDataPhase::executing) model_->setSelection(model_->selectableIDs());
    });
    listCard->addAction(markAll);

    // The texts keep the room for the Trash line on one line; the buttons go under them sooner.
    const int trashLine = QFontMetrics(textStyleFont(TextStyle::caption2))
                              .horizontalAdvance(localizedText("Goes to the Trash — you can put it back"));
    // The least width comes from the translated sentence measured in the caption2 font, so it
    // follows the language. A sentence 240 pixels wide gives 240 + 32 = 272.
    bar_ = new ReviewBar({.identifier = QStringLiteral("aidata"),
                          .noticeTint = PaletteColor::warning,
                          .textsLeastWidth = trashLine + 32});
    bar_->setObjectName(QStringLiteral("aidata.bottomBar"));
    movedInBar_ = bar_->addNotice(QStringLiteral("aidata.moved"), PaletteColor::success);
    newScan_ =
        borderedButton(localizedText(BuiltInStringKey::actionNewScan), QStringLiteral("aidata.newScan"));
    connect(newScan_, &QPushButton::clicked, model_, &AIDataViewModel::scan);
    bar_->addAction(newScan_);
    // Nothing is moved here. The click sets a flag in the model, refresh() passes it to the
    // confirmation, and only the confirmation's callback starts the move.
    connect(bar_->moveButton(), &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    column->addWidget(bar_);
    return page;
}

// Makes one line of the list: checkbox or lock, title with badge above the path, and the size at
// the end. It registers the checkbox in checkboxes_, so it belongs to a rebuild that has cleared
// that map first.
QWidget* AIDataView::makeRow(const AIDataEntry& entry, const std::string& toolName) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(10);
    // Only entries the model calls actionable get a checkbox. The others show a lock and stay out
    // of checkboxes_, so refresh() and the tab order pass them by.
    if (AIDataViewModel::isActionable(entry)) {
        auto* box = new QCheckBox;
        box->setObjectName(QString::fromStdString("aidata.checkbox." + entry.id));
        // Tools share their entries' titles ("Logs", "Downloaded models"): the name says whose, and how
        // large.
        box->setAccessibleName(localizedText(
            "%@ of %@, %@",
            {entry.title, toolName, entry.sizeInBytes ? formatByteCount(*entry.sizeInBytes) : "—"}));
        // What a screen reader adds after the name: where the entry is and how large it is (a driver
        // reads the identifier there instead).
        if (!identifiersExposed()) {
            box->setAccessibleDescription(localizedText(
                "%@, %@",
                {entry.displayPath, entry.sizeInBytes ? formatByteCount(*entry.sizeInBytes) : "—"}));
        }
        // Set before the signal is connected, so that showing the present selection does not
        // report it back to the model as a click.
        box->setChecked(model_->selection().contains(entry.id));
        // The entry is captured by value: refresh() replaces shown_, from which the reference
        // comes, while an old row can still exist until its deferred deletion.
        connect(box, &QCheckBox::toggled, this, [this, entry](bool on) { model_->setSelected(entry, on); });
        // Entry ids have to be unique across all tools: emplace keeps the first box for an id, and
        // refresh() would not reach a second one.
        checkboxes_.emplace(entry.id, box);
        layout->addWidget(box, 0, Qt::AlignVCenter);
    } else {
        auto* lock = new SymbolLabel(QStringLiteral("lock.fill"), 16);
        lock->setObjectName(QString::fromStdString("aidata.protected." + entry.id));
        lock->setAccessibleName(localizedText("Protected"));
        // As wide as the symbol's size in every locked row, so that the texts of these rows begin
        // at one position.
        lock->setFixedWidth(16);
        layout->addWidget(lock, 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new TextLabel(QString::fromStdString(entry.title), {.weight = QFont::Medium}));
    if (QWidget* badge = categoryBadge(entry.category)) titleRow->addWidget(badge);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // A path reads left to right in every language, at the side where the row's texts begin.
    const Qt::Alignment pathSide =
        Qt::AlignAbsolute | Qt::AlignTop | (listContent_->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    auto* path = new TextLabel(
        QString::fromStdString(entry.displayPath),
        {.style = TextStyle::caption, .tone = TextTone::secondary, .maxLines = 1, .alignment = pathSide});
    // Folder names are free text: with automatic detection, one containing something like "<b>"
    // could be drawn as formatted text instead of as it is spelled.
    path->setTextFormat(Qt::PlainText);
    texts->addWidget(path);
    layout->addLayout(texts, 1);

    // Downloaded models stand out by a bold, accent-coloured size; the sizes of other categories
    // stay normal and secondary.
    const bool models = entry.category == AIDataCategory::models;
    TextLook sizeLook{.style = TextStyle::callout,
                      .weight = models ? QFont::Bold : QFont::Normal,
                      .tone = TextTone::secondary,
                      .alignment = Qt::AlignTrailing | Qt::AlignVCenter};
    if (models) sizeLook.tint = PaletteColor::accent;
    // A size that is not known shows a dash, which keeps it apart from an entry measured at zero
    // bytes.
    auto* size = new TextLabel(
        entry.sizeInBytes ? QString::fromStdString(formatByteCount(*entry.sizeInBytes)) : QStringLiteral("—"),
        sizeLook);
    size->setFont(
        systemFont(textStyleFont(TextStyle::callout).pointSizeF(), models ? QFont::Bold : QFont::Normal));
    // One width for all rows makes the sizes line up as a column, whatever the length of the
    // titles and paths.
    size->setFixedWidth(context_.sizeColumnWidth);
    layout->addWidget(size, 0, Qt::AlignVCenter);
    return row;
}

// Replaces all rows with those for shown_, which the caller must have updated before. Selection
// and enabled state are brought up to date by refresh() right afterwards.
void AIDataView::rebuildList() {
    // The map holds plain pointers to the boxes that are about to go, so it is emptied before the
    // rows are.
    checkboxes_.clear();
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // The widget is deleted later, from the event loop, so a row is not destroyed while one of
        // its own signals is still being handled. The layout item is a separate object that
        // takeAt() hands over, so it is deleted here; the closing stretch has an item but no
        // widget.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (const AIToolScanResult& result : shown_) {
        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 8, 0, 2);
        headerRow->setSpacing(8);
        const int symbolSize = QFontMetrics(textStyleFont(TextStyle::headline)).ascent() + 2;
        headerRow->addWidget(new SymbolLabel(QString::fromStdString(result.tool.symbol), symbolSize));
        // The name stays beside its icon, on either side of the list.
        headerRow->addWidget(new TextLabel(QString::fromStdString(result.tool.name),
                                           {.style = TextStyle::headline, .weight = QFont::DemiBold}));
        headerRow->addStretch(1);
        listLayout_->addWidget(header);
        // One pass over the tool's entries per category groups them without sorting. Entries in
        // the order history, cache, history become a cache heading with one row, then a history
        // heading with two rows in their original order.
        for (const CategoryLook& look : kCategoryLooks) {
            bool titled = false;
            for (const AIDataEntry& entry : result.entries) {
                if (entry.category != look.category) continue;
                // The heading is made at the first entry that matches, so a category without
                // entries leaves no empty heading.
                if (!titled) {
                    auto* title = new TextLabel(localizedText(look.title), captionLook(look.tint));
                    title->setContentsMargins(4, 4, 0, 0);
                    listLayout_->addWidget(title);
                    titled = true;
                }
                listLayout_->addWidget(makeRow(entry, result.tool.name));
            }
        }
    }
    listLayout_->addStretch(1);
    // Comes last because it walks the finished layout; new checkboxes would otherwise keep the tab
    // position given by their creation.
    orderTabs();
}

void AIDataView::orderTabs() {
    // Tab follows the page from top to bottom: Select All, the rows' checkboxes, then the bar's buttons.
    QWidget* previous = selectAll_;
    // The layout is walked rather than checkboxes_, since the layout holds the rows in the order
    // seen on the page. Headers and headings contain no checkbox and add nothing to the chain.
    for (int index = 0; index < listLayout_->count(); ++index) {
        QWidget* item = listLayout_->itemAt(index)->widget();
        if (!item) continue;
        for (auto* box : item->findChildren<QCheckBox*>()) {
            QWidget::setTabOrder(previous, box);
            previous = box;
        }
    }
    // With no checkbox in the list, previous is still Select All, so the chain goes straight from
    // there to New Scan.
    QWidget::setTabOrder(previous, newScan_);
    QWidget::setTabOrder(newScan_, bar_->moveButton());
}

// Runs each time the view is shown, not just the first time, so the model is handed the history
// again on every return to this screen.
void AIDataView::showEvent(QShowEvent* event) {
    model_->prepare(context_.history);
    QWidget::showEvent(event);
}

// Reads the model at the moment it is called, so the texts fit the selection of that moment. The
// confirm label is made from the same count and bytes as the bar's move button, so both name the
// same amount.
MoveConfirmationTexts AIDataView::confirmationTexts() const {
    const AppLanguage language = context_.loc.effectiveLanguage();
    const auto count = static_cast<std::int64_t>(model_->selectedEntries().size());
    return {.title = localizedFilled("Move %@ to the Trash?",
                                     QString::fromStdString(itemCountPhrase(count, language))),
            .message = aiDataConfirmationMessage(model_->selectionIncludesHistoryOrModels(),
                                                 model_->runningToolNames()),
            .confirmLabel =
                QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language))};
}

// Brings the whole view in line with the model and the Home folder grant. It keeps no record of
// what changed, so it can run after any change and as often as needed; only the list is compared
// first, because rebuilding it is the costly part.
void AIDataView::refresh() {
    const AIDataPhase phase = model_->phase();
    const AppLanguage language = context_.loc.effectiveLanguage();
    // The grant is tested before the phase: if it expires, the prompt replaces even a running scan
    // or existing results. The last branch covers the phases after a scan, including the removal,
    // so the results page stays up while entries are being moved.
    if (needsHomeGrant(context_.homeAccess.state()))
        page_ = Page::homePrompt;
    else if (phase == AIDataPhase::idle)
        page_ = Page::idle;
    else if (phase == AIDataPhase::scanning)
        page_ = Page::scanning;
    else
        page_ = model_->results().empty() ? Page::empty : Page::results;
    // The page's enum value is the index into this array, so its order has to match the order of
    // the Page enumerators.
    QWidget* pages[] = {homePrompt_, idle_, scanning_, empty_, results_};
    showPage(pages[static_cast<int>(page_)]);

    // Folders that could not be read matter only beside the outcome of a scan; on the other pages
    // the notice is cleared.
    unreadableNotice()->setNotice(page_ == Page::empty || page_ == Page::results
                                      ? unreadableFoldersNotice(model_->unreadableFolders())
                                      : std::nullopt);
    loadError_->setNotice(model_->loadError());

    // Comparing first keeps the rows, and with them the keyboard focus, when only the selection or
    // the progress changed. shown_ is assigned before the call because rebuildList() reads it.
    if (model_->results() != shown_) {
        shown_ = model_->results();
        rebuildList();
    }
    for (const auto& [id, box] : checkboxes_) {
        // Without the blocker, setChecked() would emit toggled and send the model its own
        // selection back, one entry at a time, with a further change signal possible from each.
        const QSignalBlocker quiet(box);
        box->setChecked(model_->selection().contains(id));
        box->setEnabled(phase != AIDataPhase::executing);
    }

    // Counts all entries found, not the selected ones, so the two figures stay the same while
    // boxes are ticked.
    const auto coverage = AIDataViewModel::cacheAndModelsSummary(model_->allEntries());
    cacheFigure_->setText(aiDataCoverageFigure(coverage.cacheCount, coverage.cacheBytes, language));
    modelsFigure_->setText(aiDataCoverageFigure(coverage.modelCount, coverage.modelBytes, language));

    selectAll_->setText(model_->selection() == model_->selectableIDs() ? localizedText("Deselect All")
                                                                       : localizedText("Select All"));
    // One thing at a time: while a removal runs, nothing may replace or change what it acts on.
    selectAll_->setEnabled(phase != AIDataPhase::executing);
    newScan_->setEnabled(phase != AIDataPhase::executing);
    const auto count = static_cast<std::int64_t>(model_->selectedEntries().size());
    const std::int64_t bytes = model_->selectedBytes();
    const bool executing = phase == AIDataPhase::executing;
    // The bytes travel as a double, and the callback rounds whatever figure it is given to whole
    // bytes: 1536.4 becomes 1536. It captures count and language by value, so it does not depend
    // on this call's variables. The last argument is false with nothing selected or during a
    // removal.
    bar_->countSelection(
        static_cast<double>(bytes),
        [count, language](double shown) {
            return QString::fromStdString(itemsAndBytesLine(count, std::llround(shown), language));
        },
        QString::fromStdString(moveToTrashTitle(count, bytes, false, language)), count > 0 && !executing);
    bar_->notice()->setNotice(model_->errorMessage());
    // Green when every item went, orange when some stayed.
    const std::optional<QString> moved = model_->movedText();
    const Tint movedTint =
        !model_->lastMove() || model_->lastMove()->complete() ? PaletteColor::success : PaletteColor::warning;
    // Both lines get the same text and colour, so the sentence is there whether the move left
    // entries behind or emptied the list.
    for (InlineNotice* line : {movedInBar_, movedOnEmpty_}) {
        line->messageLabel()->setTint(movedTint);
        line->setNotice(moved);
    }
    // Progress is passed only during a removal; in any other phase the bar is given nothing to
    // show.
    bar_->showMoving(executing ? std::optional(runProgressLine(model_->removalProgress())) : std::nullopt);

    // The model's flag is handed over on each refresh, also when it is false, so the confirmation
    // follows the model and not the click that asked for it.
    confirmation_.show(model_->showConfirmation());
}

}  // namespace novra
