#include "app/features/clean/clean_review_view.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/clean/clean_scanning_view.h"
#include "app/features/clean/model/clean_view_model.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hidden_protected_summary.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

constexpr int kCardMinimumWidth = 240;
constexpr int kGridSpacing = 12;
// The category cards made in one turn of the event loop.
constexpr std::size_t kCardsPerTurn = 8;
// How often at most the page takes in what a scan found while it runs.
constexpr qint64 kScanRefreshMs = 50;

TextLabel* secondaryLabel(const QString& text, TextStyle style) {
    return new TextLabel(text, {.style = style, .tone = TextTone::secondary, .wrap = true});
}

// One category of the summary: its title, what was found, what is selected, and "Review".
class CategoryCard : public GlassCard {
public:
    CategoryCard(const CleanCategorySummary& summary, AppLanguage language)
        : GlassCard(20, 16), language_(language) {
        setObjectName(QStringLiteral("clean.categoryCard.") +
                      QString::fromStdString(summary.category.rawValue));
        contentLayout()->setSpacing(8);
        // As many lines as the title needs: the cards of a row grow with the tallest.
        title_ = new TextLabel(QString::fromStdString(summary.title),
                               {.style = TextStyle::callout, .weight = QFont::DemiBold, .wrap = true});
        contentLayout()->addWidget(title_);
        found_ = figureRow(localizedText("Items found"));
        selected_ = figureRow(localizedText("Selected"));
        review =
            borderedButton(localizedText("Review"), QStringLiteral("clean.review.") +
                                                        QString::fromStdString(summary.category.rawValue));
        // Four cards show "Review": each is named with what it opens.
        review->setAccessibleName(localizedFilled("Review %@", title_->text()));
        contentLayout()->addSpacing(2);
        contentLayout()->addWidget(review);
        update(summary);
    }

    void update(const CleanCategorySummary& summary) {
        // Spelling out a figure is not free: only a figure that changed is spelled anew.
        if (!shown_ || shown_->foundCount != summary.foundCount || shown_->foundBytes != summary.foundBytes)
            found_->setText(value(summary.foundCount, summary.foundBytes));
        if (!shown_ || shown_->selectedCount != summary.selectedCount ||
            shown_->selectedBytes != summary.selectedBytes)
            selected_->setText(value(summary.selectedCount, summary.selectedBytes));
        shown_ = summary;
    }

    QPushButton* review;

protected:
    // The title is as tall as its lines at the width it got, so the card and its row grow with it.
    void resizeEvent(QResizeEvent* event) override {
        GlassCard::resizeEvent(event);
        const int needed = title_->heightForWidth(title_->width());
        if (needed > 0 && needed != title_->minimumHeight()) title_->setMinimumHeight(needed);
    }

private:
    QLabel* figureRow(const QString& label) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(secondaryLabel(label, TextStyle::caption));
        row->addStretch(1);
        auto* value = new TextLabel(QString(), {.style = TextStyle::caption, .weight = QFont::DemiBold});
        row->addWidget(value);
        contentLayout()->addLayout(row);
        return value;
    }
    QString value(std::int64_t count, std::int64_t bytes) const {
        return QString::fromStdString(itemsAndBytesLine(count, bytes, language_));
    }

    AppLanguage language_;
    std::optional<CleanCategorySummary> shown_;
    QLabel* title_;
    QLabel* found_;
    QLabel* selected_;
};

}  // namespace

// The category cards in as many columns of at least 240 points as the width holds.
class CategoryGrid : public QWidget {
public:
    CategoryGrid() : layout_(new QGridLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(kGridSpacing);
        // The rows shown keep their places while room is kept below them for the cards still to come.
        layout_->setAlignment(Qt::AlignTop);
    }

