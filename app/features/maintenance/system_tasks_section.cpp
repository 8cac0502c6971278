/*
 * Builds the system task cards in one of two forms and keeps them in step with a shared model. The
 * constructor probes for Homebrew, makes the cards and the toast, connects the model's signals and
 * then fills in the state the model already holds. From there, clicks go to the model or open a
 * window, and the model's signals lead back to `update` and `updateRepairSheet`. The builders
 * register each card in `cards_`, which `update` walks to rewrite texts and switch the Trash
 * action. Showing the section refreshes the Trash, and hiding it cancels background work.
 */
#include "app/features/maintenance/system_tasks_section.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <utility>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/homebrew/homebrew_reclaim_view.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/features/maintenance/repair/preference_repair_sheet.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/access/settings_opener.h"

namespace novra {

namespace {

constexpr char kHomebrewCardID[] = "homebrew";
constexpr int kGridCardHeight = 150;
constexpr int kMinimumLabelWidth = 70;

// The compact dark card of the landing form: clear glass on the landing picture, with a red edge for
// the Trash.
GlassCard* landingCardFrame(bool warningEdge) {
    auto* frame = new GlassCard(20, 0);
    frame->setMaterial(GlassCard::Material::clear);
    // The dark palette is set whatever the application's appearance is, because the card lies on
    // the landing picture; the light text tints in `landingCard` count on it.
    frame->setPalette(Palette::qtPalette(Appearance::dark));
    if (warningEdge) frame->setEdgeTint(PaletteColor::danger);
    return frame;
}

// A grid card: a glass card with the Trash's red edge when asked.
GlassCard* gridCardFrame(bool warningEdge) {
    auto* frame = new GlassCard(20, 0);
    if (warningEdge) frame->setEdgeTint(PaletteColor::danger, 0.4);
    return frame;
}

QWidget* notReversibleMark(bool landing) {
    auto* mark = new QWidget;
    mark->setObjectName(QStringLiteral("systemTasks.notReversible"));
    auto* row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // A landing card is dark in either appearance, so its red is the dark one. A grid card takes
    // the red of the appearance in force when the mark is built.
    const Tint red = Palette::danger(landing ? Appearance::dark : Palette::applicationAppearance());
    auto* text = new TextLabel(
        localizedText("Not Reversible"),
        {.style = TextStyle::caption2, .weight = landing ? QFont::DemiBold : QFont::Medium, .tint = red});
    // The symbol is sized from the caption's font height, so the two stay matched when the
    // interface font grows.
    row->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                   QFontMetrics(text->font()).height(), red));
    row->addWidget(text);
    row->addStretch();
    return mark;
}

// Below this width a landing card puts its action under its texts, so the title keeps its room.
constexpr int kNarrowLandingCard = 320;

// Lays a landing card out for its width. Wide: the icon tile, the texts and the action side by side.
// Narrow (below `kNarrowLandingCard`): the texts take the whole width and the icon tile and the action
// share a row under them, so long titles and captions keep whole words.
class LandingCardReflow : public QObject {
public:
    // The frame is the parent, so the filter lives exactly as long as the card it watches. The
    // first `place` puts the three parts into the grid; until then they are in no layout of the
    // card.
    LandingCardReflow(QWidget* frame, QGridLayout* grid, QWidget* icon, QLayout* texts, QWidget* action)
        : QObject(frame), grid_(grid), icon_(icon), texts_(texts), action_(action) {
        frame->installEventFilter(this);
        place(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The limit itself counts as wide: a card 319 wide is narrow, one 320 wide is not.
            const bool narrow = static_cast<QWidget*>(watched)->width() < kNarrowLandingCard;
            // The grid is rebuilt only when the form flips. Resizing from 400 to 350 changes
            // nothing, while going on to 300 calls `place(true)` once.
            if (narrow != narrow_) place(narrow);
        }
        // Returning false lets the frame handle the resize itself, which its own layout depends
        // on.
        return false;
    }

private:
    void place(bool narrow) {
        narrow_ = narrow;
        // The parts are taken out before they are added again, since an item left in its old cell
        // would be in the grid twice. On the first call nothing is there yet and the removals do
        // nothing. The widgets are not deleted by this, only detached from the grid.
        grid_->removeWidget(icon_);
        grid_->removeItem(texts_);
        grid_->removeWidget(action_);
        if (narrow) {
            // The texts span both columns of row 0; the icon and the action then share row 1, with
            // the action kept at the leading side of its stretching cell.
            grid_->addLayout(texts_, 0, 0, 1, 2);
            grid_->addWidget(icon_, 1, 0, Qt::AlignVCenter);
            grid_->addWidget(action_, 1, 1, Qt::AlignLeading | Qt::AlignVCenter);
            grid_->setColumnStretch(1, 1);
            // Column 2 is empty in this form, so it must claim no share of the width.
            grid_->setColumnStretch(2, 0);
        } else {
            grid_->addWidget(icon_, 0, 0, Qt::AlignVCenter);
            grid_->addLayout(texts_, 0, 1);
            grid_->addWidget(action_, 0, 2, Qt::AlignVCenter);
            // The texts sit in column 1 here, so they take the spare width and the action stays at
            // the trailing edge.
            grid_->setColumnStretch(1, 1);
        }
    }

