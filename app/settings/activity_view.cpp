/*
 * Shows the operation history and lets the user search, filter, reload and clear it. Input goes to
 * the view model, and its changed signal brings control back to render(), which picks one of five
 * stacked pages through state() and refills the list when that page is due. The list is a flat
 * two-column model rebuilt from the session groups, in which detail rows carry a mark that tells
 * the row delegate to wrap them. The history itself reaches the model only when the view is shown.
 */
#include "app/settings/activity_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/settings/critical_button.h"
#include "app/settings/model/schedule_status_text.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"

namespace novra {

namespace {

// How one recorded outcome looks in the list. `outcome` is compared with the text stored in the
// record, so it must match that text exactly; `label` is the untranslated text that fillList()
// passes to localizedText().
struct OutcomeLook {
    const char* outcome;
    const char* symbol;
    std::optional<PaletteColor> colour;  // none: the secondary text colour
    const char* label;
};

constexpr OutcomeLook kOutcomeLooks[] = {
    {"trashed", "trash", PaletteColor::success, "Moved to the Trash"},
    // Done as asked, not a failure: a neutral mark that says so.
    {"removedPermanently", "minus.circle.fill", std::nullopt, "Permanently removed"},
    {"refusedProtected", "lock.fill", PaletteColor::warning, "Denied by protection"},
    {"failed", "exclamationmark.triangle.fill", PaletteColor::danger, "Failed"},
    {"skippedMissing", "questionmark.circle", std::nullopt, "Skipped: the item no longer existed"},
    {"pendingPermanent", "clock.badge.exclamationmark", PaletteColor::warning, "Permanent removal started"},
};
// Stands in for an outcome the table does not list, so that such a record still gets a row with a
// neutral symbol instead of being dropped.
constexpr OutcomeLook kUnknownOutcome{"", "circle", std::nullopt, "Unknown result"};

// The reference stays valid after the call, as both the table and the fallback live as long as the
// program.
const OutcomeLook& outcomeLook(const std::string& outcome) {
    for (const OutcomeLook& look : kOutcomeLooks) {
        if (outcome == look.outcome) return look;
    }
    return kUnknownOutcome;
}

// Marks that keep a path or a size in its left-to-right order inside a right-to-left list.
QString leftToRight(const QString& text) { return QChar(0x200E) + text + QChar(0x200E); }

// A dash means the size is not known. A known size of 0 is formatted like every other number.
QString sizeText(const std::optional<std::int64_t>& bytes) {
    return bytes ? leftToRight(QString::fromStdString(formatByteCount(*bytes))) : localizedText("—");
}

// Used both to fix the width of the second column and, in the delegate's sizeHint(), to work out
// what is left for the first; the two must agree or the details are measured at the wrong width.
constexpr int kSizeColumnWidth = 96;
// Must differ from Qt::UserRole + 1, under which path rows keep their untranslated label.
constexpr int kDetailRole = Qt::UserRole + 2;
constexpr int kDetailLines = 2;

// Rows that are not details hold nothing under this role, which reads as an empty string and so
// gives false.
bool isDetail(const QModelIndex& index) { return index.data(kDetailRole).toString() == "detail"; }

// `text` broken into at most `lines` lines of `width` pixels, the last one cut with an ellipsis.
QString fittedLines(const QString& text, const QFont& font, int width, int lines) {
    // Before the view has a usable width there is nothing to wrap to, so the text is returned
    // whole.
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when it has to, so that a long path without spaces still fits the
    // width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, because it decides
        // how much text the line takes.
        line.setLineWidth(width);
        // With two lines, the first is stored as laid out and this is reached on the second. It
        // takes all the text left from there, not just its own share, so the ellipsis shows that
        // more follows; a remainder that fits is left uncut.
        if (shown.size() == lines - 1) {
            shown.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        shown.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown.join(QChar::LineSeparator);
}

}  // namespace

// The rows of the history: paths as PathDirectionDelegate draws them; a record's detail, in the interface
// language, on up to two lines.
class ActivityRowDelegate : public PathDirectionDelegate {
public:
    using PathDirectionDelegate::PathDirectionDelegate;