    // Takes the cards away.
    void clear() {
        for (CategoryCard* card : cards_) {
            layout_->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
        cards_.clear();
        columns_ = 0;
        expected_ = 0;
        keepRoom();
    }
    // Keeps room for `count` cards in all, so the grid and what is drawn around it do not move while the
    // rest of the cards are made.
    void expect(std::size_t count) {
        if (count == expected_) return;
        expected_ = count;
        keepRoom();
    }
    // Puts `cards` after the ones shown.
    void addCards(const std::vector<CategoryCard*>& cards) {
        const std::size_t first = cards_.size();
        cards_.insert(cards_.end(), cards.begin(), cards.end());
        if (columns_ != columnsFor(width())) {
            arrange(width());
            return;
        }
        for (std::size_t i = first; i < cards_.size(); ++i) place(i);
        showPlaced();
        keepRoom();
    }
    const std::vector<CategoryCard*>& cards() const { return cards_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int columns = columnsFor(width);
        const int rows = (int(cards_.size()) + columns - 1) / columns;
        int height = 0;
        for (int row = 0; row < rows; ++row) {
            int tallest = 0;
            for (int column = 0; column < columns && row * columns + column < int(cards_.size()); ++column) {
                tallest = std::max(tallest, cards_[std::size_t(row * columns + column)]->sizeHint().height());
            }
            height += tallest + (row > 0 ? kGridSpacing : 0);
        }
        return height;
    }
    QSize sizeHint() const override {
        return QSize(kCardMinimumWidth, heightForWidth(std::max(width(), kCardMinimumWidth)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    static int columnsFor(int width) {
        return std::max(1, (width + kGridSpacing) / (kCardMinimumWidth + kGridSpacing));
    }

    void arrange(int width) {
        const int columns = columnsFor(width);
        if (columns == columns_) return;
        columns_ = columns;
        for (CategoryCard* card : cards_) layout_->removeWidget(card);
        for (int column = 0; column < layout_->columnCount(); ++column) layout_->setColumnStretch(column, 0);
        for (std::size_t i = 0; i < cards_.size(); ++i) place(i);
        for (int column = 0; column < columns; ++column) layout_->setColumnStretch(column, 1);
        showPlaced();
        keepRoom();
    }

    // While cards are still to come, the grid is as tall as it will be with them all (their rows as tall
    // as the tallest made); then as tall as its cards.
    void keepRoom() {
        int height = 0;
        if (!cards_.empty() && cards_.size() < expected_) {
            const int columns = std::max(columns_, 1);
            const int rows = (int(expected_) + columns - 1) / columns;
            int tallest = 0;
            for (const CategoryCard* card : cards_) tallest = std::max(tallest, card->sizeHint().height());
            height = rows * tallest + (rows - 1) * kGridSpacing;
        }
        if (height != minimumHeight()) setMinimumHeight(height);
        updateGeometry();
    }

    void place(std::size_t i) {
        layout_->addWidget(cards_[i], int(i) / columns_, int(i) % columns_, Qt::AlignTop);
    }
    // Shows the cards at their places: a card shown before it is placed would be drawn over the others
    // for a moment.
    void showPlaced() {
        layout_->activate();
        for (CategoryCard* card : cards_) card->show();
    }

    QGridLayout* layout_;
    std::vector<CategoryCard*> cards_;
    std::size_t expected_ = 0;
    int columns_ = 0;
};

CleanReviewView::CleanReviewView(CleanViewModel& model, const LocalizationManager& loc, QWidget* parent)
    : QWidget(parent), model_(model), loc_(loc) {
    installDesignAccessibility();
    setObjectName(QStringLiteral("clean.review"));
    stack_ = new QVBoxLayout(this);
    // Margins and gaps that leave the list room in the smallest window (900×600) while a scan runs.
    stack_->setContentsMargins(24, 14, 24, 14);
    stack_->setSpacing(8);
    stack_->addWidget(buildHeader());
    stack_->addWidget(buildNotice());
    stack_->addWidget(buildPartialScanNotice());
    scanning_ = new CleanScanningView(loc_.effectiveLanguage(), [this] { return model_.scanFigures(); });
    stack_->addWidget(scanning_);
    stack_->addWidget(buildCategorySummary(), 1);
    back_ = new AccentLinkButton(localizedText("Back"), QStringLiteral("chevron.left"));
    back_->setObjectName(QStringLiteral("clean.backToCategories"));
    stack_->addWidget(back_, 0, Qt::AlignLeading);
    stack_->addWidget(buildPathList(), 1);
    hidden_ = new HiddenProtectedSummary(loc_, 0);
    stack_->addWidget(hidden_);
    stack_->addWidget(buildSelectionBar());

    connect(scanning_, &CleanScanningView::stopRequested, &model_, &CleanViewModel::stopScan);
    connect(back_, &QPushButton::clicked, this, [this] {
        // Back on the summary, the focus returns to the button that opened the page (made anew when the
        // categories changed meanwhile).
        const CleanPathReview left = pathReview_;
        openPage(CleanPathReview::summary(), opener(left));
        if (QPushButton* made = opener(left); !made->hasFocus()) made->setFocus(Qt::OtherFocusReason);
    });
    connect(&model_, &CleanViewModel::changed, this, &CleanReviewView::scheduleRefresh);
    setMainControl(this, scanning_->stopButton());
    refresh();
    orderFocus();
}

void CleanReviewView::orderFocus() {
    // Tab follows the page top to bottom; the category cards are made after the bar below them. The
    // chain starts at a control that can take the focus, or Qt would not move the rest.
    std::vector<QWidget*> chain{scanning_->stopButton()};
    for (CategoryCard* card : grid_->cards()) chain.push_back(card->review);
    for (QWidget* next :
         {static_cast<QWidget*>(reviewAll_), static_cast<QWidget*>(back_), static_cast<QWidget*>(selectAll_),
          static_cast<QWidget*>(list_), static_cast<QWidget*>(bar_->moveButton())}) {
        chain.push_back(next);
    }
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

CleanReviewView::~CleanReviewView() = default;

QWidget* CleanReviewView::buildHeader() {
    headerElement_ = new AccessibleSummary;
    headerElement_->setObjectName(QStringLiteral("clean.reviewHeader"));
    headerElement_->setAccessibleName(localizedText("Recoverable space"));
    auto* layout = new QVBoxLayout(headerElement_);
    layout->setContentsMargins(4, 0, 4, 0);
    header_ = new ByteHeroMetric(0, localizedText("Recoverable"), QString());
    layout->addWidget(header_);
    return headerElement_;
}

QWidget* CleanReviewView::buildNotice() {
    notice_ =
        new InlineNotice({.text = {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true},
                          .tint = PaletteColor::warning,
                          .symbol = QStringLiteral("lock.shield.fill"),
                          .symbolSize = QFontMetrics(textStyleFont(TextStyle::title3)).height(),
                          .title = localizedText("Some areas couldn’t be read"),
                          .frame = NoticeLook::Frame::edgedCard,
                          .spacing = 10});
    notice_->setObjectName(QStringLiteral("clean.unreadableAreas"));
    notice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return notice_;
}

QWidget* CleanReviewView::buildPartialScanNotice() {
    const QFont font = textStyleFont(TextStyle::callout, QFont::DemiBold);
    partialScanNotice_ = new InlineNotice({.text = {.style = TextStyle::callout,
                                                    .weight = QFont::DemiBold,
                                                    .tint = PaletteColor::warning,
                                                    .wrap = true},
                                           .tint = PaletteColor::warning,
                                           .symbol = QStringLiteral("exclamationmark.triangle.fill"),
                                           .symbolSize = QFontMetrics(font).height(),
                                           .frame = NoticeLook::Frame::edgedCard,
                                           .spacing = 10});
    partialScanNotice_->setObjectName(QStringLiteral("clean.partialScan"));
    partialScanNotice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return partialScanNotice_;
}

QWidget* CleanReviewView::buildCategorySummary() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("clean.categorySummaryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Tab goes to the cards' buttons, not to the area that holds them.
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("clean.categorySummary"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    column->addWidget(new TextLabel(localizedText("Review by category"),
                                    {.style = TextStyle::callout, .weight = QFont::DemiBold}));
    column->addWidget(
        secondaryLabel(localizedText("Open a category to see each path before anything goes to the Trash."),
                       TextStyle::caption));
    grid_ = new CategoryGrid;
    column->addWidget(grid_);
    reviewAll_ = borderedButton(localizedText("Review all paths"), QStringLiteral("clean.reviewAll"),
                                QStringLiteral("list.bullet"));
    // The eye follows the page to the list that replaced the summary.
    connect(reviewAll_, &QPushButton::clicked, this, [this] { openPage(CleanPathReview::all(), list_); });
    column->addWidget(reviewAll_, 0, Qt::AlignLeading);
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    summary_ = scroll;
    return scroll;
}

QWidget* CleanReviewView::buildPathList() {
    listModel_ = new CandidateListModel(QStringLiteral("clean.item."), this);
    listModel_->setSelection([this](const Uuid& id) { return model_.selection().contains(id); });
    // Findings arrive and leave the list along the list spring.
    list_ = new CandidateListView(listModel_, CandidateRow::Style::review, nullptr,
                                  CandidateListView::RowMoves::arriveAndLeave);
    list_->setObjectName(QStringLiteral("clean.list"));
    // In a short window the list may shrink below a row; it scrolls.
    list_->setMinimumHeight(24);
    list_->setAccessibleName(localizedText("Items found"));
    delegate_ = list_->rowDelegate();
    GlassCard* card = list_->card();
    card->contentLayout()->setSpacing(0);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new TextLabel(localizedText("Items found"),
                                 {.style = TextStyle::callout, .weight = QFont::DemiBold}));
    listCount_ = new TextLabel(
        QString(), {.style = TextStyle::caption, .weight = QFont::DemiBold, .tone = TextTone::secondary});
    listCount_->setObjectName(QStringLiteral("clean.listCount"));
    row->addWidget(listCount_);
    row->addStretch(1);
    selectAll_ = new BulkSelectionButton(BulkSelectionButton::Scope::all);
    selectAll_->setObjectName(QStringLiteral("clean.selectAll"));
    row->addWidget(selectAll_);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Midlight);
    card->contentLayout()->insertWidget(0, header);
    card->contentLayout()->insertWidget(1, divider);

    auto* selectAllShortcut =
        new QShortcut(QKeySequence::SelectAll, card, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(selectAllShortcut, &QShortcut::activated, selectAll_, &QAbstractButton::click);
    connect(selectAll_, &QAbstractButton::clicked, this,
            [this] { model_.toggleSelection(listModel_->listedCandidates()); });
    connect(delegate_, &CandidateRow::groupToggleRequested, this, [this](const QModelIndex& header) {
        model_.toggleSelection(listModel_->groupItems(listModel_->groupAt(header.row())));
    });
    connect(listModel_, &CandidateListModel::itemToggled, this,
            [this](const Uuid& id, bool selected) { model_.setItemSelected(id, selected); });
    listPanel_ = card;
    return card;
}

QWidget* CleanReviewView::buildSelectionBar() {
    // In a narrow window the button goes under the texts (which wrap, so 120 of them and the gap of 8
    // beside the button will do) rather than being cut.
    bar_ =
        new ReviewBar({.identifier = QStringLiteral("clean"),
                       .textsLeastWidth = 120 + 8,
                       .trashNote = {.symbolSize = QFontMetrics(textStyleFont(TextStyle::caption2)).ascent()},
                       .buttonsGap = 8});
    bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar_->moveButton()->setIcon(tintedSymbolIcon(QStringLiteral("trash"), Palette::onGradient()));
    connect(bar_->moveButton(), &QPushButton::clicked, this, [this] { model_.requestMove(reviewScope()); });
    return bar_;
}

void CleanReviewView::setPathReview(const CleanPathReview& page) {
    if (page == pathReview_) return;
    pathReview_ = page;
    refresh();
}

void CleanReviewView::openPage(const CleanPathReview& page, QWidget* control) {
    takesFocus_ = control;
    setPathReview(page);
    takesFocus_ = nullptr;
    if (control->isVisible() && !control->hasFocus()) giveFocus(control);
}

void CleanReviewView::giveFocus(QWidget* control) {
    // The list on its first row, so the keyboard and assistive technologies are on an item of it.
    if (control == list_ && !list_->currentIndex().isValid() && listModel_->rowCount() > 0)
        list_->setCurrentIndex(listModel_->index(0, 0));
    control->setFocus(Qt::OtherFocusReason);
}

QPushButton* CleanReviewView::opener(const CleanPathReview& page) const {
    if (page.page() == CleanPathReview::Page::category) {
        const QString card = QString::fromStdString("clean.categoryCard." + page.categoryID());
        for (CategoryCard* made : grid_->cards())
            if (made->objectName() == card) return made->review;
    }
    return reviewAll_;
}

CleanTrashScope CleanReviewView::reviewScope() const {
    if (pathReview_.page() == CleanPathReview::Page::category) {
        return CleanTrashScope::forCategory(pathReview_.categoryID());
    }
    return CleanTrashScope::allSelected();
}

QString CleanReviewView::detailText() const {
    const AppLanguage language = loc_.effectiveLanguage();
    QString text = localizedText("%@ selected of %@ found", {itemCountPhrase(figures_.headerCount, language),
                                                             itemCountPhrase(figures_.foundCount, language)});
    if (figures_.headerBytes < figures_.foundBytes) {
        text +=
            QStringLiteral(" · ") + localizedText("%@ in total", {byteCountInSentence(figures_.foundBytes)});
    }
    return text;
}

QString CleanReviewView::accessibilityValue() const {
    return localizedText("%@ selected", {byteCountInSentence(figures_.headerBytes)}) + QStringLiteral(", ") +
           detailText();
}

TickingLabel* CleanReviewView::selectionSummary() const { return bar_->summary(); }
GradientButtonStyle* CleanReviewView::moveButton() const { return bar_->moveButton(); }

void CleanReviewView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // While a scan hands over a burst of findings, the model takes a batch every turn; the page follows at
    // most every kScanRefreshMs and shows the batches of that time together, rather than being laid out
    // and drawn once per batch.
    qint64 wait = 0;
    if (model_.phase() == CleanViewModel::Phase::scanning && lastRefresh_.isValid())
        wait = std::max<qint64>(0, kScanRefreshMs - lastRefresh_.elapsed());
    QTimer::singleShot(int(wait), this, [this] {
        if (refreshQueued_) refresh();
    });
}

void CleanReviewView::refreshNow() { refresh(); }

void CleanReviewView::refresh() {
    refreshQueued_ = false;
    lastRefresh_.start();
    const CleanViewModel::Phase phase = model_.phase();
    const bool scanning = phase == CleanViewModel::Phase::scanning;
    const bool review = phase == CleanViewModel::Phase::review;
    // A scan shows every category as it grows, whatever page was open.
    const CleanPathReview page = scanning ? CleanPathReview::all() : pathReview_;
    figures_ = model_.reviewFigures(page);
    const AppLanguage language = loc_.effectiveLanguage();

    // The parts of the page that come and go move along the phase spring when the phase changed, along
    // the list spring when the number of unprotected findings did, and not at all for a change of page.
    const std::size_t unprotected = model_.candidates().size() - std::size_t(figures_.protectedCount);
    partsSpring_.reset();
    if (shownPhase_ && *shownPhase_ != phase) {
        partsSpring_ = Spring::phaseChange();
    } else if (shownUnprotected_ && *shownUnprotected_ != unprotected) {
        partsSpring_ = Spring::listChange();
    }
    shownPhase_ = phase;
    shownUnprotected_ = unprotected;

    header_->setBytes(figures_.headerBytes);
    header_->setDetail(detailText());
    headerElement_->setAccessibleValue(accessibilityValue());

    const auto& roots = model_.inaccessibleRoots();
    const bool noticeShown = !notice_->isHidden();
    notice_->setNotice(roots.empty() ? std::nullopt
                                     : std::optional(localizedText(
                                           "macOS denied access to %@. Grant access in System "
                                           "Settings › Privacy & Security for a full scan.",
                                           {itemCountPhrase(std::int64_t(roots.size()), language)})));
    movePart(notice_, noticeShown);
    showPart(scanning_, scanning);
    // New findings show in the card at once; the card samples the scan's progress in between.
    if (scanning) scanning_->sampleNow();
    const bool partialShown = !partialScanNotice_->isHidden();
    partialScanNotice_->setNotice(
        review && model_.isPartialScan()
            ? std::optional(
                  localizedText("You stopped the scan early, so this review lists only what it had found."))
            : std::nullopt);
    movePart(partialScanNotice_, partialShown);

    const bool showSummary =
        review && pathReview_.page() == CleanPathReview::Page::summary && model_.hasUnprotectedCandidates();
    // The cards and the list take the page's room and are drawn anew on every step of a move over them,
    // which costs more than a turn may take with many cards: they change at once, the smaller parts
    // around them move.
    // A page opened shows its rows at once: they are in the list before it shows.
    if (!showSummary) refreshList();
    // A change of page that is for a control lets go of the keyboard first: a control hidden or disabled
    // with the keyboard on it would hand it to the next one that can take it (the bar's button, which the
    // new page may disable, then the sidebar) on the way. The control takes it once the new page is laid
    // out, so what it and its current row say of themselves (shown, where) is already true then.
    const bool showBack = review && pathReview_.page() != CleanPathReview::Page::summary;
    if (takesFocus_) {
        if (QWidget* holder = QApplication::focusWidget();
            holder && isAncestorOf(holder) && holder != takesFocus_)
            holder->clearFocus();
    }
    summary_->setVisible(showSummary);
    showPart(back_, showBack);
    listPanel_->setVisible(!showSummary);
    if (takesFocus_ && takesFocus_->isVisible()) {
        if (layout()) layout()->activate();
        giveFocus(takesFocus_);
    }
    if (showSummary) refreshCategoryCards();

    showPart(hidden_, figures_.protectedCount >= 1);
    hidden_->setCount(figures_.protectedCount);

    // The summary counts to the selected bytes along the list spring.
    const std::int64_t count = figures_.barCount;
    bar_->countSelection(
        double(figures_.barBytes),
        [count, language](double shown) {
            return QString::fromStdString(itemsAndBytesLine(count, std::llround(shown), language));
        },
        QString::fromStdString(moveToTrashTitle(figures_.barCount, figures_.barBytes, false, language)),
        figures_.barCount > 0 && !scanning);
}

void CleanReviewView::showPart(QWidget* part, bool shown) {
    const bool wasShown = !part->isHidden();
    part->setVisible(shown);
    movePart(part, wasShown);
}

void CleanReviewView::movePart(QWidget* part, bool wasShown) {
    const bool shown = !part->isHidden();
    if (shown == wasShown || !partsSpring_) return;
    // Back as it was for a moment, so the move starts from what was drawn.
    part->setVisible(wasShown);
    if (shown) {
        slideIn(part, {0, 0}, *partsSpring_);
    } else {
        shrinkOut(part, *partsSpring_);
    }
}

void CleanReviewView::refreshList() {
    const bool scanning = model_.phase() == CleanViewModel::Phase::scanning;
    const CleanPathReview page = scanning ? CleanPathReview::all() : pathReview_;
    const auto& candidates = model_.candidates();
    const ListKey key{.count = candidates.size(),
                      .first = candidates.empty() ? std::nullopt : std::optional<Uuid>(candidates.front().id),
                      .last = candidates.empty() ? std::nullopt : std::optional<Uuid>(candidates.back().id),
                      .rules = model_.rulesByID().size(),
                      .page = page};
    // Findings that only grew (a scan going on) are added to the list as they are; a new scan, another page
    // or other findings build it anew. Either way the rows come in the order of the category summaries.
    const bool grew = listKey_ && listKey_->rules == key.rules && listKey_->page == key.page &&
                      listKey_->count < key.count && (listKey_->count == 0 || listKey_->first == key.first) &&
                      (listKey_->count == 0 || candidates[listKey_->count - 1].id == *listKey_->last);
    // The list reads the state of each finding as it arrives; a change of the selection of the findings
    // listed before is told to it.
    const bool selectionMoved = listSelection_ != model_.selectionRevision();
    const auto place = [this,
                        page](const Candidate& candidate) -> std::optional<CandidateListModel::Placement> {
        const std::string* title = model_.reviewGroupTitle(candidate, page);
        if (!title) return std::nullopt;
        return CandidateListModel::Placement{candidate.category.rawValue, QString::fromStdString(*title)};
    };
    if (grew) {
        listModel_->addSorted({candidates.begin() + std::ptrdiff_t(listKey_->count), candidates.end()},
                              place);
        if (selectionMoved) listModel_->selectionChanged();
    } else if (key == listKey_) {
        if (selectionMoved) listModel_->selectionChanged();
    } else {
        // In one step, so the rows that stay stay still and only the new and the gone ones move.
        listModel_->setSorted(candidates, place);
    }
    listKey_ = key;
    listSelection_ = model_.selectionRevision();
    listCount_->setText(QString::fromStdString(
        groupedCount(std::int64_t(listModel_->listedCount()), loc_.effectiveLanguage())));
    selectAll_->setState(listModel_->listState());
}

void CleanReviewView::refreshCategoryCards() {
    const std::vector<CleanCategorySummary> summaries = model_.categoryFigures();
    std::vector<std::string> categories;
    for (const CleanCategorySummary& summary : summaries) categories.push_back(summary.category.rawValue);
    if (categories != cardCategories_) {
        cardCategories_ = categories;
        grid_->clear();
    }
    grid_->expect(summaries.size());
    const std::size_t made = grid_->cards().size();
    for (std::size_t i = 0; i < made; ++i) grid_->cards()[i]->update(summaries[i]);
    if (made == summaries.size()) return;
    // The first cards now, the rest on the next turns: the top of the grid shows at once and a review of
    // many categories never holds the interface up.
    std::vector<CategoryCard*> cards;
    const AppLanguage language = loc_.effectiveLanguage();
    const std::size_t end = std::min(summaries.size(), made + kCardsPerTurn);
    for (std::size_t i = made; i < end; ++i) {
        const CleanCategorySummary& summary = summaries[i];
        auto* card = new CategoryCard(summary, language);
        const std::string category = summary.category.rawValue;
        connect(card->review, &QPushButton::clicked, this,
                [this, category] { openPage(CleanPathReview::category(category), list_); });
        cards.push_back(card);
    }
    grid_->addCards(cards);
    orderFocus();
    if (end < summaries.size()) scheduleRefresh();
}

}  // namespace novra