    QGridLayout* grid_;
    QWidget* icon_;
    QLayout* texts_;
    QWidget* action_;
    bool narrow_ = false;
};

// A card of the landing form, the same for every task and the Homebrew card: the icon tile, the title
// over a caption line (and on the Trash card the "Not Reversible" mark), and `action` at the trailing
// edge, or under the texts when the card is narrow. Returns the card and its caption line, which a task
// card fills in as its status.
std::pair<QWidget*, TextLabel*> landingCard(const QString& symbol, const QString& title,
                                            const QString& caption, bool isTrash, QWidget* action) {
    GlassCard* frame = landingCardFrame(isTrash);
    frame->setMinimumHeight(96);
    // Vertically the card may grow but not shrink below its size hint, so wrapped lines are not
    // cut off.
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto* icon = new SymbolTile(symbol, isTrash ? PaletteColor::danger : PaletteColor::accent);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    // Up to three lines: a long title ("Beschädigte Einstellungen reparieren") keeps its last word in a
    // card a third of the smallest window wide.
    auto* heading = new TextLabel(
        title,
        {.style = TextStyle::callout, .weight = QFont::DemiBold, .tint = Palette::light(1.0), .maxLines = 3});
    heading->setObjectName(QStringLiteral("systemTasks.cardTitle"));
    text->addWidget(heading);
    auto* line =
        new TextLabel(caption, {.style = TextStyle::caption, .tint = Palette::light(0.85), .wrap = true});
    text->addWidget(line);
    if (isTrash) text->addWidget(notReversibleMark(true));
    text->addStretch();
    // The grid joins the frame's layout before the reflow object fills it, so that the parts added
    // by `place` become children of the card.
    frame->contentLayout()->addLayout(grid);
    // Not kept in a variable: the frame owns the object and deletes it with its other children.
    new LandingCardReflow(frame, grid, icon, text, action);
    return {frame, line};
}

// Widens a button to the larger of its own size hint and a floor that grows with the font. With an
// average character width of 7 the floor is 70 + 2 * 7 = 84, so a hint of 60 gives 84 and a hint
// of 110 stays 110. Call it after the text is set, because the hint is read once.
void fitLabelWidth(QPushButton* button) {
    button->setMinimumWidth(
        std::max(button->sizeHint().width(),
                 kMinimumLabelWidth + 2 * QFontMetrics(button->font()).averageCharWidth()));
}

}  // namespace

// What the section remembers of one card so that `update` can change it later. The pointers do not
// own their widgets; Qt's parent chain does. `action`, `spinner`, `empty` and `proceed` are set
// only on the Trash card, and `status` stays null on the Homebrew card, so check `isTrash` or the
// pointer before use.
struct SystemTasksSection::Card {
    QString id;
    bool isTrash = false;
    TextLabel* status = nullptr;
    QStackedWidget* action = nullptr;
    QWidget* spinner = nullptr;
    QPushButton* empty = nullptr;
    QPushButton* proceed = nullptr;
    QWidget* widget = nullptr;
};