    // The height of a detail depends on how it wraps, so the cell is given its real width first:
    // in a viewport 600 pixels wide, 600 - 96 = 504. This relies on the list having no
    // indentation. The base sizeHint() prepares the option a second time, which does no harm
    // because the text is read afresh from the index rather than wrapped twice.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!isDetail(index)) return PathDirectionDelegate::sizeHint(option, index);
        QStyleOptionViewItem fitted = option;
        const auto* view = qobject_cast<const QAbstractItemView*>(parent());
        if (view) fitted.rect = QRect(0, 0, view->viewport()->width() - kSizeColumnWidth, 1);
        initStyleOption(&fitted, index);
        return QStyledItemDelegate::sizeHint(fitted, index);
    }

protected:
    // Details skip the path delegate's version on purpose: they are sentences in the interface
    // language and keep the direction of the list, whereas paths are forced to run left to right.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        if (!isDetail(index)) {
            PathDirectionDelegate::initStyleOption(option, index);
            return;
        }
        QStyledItemDelegate::initStyleOption(option, index);
        const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
        // Asks the style for the text area alone, so the room taken by the icon and the style's
        // margins is not counted as room for text.
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget).width();
        option->text = fittedLines(option->text, option->font, width - 4, kDetailLines);
        option->features |= QStyleOptionViewItem::WrapText;
    }
};

void PathDirectionDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->direction != Qt::RightToLeft) return;
    // Text in a path's own order, on the side and with the symbol where a right-to-left list puts them.
    option->direction = Qt::LeftToRight;
    // Qt mirrors the usual left position in a right-to-left row. With the direction now set to
    // left-to-right nothing is mirrored any more, so the right side has to be named outright, for
    // the symbol here and for the text below.
    option->decorationPosition = QStyleOptionViewItem::Right;
    option->displayAlignment = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
}