SystemTasksSection::SystemTasksSection(SystemTasksViewModel& model, SystemTasksEnvironment environment,
                                       Form form, QWidget* parent)
    : QWidget(parent), model_(model), environment_(std::move(environment)), form_(form) {
    setObjectName(form == Form::landing ? QStringLiteral("systemTasks.landing")
                                        : QStringLiteral("systemTasks.grid"));
    // This must come before the cards are made, as both forms read the flag to decide whether to
    // include the Homebrew card. The answer is kept for the life of the section.
    hasHomebrew_ = model_.isHomebrewInstalled(environment_.homebrewPrefix);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form == Form::landing ? makeLanding() : makeGrid());

    // On the landing the cards lie over the picture: the toast floats above them, covering none of them.
    toast_ = new Toast(
        this, [this] { model_.dismissToast(); },
        form == Form::landing ? Toast::Placement::aboveHost : Toast::Placement::overBottom);
    toast_->setObjectName(QStringLiteral("systemTasks.toast"));

    // This `update` hides `QWidget::update`: it rewrites the cards from the model and does not
    // merely schedule a repaint.
    connect(&model_, &SystemTasksViewModel::changed, this, &SystemTasksSection::update);
    connect(&model_, &SystemTasksViewModel::toastChanged, this,
            [this] { toast_->setNotice(model_.toast()); });
    connect(&model_, &SystemTasksViewModel::showRepairSheetChanged, this,
            &SystemTasksSection::updateRepairSheet);
    // The signals report only later changes, so the present state is read once by hand. The cards
    // and the toast must exist by now.
    update();
    toast_->setNotice(model_.toast());
}

SystemTasksSection::~SystemTasksSection() {
    // The toast goes with the section; its dismissal still happens.
    toast_->dismissNow();
}

QWidget* SystemTasksSection::makeLanding() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("systemTasks.row"));
    row->setAccessibleName(localizedText("System tasks"));
    auto* cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    const auto& tasks = model_.tasks();
    for (const MaintenanceTask& task : tasks) {
        // The tasks are walked twice so that the Trash card comes last wherever it stands in the
        // model's list: other tasks first, then Homebrew, then the Trash. As the making order is
        // also the order of `cards_`, `cardIdentifiers` matches what is on screen.
        if (task.kind != MaintenanceTask::Kind::emptyTrash)
            cards->addWidget(makeTaskCard(task), 1, Qt::AlignTop);
    }
    // Where no Homebrew is installed there is nothing to reclaim, so the card is not offered.
    if (hasHomebrew_) cards->addWidget(makeHomebrewCard(), 1, Qt::AlignTop);
    for (const MaintenanceTask& task : tasks) {
        if (task.kind == MaintenanceTask::Kind::emptyTrash)
            cards->addWidget(makeTaskCard(task), 1, Qt::AlignTop);
    }
    return row;
}

QWidget* SystemTasksSection::makeGrid() {
    auto* grid = new QWidget;
    auto* column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(4, 0, 4, 0);
    heading->setSpacing(2);
    auto* title =
        new TextLabel(localizedText("System tasks"), {.style = TextStyle::title3, .weight = QFont::DemiBold});
    title->setObjectName(QStringLiteral("systemTasks.heading"));
    title->setAccessibleDescription(QString());
    heading->addWidget(title);
    heading->addWidget(
        new TextLabel(localizedText("Run these on their own, whenever you want. The preview shows "
                                    "everything before any removal."),
                      {.style = TextStyle::caption, .tone = TextTone::dimmed, .wrap = true}));
    column->addLayout(heading);

    auto* cards = new QGridLayout;
    cards->setContentsMargins(12, 12, 12, 12);
    cards->setHorizontalSpacing(20);
    cards->setVerticalSpacing(20);
    // Cards are collected first because the number of columns depends on how many there are. The
    // order is the landing's: other tasks, Homebrew, Trash.
    std::vector<QWidget*> ordered;
    const auto& tasks = model_.tasks();
    for (const MaintenanceTask& task : tasks) {
        if (task.kind != MaintenanceTask::Kind::emptyTrash) ordered.push_back(makeTaskCard(task));
    }
    if (hasHomebrew_) ordered.push_back(makeHomebrewCard());
    for (const MaintenanceTask& task : tasks) {
        if (task.kind == MaintenanceTask::Kind::emptyTrash) ordered.push_back(makeTaskCard(task));
    }
    // Up to three a row; fewer cards share the whole width, so no empty column narrows them.
    const int columns = std::clamp(static_cast<int>(ordered.size()), 1, 3);
    // Cards fill row by row. With three columns, index 2 lands in row 0, column 2, and index 3
    // starts row 1 at column 0; with two cards there are two columns and a single row.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        cards->addWidget(ordered[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    for (int c = 0; c < columns; ++c) {
        // Equal stretch gives the columns equal shares, and the small minimum lets them shrink
        // together in a narrow window.
        cards->setColumnStretch(c, 1);
        cards->setColumnMinimumWidth(c, 10);
    }
    column->addLayout(cards);
    return grid;
}

// Makes the control at the card's action place. An ordinary task gets one fixed button that starts
// the repair scan. The Trash gets a stack of three pages (spinner, "Empty", "Continue…"), whose
// parts are stored in `card` so that `update` can choose between them.
QWidget* SystemTasksSection::makeActionControl(const MaintenanceTask& task, Card& card) {
    if (task.kind != MaintenanceTask::Kind::emptyTrash) {
        auto* check = new GradientButtonStyle(localizedText("Check"));
        check->setObjectName(QStringLiteral("systemTasks.check"));
        fitLabelWidth(check);
        connect(check, &QPushButton::clicked, &model_, &SystemTasksViewModel::startRepairScan);
        return check;
    }
    card.action = new QStackedWidget;
    card.spinner = new NovraSpinner(16, 2);
    card.spinner->setObjectName(QStringLiteral("systemTasks.trashSpinner"));
    card.empty = new DestructiveGradientButtonStyle(localizedText("Empty"));
    card.empty->setObjectName(QStringLiteral("systemTasks.emptyTrash"));
    fitLabelWidth(card.empty);
    connect(card.empty, &QPushButton::clicked, &model_, &SystemTasksViewModel::prepareEmptyTrash);
    card.proceed = new GradientButtonStyle(localizedText("Continue…"));
    card.proceed->setObjectName(QStringLiteral("systemTasks.fullDiskAccess"));
    fitLabelWidth(card.proceed);
    // The destination is asked of the model at the click, not when the card is built, so it
    // reflects the model's state at that moment.
    connect(card.proceed, &QPushButton::clicked, this, [this] {
        environment_.settings.openSettings(kFullDiskAccessAddress, model_.trashAccessDestination());
    });
    // The spinner sits in a box that pushes it to the trailing edge. The stack's page is this box,
    // not the spinner, which is why `update` selects the spinner's parent.
    auto* spinnerBox = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addStretch();
    spinnerRow->addWidget(card.spinner);
    for (QWidget* page : {spinnerBox, static_cast<QWidget*>(card.empty), static_cast<QWidget*>(card.proceed)})
        card.action->addWidget(page);
    // "Empty" gives way to the spinner while the Trash is read, and the keyboard waits on the spinner; once
    // the button is back (the question it asked closes), the keyboard returns to it, not to the screen's
    // main control.
    setMainControl(card.action, card.empty);
    card.action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both buttons already have their minimum width from `fitLabelWidth`, so the stack takes the
    // wider one and keeps it. With 84 and 110 it is 110 on every page, and the card does not shift
    // when the page changes.
    card.action->setFixedWidth(std::max(card.empty->minimumWidth(), card.proceed->minimumWidth()));
    return card.action;
}

// Makes the card of one model task in the current form, registers it and returns its widget for
// the caller to place. The status line starts empty in both forms; `update` supplies its text, so
// it has to run after the cards are made.
QWidget* SystemTasksSection::makeTaskCard(const MaintenanceTask& task) {
    auto card = std::make_unique<Card>();
    card->id = QString::fromStdString(task.id);
    card->isTrash = task.kind == MaintenanceTask::Kind::emptyTrash;
    const QString title = QString::fromStdString(task.title);
    // The action is made before the form is chosen, since both forms use the same control and
    // differ only in where it goes.
    QWidget* action = makeActionControl(task, *card);

    if (form_ == Form::landing) {
        std::tie(card->widget, card->status) =
            landingCard(QString::fromStdString(task.systemImage), title, QString(), card->isTrash, action);
    } else {
        GlassCard* frame = gridCardFrame(card->isTrash);
        // 150 high, taller only when the interface font needs it.
        frame->setMinimumHeight(kGridCardHeight);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(new SymbolLabel(QString::fromStdString(task.systemImage),
                                          QFontMetrics(textStyleFont(TextStyle::title3)).height(),
                                          card->isTrash ? PaletteColor::danger : PaletteColor::accent),
                          0, Qt::AlignTop);
        auto* heading =
            new TextLabel(title, {.style = TextStyle::callout, .weight = QFont::DemiBold, .maxLines = 3});
        heading->setObjectName(QStringLiteral("systemTasks.cardTitle"));
        header->addWidget(heading, 1);
        column->addLayout(header);
        card->status =
            new TextLabel(QString(), {.style = TextStyle::caption, .tone = TextTone::dimmed, .wrap = true});
        column->addWidget(card->status);
        // The stretch takes up the spare height, which keeps the button row at the bottom when
        // cards in one row have texts of different length.
        column->addStretch();
        // The warning on a line of its own: beside the button it would narrow the other cards.
        if (card->isTrash) column->addWidget(notReversibleMark(false));
        auto* bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addSpacing(4);
        bottom->addWidget(action);
        column->addLayout(bottom);
        frame->contentLayout()->addLayout(column);
        card->widget = frame;
    }
    card->widget->setObjectName(QStringLiteral("systemTasks.card.") + card->id);
    // The pointer is copied out first, because `card` is null once it has been moved into
    // `cards_`.
    QWidget* widget = card->widget;
    cards_.push_back(std::move(card));
    return widget;
}