// Builds the toolbar, the five pages and the footer, then connects the model. The first render()
// comes last because it touches widgets that are created only in this body, such as the title of
// the search page.
ActivityView::ActivityView(std::shared_ptr<const HistoryContainer> history, AppLanguage language,
                           QWidget* parent)
    : QWidget(parent),
      history_(std::move(history)),
      language_(language),
      search_(new QLineEdit),
      filter_(new QComboBox),
      reload_(new QToolButton),
      content_(new QStackedWidget),
      list_(new QTreeView),
      rows_(new QStandardItemModel(this)),
      footer_(new QWidget),
      clearSpinner_(new NovraSpinner(14, 2)),
      clear_(borderedButton(localizedText("Clear History"), "activity.clear", "trash")) {
    setObjectName("settings.activity");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(24, 12, 24, 12);
    toolbar->setSpacing(12);
    search_->setObjectName("activity.search");
    search_->setPlaceholderText(localizedText("Search by path"));
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    filter_->setObjectName("activity.filter");
    filter_->setAccessibleName(localizedText("Filter by Result"));
    filter_->setToolTip(localizedText("Filter records by operation result"));
    // Items are added in the order of the array, so a combo box index is also an index into
    // kAllActivityOutcomeFilters; the handler below depends on that.
    for (ActivityOutcomeFilter filter : kAllActivityOutcomeFilters) filter_->addItem(title(filter));
    reload_->setObjectName("activity.reload");
    reload_->setIcon(tintedSymbolIcon("arrow.clockwise", Palette::secondaryText(this)));
    reload_->setAutoRaise(true);
    reload_->setAccessibleName(localizedText(BuiltInStringKey::actionRefresh));
    reload_->setToolTip(localizedText("Reload the operation history"));
    toolbar->addWidget(search_, 1);
    toolbar->addWidget(filter_);
    toolbar->addWidget(reload_);
    layout->addLayout(toolbar);

    // Content: loading, empty, list, no match for the filter, no match for the search.
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(24, 24, 24, 24);
    loadingLayout->addWidget(new ScanningCard(localizedText("Loading the history…")), 0, Qt::AlignCenter);
    // The pages are chosen by casting State to an index, so they must be added in the order of its
    // values: this is page 0, and a page inserted or moved here needs the same change in the enum.
    content_->addWidget(loading);

    auto* empty =
        new HeroState("clock.arrow.circlepath", PaletteColor::accent, true, localizedText("No Activity Yet"),
                      localizedText("Novra operations appear here: every item moved to the Trash, "
                                    "skipped, denied by protection, or failed is recorded per cleanup "
                                    "session."));
    empty->setObjectName("activity.empty");
    content_->addWidget(empty);

    auto* listHolder = new QWidget;
    auto* listLayout = new QVBoxLayout(listHolder);
    listLayout->setContentsMargins(24, 0, 24, 24);
    auto* listCard = new GlassCard(20, 6);
    list_->setObjectName("activity.list");
    list_->setModel(rows_);
    list_->setItemDelegateForColumn(0, new ActivityRowDelegate(list_));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    // Cutting the middle keeps both the start of a path and its file name in sight.
    list_->setTextElideMode(Qt::ElideMiddle);
    // Takes focus so the keys scroll it; the current row is drawn selected, as the focus mark.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setAccessibleName(localizedText(BuiltInStringKey::navActivity));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    // Every row is top-level, so indentation would only waste width, and sizeHint() counts on the
    // first column being free of it.
    list_->setIndentation(0);
    // Both the viewport's fill and the base colour have to go for the card behind the list to show
    // through.
    list_->viewport()->setAutoFillBackground(false);
    QPalette clear = list_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(clear);
    // A detail's two lines follow the width of the list.
    connect(list_->header(), &QHeaderView::sectionResized, list_, [this](int section) {
        // A new layout makes the view ask for row heights again. Only the first column holds
        // wrapped text, and the second has a fixed width.
        if (section == 0) list_->doItemsLayout();
    });
    listCard->contentLayout()->addWidget(list_);
    listLayout->addWidget(listCard);
    content_->addWidget(listHolder);

    auto* noMatch = new HeroState("line.3.horizontal.decrease.circle", PaletteColor::accent, true,
                                  localizedText("No Records Match This Filter"),
                                  localizedText("Adjust the result filter to see other entries."));
    noMatch->setObjectName("activity.noMatch");
    content_->addWidget(noMatch);

    noSearchMatch_ = new QWidget;
    noSearchMatch_->setObjectName("activity.noSearchMatch");
    auto* noSearchLayout = new QVBoxLayout(noSearchMatch_);
    noSearchLayout->addStretch();
    auto* magnifier = new QLabel;
    magnifier->setPixmap(symbolIcon("magnifyingglass").pixmap(40, 40));
    noSearchLayout->addWidget(magnifier, 0, Qt::AlignHCenter);
    // Left empty here; render() fills in the search text each time this page is shown.
    noSearchMatchTitle_ = new TextLabel(
        {},
        {.style = TextStyle::title3, .weight = QFont::DemiBold, .wrap = true, .alignment = Qt::AlignHCenter});
    noSearchLayout->addWidget(noSearchMatchTitle_);
    noSearchLayout->addWidget(new TextLabel(localizedText("Check the spelling or try a new search."),
                                            {.style = TextStyle::callout,
                                             .tone = TextTone::secondary,
                                             .wrap = true,
                                             .alignment = Qt::AlignHCenter}));
    noSearchLayout->addStretch();
    content_->addWidget(noSearchMatch_);
    layout->addWidget(content_, 1);

    // Footer.
    auto* footerLayout = new QVBoxLayout(footer_);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(Palette::hairline(this))));
    footerLayout->addWidget(divider);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(24, 10, 24, 10);
    footerRow->setSpacing(10);
    footerRow->addStretch();
    footerRow->addWidget(clearSpinner_);
    clear_->setToolTip(localizedText("Delete the operation history. No file is touched."));
    tintCritical(clear_, "trash");
    footerRow->addWidget(clear_);
    footerLayout->addLayout(footerRow);
    layout->addWidget(footer_);

    connect(search_, &QLineEdit::textChanged, &model_, &ActivityViewModel::setSearchText);
    // activated is sent when the user picks an item, not when code changes the index. The range
    // check also covers -1, which a combo box uses for no choice.
    connect(filter_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kAllActivityOutcomeFilters.size()))
            model_.setOutcomeFilter(kAllActivityOutcomeFilters[static_cast<std::size_t>(index)]);
    });
    connect(reload_, &QToolButton::clicked, &model_, &ActivityViewModel::load);
    connect(clear_, &QPushButton::clicked, this, &ActivityView::askToClear);
    connect(&model_, &ActivityViewModel::changed, this, &ActivityView::render);
    render();
}