// Builds the card without a model task: its texts are fixed and its button opens a sheet. `status`
// is left null in both forms, which makes `update` pass over it.
QWidget* SystemTasksSection::makeHomebrewCard() {
    auto card = std::make_unique<Card>();
    card->id = QString::fromLatin1(kHomebrewCardID);
    auto* open = new GradientButtonStyle(localizedText("Open"));
    open->setObjectName(QStringLiteral("systemTasks.openHomebrew"));
    fitLabelWidth(open);
    connect(open, &QPushButton::clicked, this, &SystemTasksSection::openHomebrew);

    if (form_ == Form::landing) {
        // Its caption never changes, so the card keeps no status line.
        card->widget = landingCard(QStringLiteral("shippingbox"), localizedText("Reclaim Homebrew space"),
                                   localizedText("Cached downloads and superseded versions."), false, open)
                           .first;
    } else {
        GlassCard* frame = gridCardFrame(false);
        // 150 high, taller only when the interface font needs it.
        frame->setMinimumHeight(kGridCardHeight);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        // The look is shared by the heading and the icon beside it, so the icon's height follows
        // the heading's own font and weight.
        const TextLook headingLook{.style = TextStyle::callout, .weight = QFont::DemiBold, .maxLines = 3};
        header->addWidget(
            new SymbolLabel(QStringLiteral("shippingbox"),
                            QFontMetrics(textStyleFont(headingLook.style, headingLook.weight)).height(),
                            PaletteColor::accent),
            0, Qt::AlignTop);
        auto* heading = new TextLabel(localizedText("Reclaim Homebrew space"), headingLook);
        heading->setObjectName(QStringLiteral("systemTasks.cardTitle"));
        header->addWidget(heading, 1);
        column->addLayout(header);
        column->addWidget(
            new TextLabel(localizedText("Review cached downloads and superseded versions."),
                          {.style = TextStyle::caption, .tone = TextTone::dimmed, .wrap = true}));
        column->addStretch();
        auto* bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(open);
        column->addLayout(bottom);
        frame->contentLayout()->addLayout(column);
        card->widget = frame;
    }
    card->widget->setObjectName(QStringLiteral("systemTasks.card.homebrew"));
    QWidget* widget = card->widget;
    cards_.push_back(std::move(card));
    return widget;
}

std::vector<QString> SystemTasksSection::cardIdentifiers() const {
    std::vector<QString> ids;
    for (const auto& card : cards_) ids.push_back(card->id);
    return ids;
}

// The order of the tests matters. A Trash that cannot be read or trusted may still report 0 items,
// and testing the count first would call it empty. With `isTrustworthy` false and `itemCount` 0,
// the line asks for Full Disk Access.
QString SystemTasksSection::trashStatusLine(const TrashScanner::Summary& trash, AppLanguage language) {
    if (!trash.isReadable) return localizedText("Unable to read the Trash — check disk access.");
    if (!trash.isTrustworthy) {
        return localizedText(
            "Novra can't see the Trash without Full Disk Access — what it shows here would be wrong.");
    }
    if (trash.itemCount == 0) return localizedText("The Trash is empty.");
    // The placeholders are numbered, so a translation may swap count and size. An approximate scan
    // words its size as a lower bound.
    return localizedText(trash.isApproximate ? "Now: %1$@ · at least %2$@" : "Now: %1$@ · %2$@",
                         {itemCountPhrase(trash.itemCount, language), byteCountInSentence(trash.totalBytes)});
}

// Problems from emptying take precedence over the count, so the card shows the failure for as long
// as the model keeps the list filled.
QString SystemTasksSection::trashCardText(const QStringList& problems, const TrashScanner::Summary& trash,
                                          AppLanguage language) {
    if (!problems.isEmpty())
        return localizedText("Some items could not be deleted. See Activity for details.");
    return trashStatusLine(trash, language);
}

// Rewrites every status line and picks the Trash card's button from the model's present state. It
// keeps nothing from the previous call, so it can run at any time after construction and as often
// as the model signals a change.
void SystemTasksSection::update() {
    const AppLanguage language = environment_.loc.effectiveLanguage();
    const TrashScanner::Summary& trash = model_.trash();
    const bool busy = model_.isPreparingTrash() || model_.isEmptyingTrash();
    // Both flags are needed before "Empty" may be offered: a scan that was readable but not
    // trustworthy leads to the "Continue…" page instead.
    const bool visible = trash.isReadable && trash.isTrustworthy;
    for (const auto& card : cards_) {
        if (!card->status) continue;
        if (!card->isTrash) {
            card->status->setFullText(localizedText("Review unreadable or empty preference files."));
            // The card holds only the task's identifier, so the task is looked up again for its
            // detail. If no task matches, the old tooltip stays.
            const auto task = std::find_if(
                model_.tasks().begin(), model_.tasks().end(),
                [&](const MaintenanceTask& t) { return QString::fromStdString(t.id) == card->id; });
            if (form_ == Form::grid && task != model_.tasks().end())
                card->status->setToolTip(QString::fromStdString(task->detail));
            continue;
        }
        card->status->setFullText(trashCardText(model_.trashProblems(), trash, language));
        if (form_ == Form::grid) {
            // The card shows one general sentence when there are problems, so the tooltip lists
            // them all, one a line. Without problems it repeats the status line, which helps when
            // the card has little room.
            card->status->setToolTip(model_.trashProblems().isEmpty()
                                         ? trashStatusLine(trash, language)
                                         : model_.trashProblems().join(QLatin1Char('\n')));
        }
        // Busy is tested first, so neither button can be pressed while the Trash is being read or
        // emptied, whatever the last scan said.
        if (busy) {
            card->action->setCurrentWidget(card->spinner->parentWidget());
        } else if (visible) {
            card->action->setCurrentWidget(card->empty);
            // An empty Trash keeps its button in view but disabled; at one item or more it can be
            // pressed.
            card->empty->setEnabled(trash.itemCount != 0);
        } else {
            card->action->setCurrentWidget(card->proceed);
        }
    }
}

// Brings the sheet in line with the model's flag. `repairSheet_` tells whether one is open, so a
// repeated true opens no second sheet and a repeated false does nothing.
void SystemTasksSection::updateRepairSheet(bool shown) {
    if (shown && !repairSheet_) {
        repairSheet_ = new PreferenceRepairSheet(model_, environment_.loc, this);
        repairSheet_->open();
    } else if (!shown && repairSheet_) {
        repairSheet_->hide();
        // Deletion waits for the event loop, because this slot may be running inside a call that
        // began in the sheet. The pointer is cleared at once, so a new request can open a fresh
        // sheet.
        repairSheet_->deleteLater();
        repairSheet_ = nullptr;
    }
}

void SystemTasksSection::openHomebrew() {
    // One sheet at a time: further clicks are ignored until `finished` has cleared the pointer.
    if (homebrewSheet_) return;
    homebrewSheet_ = new HomebrewReclaimView(
        {environment_.loc, environment_.roots, environment_.history, environment_.services}, this);
    connect(homebrewSheet_, &QDialog::finished, this, [this] {
        // A second `finished` from the same dialog finds the pointer already null and stops here.
        if (!homebrewSheet_) return;
        homebrewSheet_->deleteLater();
        homebrewSheet_ = nullptr;
    });
    homebrewSheet_->open();
}

void SystemTasksSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Only a show made by the program, such as a change of screen, reads the Trash
    // again.
    if (!event->spontaneous()) model_.refreshTrash();
}

void SystemTasksSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window must not stop a scan or close the sheet, so the clean-up below runs
    // only when the program itself hides the section.
    if (event->spontaneous()) return;
    model_.cancelBackgroundTasks();
    // The flag is cleared in the model rather than the sheet closed directly; `updateRepairSheet`
    // closes it when the model reports the change, and the two stay in agreement.
    model_.setShowRepairSheet(false);
    model_.setShowRepairConfirmation(false);
    toast_->dismissNow();
}

}  // namespace novra