// The order of the checks matters. Loading counts only while there are no records, so a reload
// keeps the present list on screen. Empty looks at all records, before search and filter. What
// remains is records without groups: with 12 records, a filter that matches none and no search
// text, the result is noMatch; once there is search text it is noSearchMatch, even if a filter is
// set too.
ActivityView::State ActivityView::state() const {
    if (model_.isLoading() && model_.records().empty()) return State::loading;
    if (model_.records().empty()) return State::empty;
    if (!model_.sessionGroups().empty()) return State::list;
    return model_.searchText().isEmpty() ? State::noMatch : State::noSearchMatch;
}

// The model gets the history here and not in the constructor, so building the view does not start
// on it. A widget can be shown repeatedly, and configure() is then called again with the same
// history.
void ActivityView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.configure(history_);
}

// Brings the whole view in line with the model and can run at any time, as it takes nothing from
// the signal that led to it. Besides the page, it sets the footer, the spinner and the clear
// button, and reports a failed clearing.
void ActivityView::render() {
    const State shown = state();
    auto show = [&] {
        content_->setCurrentIndex(static_cast<int>(shown));
        if (shown == State::list) fillList(model_.sessionGroups());
        if (shown == State::noSearchMatch)
            noSearchMatchTitle_->setText(localizedFilled("No Results for “%@”", model_.searchText()));
    };
    // A change in the number of records is drawn with the list's spring; the first records shown, and
    // a search or a filter, change at once.
    const std::size_t count = model_.records().size();
    // Going from 40 records to 0 after clearing is faded. Typing a search leaves the count at 40
    // and is drawn at once, as is the first load, when there is no earlier count to compare with.
    if (shownRecords_ && *shownRecords_ != count)
        crossFade(content_, show, Spring::listChange());
    else
        show();
    // Counts seen before the model is configured or during a load are not kept; otherwise the
    // first real records would be compared with an early 0 and fade in.
    if (model_.isConfigured() && !model_.isLoading()) shownRecords_ = count;
    // Depends on all records, not on those that pass the filter, so the history can still be
    // cleared while a search hides every row.
    footer_->setVisible(!model_.records().empty());
    clearSpinner_->setVisible(model_.isClearing());
    clear_->setEnabled(!model_.isClearing());

    // render() runs on every change, and the message stays in the model until the box is closed;
    // without the check on failure_, each run would open another box.
    if (model_.clearErrorMessage() && !failure_) {
        failure_ = new QMessageBox(QMessageBox::Warning, localizedText("Clear History"),
                                   *model_.clearErrorMessage(), QMessageBox::NoButton, this);
        failure_->setObjectName("activity.clearFailed");
        failure_->addButton(localizedText("OK"), QMessageBox::RejectRole);
        failure_->setAttribute(Qt::WA_DeleteOnClose);
        // Without this the message would remain in the model, and the next render() could report
        // the same failure again.
        connect(failure_, &QDialog::finished, this, [this] { model_.dismissClearError(); });
        // open() returns at once, so render() is not held up while the box is on screen.
        failure_->open();
    }
}

// Rebuilds all rows: one header per session, one row per record and one more for each record with
// a detail. A session of two records, one of them with a detail, gives 1 + 2 + 1 = 4 rows. The
// selected row does not outlive the rebuild.
void ActivityView::fillList(const std::vector<ActivitySessionGroup>& groups) {
    rows_->clear();
    // clear() removes the columns as well, so they are set again before rows are added.
    rows_->setColumnCount(2);
    const QColor secondary = Palette::secondaryText(this);
    QFont headerFont = textStyleFont(TextStyle::caption2, QFont::DemiBold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const DateTextLocale locale = dateTextLocale(language_);
    // Lines the detail up with the path above it.
    QPixmap empty(list_->iconSize().isValid() ? list_->iconSize() : QSize(16, 16));
    empty.fill(Qt::transparent);
    const QIcon blank(empty);
    for (const ActivitySessionGroup& group : groups) {
        // The upper-casing follows the letter rules of the default locale, while the date is
        // written for the interface language passed to the view.
        auto* header =
            new QStandardItem(QLocale().toUpper(abbreviatedDateTime(group.latestTimestamp, locale)));
        auto* total = new QStandardItem(sizeText(group.totalBytes()));
        for (QStandardItem* item : {header, total}) {
            item->setFont(headerFont);
            item->setForeground(secondary);
        }
        total->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        rows_->appendRow({header, total});
        for (const ActivityRecordSnapshot& record : group.records) {
            const OutcomeLook& look = outcomeLook(record.outcome);
            // An outcome without a colour of its own takes the secondary text colour, which is
            // worked out from this widget and so is no constant in the table.
            const QColor colour =
                look.colour ? Palette::color(*look.colour, Palette::appearanceOf(this)) : secondary;
            // An item deleted from the Trash shows where it was before; the tip also names it in the Trash.
            auto* path = new QStandardItem(tintedSymbolIcon(look.symbol, colour),
                                           QString::fromStdString(record.shownPath()));
            path->setToolTip(record.originalPath
                                 ? QString::fromStdString(*record.originalPath + "\n" + record.path)
                                 : QString::fromStdString(record.path));
            // Puts into words for assistive technology what the symbol and its colour show only to
            // the eye.
            path->setData(localizedText(look.label), Qt::AccessibleDescriptionRole);
            path->setData(QString::fromLatin1(look.label), Qt::UserRole + 1);
            auto* size = new QStandardItem(sizeText(record.sizeInBytes));
            size->setForeground(secondary);
            size->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            rows_->appendRow({path, size});
            // A detail that is present but empty gets no row, as it would only leave a gap.
            if (record.detail && !record.detail->empty()) {
                const QString reason = refusalReasonText(*record.detail);
                auto* detail = new QStandardItem(blank, reason);
                QFont small = list_->font();
                small.setPointSizeF(small.pointSizeF() - 1);
                detail->setFont(small);
                // The colour follows the outcome, not the look of the symbol above: only "failed"
                // is drawn as danger. The detail of a "skippedMissing" record is a warning,
                // although its symbol is neutral.
                detail->setForeground(
                    Palette::color(record.outcome == "failed" ? PaletteColor::danger : PaletteColor::warning,
                                   Palette::appearanceOf(this)));
                detail->setToolTip(reason);
                // This mark is what isDetail() looks for; without it the delegate would treat the
                // reason as a path, on one line.
                detail->setData(QStringLiteral("detail"), kDetailRole);
                rows_->appendRow({detail, new QStandardItem});
            }
        }
    }
    // The section settings are lost with the columns that clear() removes, so they are made again
    // after each fill. They also need both columns to exist. The second is fixed at 96 pixels and
    // the first takes the rest.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    list_->header()->resizeSection(1, kSizeColumnWidth);
}

// Does nothing while a sheet is already open or a clearing is running, so a second click cannot
// stack sheets or start the work twice.
void ActivityView::askToClear() {
    if (confirmation_ || model_.isClearing()) return;
    confirmation_ = new DestructiveConfirmationSheet(
        localizedText("Clear the operation history?"),
        localizedText(
            "This deletes only the record of what Novra did. No file is touched: nothing is removed from "
            "your disk, and nothing already in the Trash is restored."),
        localizedText("Clear History"), "activity.clearConfirm",
        [this] {
            // The sheet is closed before the clearing starts, so that whatever the model reports
            // from then on finds no sheet in the way.
            closeConfirmation();
            model_.clearHistory();
        },
        [this] { closeConfirmation(); }, this);
    confirmation_->open();
}

// Serves both answers of the sheet. The member is emptied before the dialog is told to finish, so
// a call that comes back here in the meantime returns at the first line.
void ActivityView::closeConfirmation() {
    if (!confirmation_) return;
    QPointer<DestructiveConfirmationSheet> sheet = confirmation_;
    confirmation_ = nullptr;
    // The qualified name calls QDialog's own done(), whatever the sheet class may override. The
    // result is Accepted for a cancel too, so it does not tell what the user chose; the two
    // callbacks do that.
    sheet->QDialog::done(QDialog::Accepted);
    // Deletion waits for the event loop because this runs inside a callback of the sheet, which
    // must still exist when the callback returns.
    sheet->deleteLater();
}

}  // namespace novra
