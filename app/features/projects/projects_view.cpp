/*
 * Shows the build artifact search as one of five pages and lets the user mark what goes to the
 * Trash. User actions call the view model; its changed signal schedules refresh(), which picks the
 * page from the phase and the findings and brings list, bar and confirmation up to date. Marks
 * live in the model, while the list holds rows with random ids that rowArtifact_ maps to positions
 * in shown_, the artifacts last drawn. Because a refresh is scheduled, the model can be ahead of
 * the rows for a moment, and the row callbacks allow for that.
 */
#include "app/features/projects/projects_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/core/home/real_home.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/unreadable_folders_text.h"
#include "platform/desktop/qt_folder_picker.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

using ProjectsPhase = ProjectsViewModel::Phase;

QString projectsCountPhrase(std::int64_t count, AppLanguage language) {
    return QString::fromStdString(itemCountPhrase(count, language));
}

// The artifact rows, each read out as its kind, the project folder that holds it and its size, so two
// "target" rows of different projects can be told apart without seeing the list. A screen reader may walk
// every row, so a name costs one pass over its parts.
class ArtifactListModel : public CandidateListModel {
public:
    // The localized pattern is looked up once here, so reading a row's name later costs no lookup.
    ArtifactListModel(QString identifierPrefix, QObject* parent)
        : CandidateListModel(std::move(identifierPrefix), parent), pair_(localizedText("%@, %@")) {}

    // Roles other than the accessible text, and rows without a candidate, are left to the base
    // class. For "/code/p1/target" the name is "target, /code/p1" followed by the size, or by a
    // dash when the size is unknown.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::AccessibleTextRole) return CandidateListModel::data(index, role);
        const Candidate* artifact = candidateAt(index.row());
        if (!artifact) return CandidateListModel::data(index, role);
        const QString path = QString::fromStdString(artifact->path);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString size = artifact->sizeInBytes
                                 ? QString::fromStdString(formatByteCount(*artifact->sizeInBytes))
                                 : QStringLiteral("—");
        // For a path such as "/dist" the slash is at 0 and the part before it would be empty, so
        // the folder is read as "/".
        return paired(path.mid(slash + 1), paired(slash > 0 ? path.left(slash) : QStringLiteral("/"), size));
    }

private:
    // "first, second" in the interface language; the parts are put in as they are.
    QString paired(const QString& first, const QString& second) const {
        QString text = pair_;
        const qsizetype one = text.indexOf(QLatin1String("%@"));
        if (one < 0) return first + QStringLiteral(", ") + second;
        text.replace(one, 2, first);
        // The search goes on behind the inserted text, so a "%@" inside a file name is not taken
        // for the second placeholder. With "a%@b" put in at position 0, it starts at 4.
        const qsizetype two = text.indexOf(QLatin1String("%@"), one + first.size());
        if (two >= 0) text.replace(two, 2, second);
        return text;
    }

    QString pair_;
};

// The line under an empty page's message that says what the last move did: "<page>.moved".
InlineNotice* heroMovedLine(const QString& page) {
    // Made without a parent; the page whose layout takes the line becomes its owner.
    auto* line = new InlineNotice({.text = {.style = TextStyle::callout,
                                            .tint = PaletteColor::success,
                                            .wrap = true,
                                            .alignment = Qt::AlignHCenter}});
    line->setObjectName(page + QStringLiteral(".moved"));
    return line;
}

// Shows `text` on `line`, green when every item went, orange when some stayed.
void showMoved(InlineNotice* line, const std::optional<QString>& text, bool complete) {
    line->messageLabel()->setTint(complete ? PaletteColor::success : PaletteColor::warning);
    line->setNotice(text);
}

}  // namespace

// context_ has to be initialised before model_, which is built from its services and sources. The
// order of the member declarations decides that, not the order of this list. All pages must exist
// before refresh() is called at the end, because it writes to widgets on several of them whichever
// page is shown.
ProjectsView::ProjectsView(ProjectsViewContext context, QWidget* parent)
    : ReviewScreen(QStringLiteral("projects"), parent),
      context_(std::move(context)),
      model_(new ProjectsViewModel(context_.services, context_.sources, this)),
      confirmation_(
          this, QStringLiteral("projects.confirmMove"), [this] { return confirmationTexts(); },
          [this] { model_->moveSelectedToTrash(); }, [this] { model_->setShowConfirmation(false); }) {
    setObjectName(QStringLiteral("projects.screen"));
    // A picker that is passed in stays with its owner, as context_ holds a plain pointer. The one
    // made here is kept alive by ownPicker_.
    if (!context_.picker) {
        ownPicker_ = std::make_unique<QtFolderPicker>(this);
        context_.picker = ownPicker_.get();
    }
    // The default is a function and not a ready list, so building the screen does not yet look for
    // folders; showEvent() calls it.
    if (!context_.suggestedRoots) {
        context_.suggestedRoots = [] {
            return ProjectArtifactFinder::suggestedRoots(realHomeDirectoryPath());
        };
    }
    landingPage_ = addPage(makeLanding());
    auto* scanning = new ScanningCard(localizedText("Looking for build artifacts…"));
    scanning->setObjectName(QStringLiteral("projects.scanning"));
    scanning->fitWidthToText();
    scanningPage_ = addPage(scanning->centredPage());
    addPage(makeEmpty());
    addPage(makeIncomplete());
    resultsPage_ = addPage(makeResults());

    // Changes go through scheduleRefresh() and not straight to refresh(), so rows and model may
    // differ until the refresh has run.
    connect(model_, &ProjectsViewModel::changed, this, &ProjectsView::scheduleRefresh);
    connect(model_, &ProjectsViewModel::announcement, this, &ProjectsView::announce);
    // Called directly, so the first page is chosen before the constructor returns.
    refresh();
}

ProjectsView::~ProjectsView() = default;

CandidateListModel* ProjectsView::listModel() const { return list_->listModel(); }
TextLabel* ProjectsView::selectionSummary() const { return bar_->summary(); }
InlineNotice* ProjectsView::errorLine() const { return bar_->notice(); }
// refresh() writes the same sentence to all three lines; this returns the one on the page being
// shown. The landing and scanning pages have no such line and fall back to the bar's.
InlineNotice* ProjectsView::movedLine() const {
    switch (page_) {
        case Page::empty:
            return movedOnEmpty_;
        case Page::incomplete:
            return movedOnIncomplete_;
        default:
            return movedInBar_;
    }
}
TextLabel* ProjectsView::progressLine() const { return bar_->progressLine(); }
GradientButtonStyle* ProjectsView::moveButton() const { return bar_->moveButton(); }

// Builds the buttons for both states of the page, with known project folders and without. The
// message starts empty; refreshLanding() fills it in and decides which buttons are visible.
QWidget* ProjectsView::makeLanding() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    landing_ = new HeroState(QStringLiteral("shippingbox"), PaletteColor::accent, true,
                             localizedText("Build Artifacts"), QString());
    landing_->setObjectName(QStringLiteral("projects.landing"));

    scanButton_ = new GradientButtonStyle(localizedText("Scan My Projects"));
    scanButton_->setObjectName(QStringLiteral("projects.scanButton"));
    scanButton_->setMinimumHeight(36);
    // The roots are read at the click, so the button scans what showEvent() has stored by then,
    // not what was known when the page was built.
    connect(scanButton_, &QPushButton::clicked, this, [this] { model_->scan(rootsCache_); });
    otherFolder_ = new QPushButton(localizedText("Choose another folder…"));
    otherFolder_->setObjectName(QStringLiteral("projects.chooseAnotherFolder"));
    makePlainButton(otherFolder_, QStringLiteral("2px 6px 2px 6px"));
    otherFolder_->setFont(textStyleFont(TextStyle::caption));
    connect(otherFolder_, &QPushButton::clicked, this, &ProjectsView::chooseRoot);
    chooseFirst_ = new GradientButtonStyle(localizedText("Choose Projects Root…"));
    chooseFirst_->setObjectName(QStringLiteral("projects.chooseRoot"));
    chooseFirst_->setMinimumHeight(36);
    connect(chooseFirst_, &QPushButton::clicked, this, &ProjectsView::chooseRoot);

    landing_->actionsLayout()->setSpacing(10);
    // The elements of a braced list must share one pointer type for the loop to deduce it, which
    // the cast provides.
    for (QPushButton* button : {static_cast<QPushButton*>(scanButton_), otherFolder_, chooseFirst_})
        landing_->actionsLayout()->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(landing_);
    return page;
}

// The hero card is itself the page, so empty_ serves both as the entry in refresh()'s page array
// and as the owner of the moved line. This page also follows a move that took the last artifact,
// which is why it needs that line.
QWidget* ProjectsView::makeEmpty() {
    empty_ = new HeroState(
        QStringLiteral("checkmark.seal"), PaletteColor::success, false, localizedText("No artifacts found"),
        localizedText("No node_modules, target, dist, build, or .build under the selected root."));
    empty_->setObjectName(QStringLiteral("projects.empty"));
    QPushButton* another =
        borderedButton(localizedText("Choose Another Root…"), QStringLiteral("projects.chooseAnotherRoot"));
    connect(another, &QPushButton::clicked, this, &ProjectsView::chooseRoot);
    movedOnEmpty_ = heroMovedLine(QStringLiteral("projects.empty"));
    // The whole width of the card: the sentence wraps there, centred.
    empty_->actionsLayout()->addWidget(movedOnEmpty_);
    empty_->addAction(another);
    return empty_;
}

// The message is left empty here, and refresh() fills in the unreadable folders.
QWidget* ProjectsView::makeIncomplete() {
    // Nothing found where not everything could be read is no finding: the folders are named here.
    incomplete_ = new HeroState(QStringLiteral("exclamationmark.triangle"), PaletteColor::warning, false,
                                localizedText(ProjectsViewModel::kScanIncompleteTitle), QString());
    incomplete_->setObjectName(QStringLiteral("projects.incomplete"));
    // The empty page uses the same identifier for its button, so a lookup by that name has to
    // start from the page.
    QPushButton* another =
        borderedButton(localizedText("Choose Another Root…"), QStringLiteral("projects.chooseAnotherRoot"));
    connect(another, &QPushButton::clicked, this, &ProjectsView::chooseRoot);
    movedOnIncomplete_ = heroMovedLine(QStringLiteral("projects.incomplete"));
    incomplete_->actionsLayout()->addWidget(movedOnIncomplete_);
    incomplete_->addAction(another);
    return incomplete_;
}

// Stacks the total with Select All, the list and the action bar. The list keeps no marks of its
// own: it asks the model whether a row is marked and reports each toggle back by row id.
QWidget* ProjectsView::makeResults() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Less room above and below than beside: the rows get it, so a small window still shows several.
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(8);

    total_ =
        new ByteHeroMetric(std::optional<std::int64_t>(0), localizedText("In build artifacts"), QString());
    total_->setObjectName(QStringLiteral("projects.total"));
    total_->setContentsMargins(4, 0, 4, 0);
    // Select All stands at the trailing end of the total's last line, so the list keeps the height for
    // several rows in a small window.
    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(12);
    topRow->addWidget(total_, 1);
    selectAll_ = borderedButton(localizedText("Select All"), QStringLiteral("projects.selectAll"));
    connect(selectAll_, &QPushButton::clicked, model_, &ProjectsViewModel::toggleSelectAll);
    topRow->addWidget(selectAll_, 0, Qt::AlignBottom);
    column->addLayout(topRow);

    auto* rows = new ArtifactListModel(QStringLiteral("projects.item."), this);
    rows->setRemovalHint("Marks this artifact for removal.");
    list_ = new CandidateListView(rows, CandidateRow::Style::review);
    list_->setObjectName(QStringLiteral("projects.list"));
    list_->setAccessibleName(localizedText("Build Artifacts"));
    list_->rowDelegate()->setMinimumSizeColumnWidth(context_.sizeColumnWidth);
    // The mark is looked up through paths() and not through the row's own path, because the two
    // may be spelled differently. The bounds check covers a model that has changed before the rows
    // were rebuilt: with one path left, a row at index 2 reads as unmarked and not past the end.
    rows->setSelection([this](const Uuid& id) {
        const auto found = rowArtifact_.find(id);
        return found != rowArtifact_.end() && found->second < model_->paths().size() &&
               model_->selection().contains(model_->paths()[found->second]);
    });
    // The path comes from shown_, the list the rows were made from. A click that arrives between a
    // model change and the refresh therefore still means the artifact the user saw.
    connect(rows, &CandidateListModel::itemToggled, this, [this](const Uuid& id, bool selected) {
        const auto found = rowArtifact_.find(id);
        if (found != rowArtifact_.end() && found->second < shown_.size())
            model_->setSelected(shown_[found->second].url, selected);
    });
    column->addWidget(list_->card(), 1);
    // The list is where the work is: the focus goes to it when the results show and after a move.
    setMainControl(page, list_);

    // The texts keep the room for the Trash line on one line; the buttons go under them sooner.
    const int trashLine = QFontMetrics(textStyleFont(TextStyle::caption2))
                              .horizontalAdvance(localizedText("Goes to the Trash — you can put it back"));
    bar_ = new ReviewBar({.identifier = QStringLiteral("projects"), .textsLeastWidth = trashLine + 32});
    bar_->setObjectName(QStringLiteral("projects.actionBar"));
    movedInBar_ = bar_->addNotice(QStringLiteral("projects.moved"), PaletteColor::success);
    otherRoot_ = borderedButton(localizedText("Other Root…"), QStringLiteral("projects.otherRoot"),
                                QStringLiteral("folder"));
    connect(otherRoot_, &QPushButton::clicked, this, &ProjectsView::chooseRoot);
    bar_->addAction(otherRoot_);
    // The button only raises the flag that opens the confirmation. The removal itself starts from
    // the confirmation's callback set in the constructor.
    connect(bar_->moveButton(), &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    column->addWidget(bar_);
    // Tab follows the page from top to bottom: Select All, the list, then the bar's buttons.
    QWidget::setTabOrder(selectAll_, list_);
    // setTabOrder() places its second widget right after its first, so each call has to begin with
    // the widget placed by the call before.
    QWidget::setTabOrder(list_, otherRoot_);
    QWidget::setTabOrder(otherRoot_, bar_->moveButton());
    return page;
}

// The store is handed over on every show, since the model refuses to move anything without one.
// The folders are looked up on the first show and kept; as long as none were found, the next show
// asks again.
void ProjectsView::showEvent(QShowEvent* event) {
    model_->configure(context_.history);
    if (rootsCache_.empty()) {
        rootsCache_ = context_.suggestedRoots();
        refreshLanding();
    }
    QWidget::showEvent(event);
}

// Shared by the folder buttons of the landing, empty, incomplete and results pages. The chosen
// folder becomes the single root of a new scan; when the picker returns nothing, the screen stays
// as it is.
void ProjectsView::chooseRoot() {
    const std::optional<std::string> folder = context_.picker->chooseFolder(FolderPickRequest{
        realHomeDirectoryPath(),
        localizedText(
            "Choose a folder to scan for project build artifacts. The scan is read-only — nothing is "
            "removed without your review.")
            .toStdString()});
    if (folder) model_->scan({*folder});
}

// Called through the lambda given to confirmation_, so count, size and language are those of the
// moment the texts are asked for. The count is one of rows: an artifact listed twice by
// overlapping roots counts as 2.
MoveConfirmationTexts ProjectsView::confirmationTexts() const {
    const AppLanguage language = context_.loc.effectiveLanguage();
    const std::int64_t count = model_->selectedCount();
    return {.title = localizedFilled("Move %@ to the Trash?", projectsCountPhrase(count, language)),
            .message =
                localizedText("Only the artifacts shown under the selected root will be moved to the Trash."),
            .confirmLabel =
                QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language))};
}

// With known roots the page offers to scan them or to choose another folder. Without any it offers
// just the choice of a folder, so Scan My Projects cannot be clicked with an empty list.
void ProjectsView::refreshLanding() {
    const bool suggested = !rootsCache_.empty();
    landing_->messageLabel()->setText(
        suggested
            ? localizedFilled("Novra will look in %@. Only node_modules, target, dist, build and .build "
                              "inside recognized projects are listed.",
                              QString::fromStdString(nameListSummary(rootsCache_)))
            : localizedText("Choose a projects folder. Novra looks for node_modules, target, dist, build, "
                            "and .build only inside recognized projects."));
    scanButton_->setVisible(suggested);
    otherFolder_->setVisible(suggested);
    chooseFirst_->setVisible(!suggested);
}

// Derives the whole screen from the model's present state, so it can run at any time and any
// number of times. The page is settled first, because the steps after it read page_.
void ProjectsView::refresh() {
    const ProjectsPhase phase = model_->phase();
    const AppLanguage language = context_.loc.effectiveLanguage();
    const bool any = !model_->artifacts().empty();
    const std::optional<QString> unreadable = unreadableFoldersNotice(model_->unreadableFolders());
    // Idle and scanning have pages of their own; review, executing and done depend on what is
    // listed. No artifacts and one unreadable folder give the incomplete page, two artifacts and
    // one unreadable folder give the results, and a move that empties a fully read list ends on
    // the empty page.
    page_ = phase == ProjectsPhase::idle       ? Page::landing
            : phase == ProjectsPhase::scanning ? Page::scanning
            : any                              ? Page::results
            : unreadable                       ? Page::incomplete
                                               : Page::empty;
    // page_ is used as the index, so this array must keep the order of the Page enumerators.
    QWidget* pages[] = {landingPage_, scanningPage_, empty_, incomplete_, resultsPage_};
    showPage(pages[static_cast<int>(page_)]);
    refreshLanding();
    incomplete_->messageLabel()->setText(unreadable.value_or(QString()));
    // The incomplete page already carries this text as its message, so the separate notice appears
    // beside results and nowhere else.
    unreadableNotice()->setNotice(page_ == Page::results ? unreadable : std::nullopt);

    // Runs after showPage(), because leavingRows() asks which page is shown and whether the list
    // is visible.
    refreshList();
    const std::int64_t count = model_->selectedCount();
    const std::int64_t bytes = model_->selectedBytes();
    total_->setBytes(model_->totalBytes());
    const QString found =
        localizedFilled("%@ found — all of them can be rebuilt by your tools",
                        projectsCountPhrase(static_cast<std::int64_t>(model_->artifacts().size()), language));
    total_->setDetail(found);
    total_->setAccessibleName(localizedText("Total in build artifacts"));
    // The figure and the sentence under it are joined into one description, so a screen reader
    // gets both together.
    total_->setAccessibleDescription(
        localizedText("%@, %@", {formatByteCount(model_->totalBytes()), found.toStdString()}));
    const bool allMarked = model_->isEverythingSelected();
    selectAll_->setText(allMarked ? localizedText("Deselect All") : localizedText("Select All"));
    const bool executing = phase == ProjectsPhase::executing;
    // The texts are built from the value the bar passes in, rounded to whole bytes: 1536.6 becomes
    // 1537. Count and language are captured by value, so the function stays valid if it is called
    // after refresh() has returned. The last argument is false with nothing marked or while a
    // removal runs.
    bar_->countSelection(
        static_cast<double>(bytes),
        [count, language](double shown) {
            return QString::fromStdString(itemsAndBytesLine(count, std::llround(shown), language));
        },
        QString::fromStdString(moveToTrashTitle(count, bytes, false, language)), count > 0 && !executing);
    bar_->notice()->setNotice(model_->errorMessage());
    const std::optional<QString> moved = model_->movedText();
    // Without a last move there is nothing that stayed behind, so the lines take the success tint.
    const bool complete = !model_->lastMove() || model_->lastMove()->complete();
    // The page after a move may be the results, the empty or the incomplete one, so all three
    // lines get the text.
    for (InlineNotice* line : {movedInBar_, movedOnEmpty_, movedOnIncomplete_})
        showMoved(line, moved, complete);
    bar_->showMoving(executing ? std::optional(runProgressLine(model_->removalProgress())) : std::nullopt);
    // Rows take no toggles during a removal, so the marks on screen stay those the run was started
    // with.
    listModel()->setInteractive(phase != ProjectsPhase::executing);
    // One thing at a time: while a removal runs, nothing may replace or change what it acts on.
    selectAll_->setEnabled(phase != ProjectsPhase::executing);
    otherRoot_->setEnabled(phase != ProjectsPhase::executing);

    // The confirmation follows the model's flag. Cancelling, or a move refused for want of a
    // history store, closes it by the same route that opened it.
    confirmation_.show(model_->showConfirmation());
}

// Works in the gap where the list still has its old rows and the model already has the new
// artifacts. With node_modules and target drawn and just target left in the model, it returns one
// picture, that of node_modules, with its place in the viewport.
std::vector<std::pair<QRect, QPixmap>> ProjectsView::leavingRows() const {
    // Only rows on screen are drawn leaving, and only from a list that stays on screen (after a move).
    std::vector<std::pair<QRect, QPixmap>> leaving;
    // page_ already names the page after the change, so a move that empties the list draws no
    // leaving rows.
    if (reduceMotion() || page_ != Page::results || !list_->isVisible() || shown_.empty()) return leaving;
    std::unordered_set<std::string> staying;
    for (const ProjectArtifact& artifact : model_->artifacts()) staying.insert(artifact.url);
    QWidget* viewport = list_->viewport();
    // Starts at the row under the top edge, or at row 0 if there is none at that point.
    const QModelIndex top = list_->indexAt(QPoint(1, 1));
    for (int row = top.isValid() ? top.row() : 0; row < listModel()->rowCount(); ++row) {
        const QRect place = list_->visualRect(listModel()->index(row));
        // Rows run downwards, so the first one below the viewport ends the search.
        if (place.top() >= viewport->height()) break;
        const Candidate* artifact = listModel()->candidateAt(row);
        // The picture is taken from the screen as it is now; after setGroups() the row would be
        // gone. Rows without a candidate are passed over.
        if (artifact && !staying.contains(artifact->path)) leaving.emplace_back(place, viewport->grab(place));
    }
    return leaving;
}

// Rebuilds the rows only when the artifacts differ from those drawn. A change of marks alone keeps
// row ids, scroll position and keyboard place.
void ProjectsView::refreshList() {
    if (model_->artifacts() != shown_) {
        // Must come before shown_ and the rows are replaced, as it compares the old rows with the
        // new artifacts.
        const std::vector<std::pair<QRect, QPixmap>> leaving = leavingRows();
        shown_ = model_->artifacts();
        // Each rebuild gives the rows new random ids, so the old entries would point at nothing.
        rowArtifact_.clear();
        std::vector<Candidate> rows;
        rows.reserve(shown_.size());
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            const ProjectArtifact& artifact = shown_[i];
            // This candidate serves to draw the row: reason and identity stay empty, and a toggle
            // sends just the artifact's path to the model.
            Candidate row{.id = Uuid::random(),
                          .path = artifact.url,
                          .sizeInBytes = artifact.sizeInBytes,
                          .category = CleanCategoryID{"projects"},
                          .reason = {},
                          .risk = RiskLevel::low,
                          .isRebuildable = true,
                          .requiresAdmin = false,
                          .removalMode = RemovalMode::trash,
                          .protectionReason = std::nullopt,
                          .identity = std::nullopt};
            // The id, not the path, leads back to the artifact, so two rows with the same path
            // remain separate rows.
            rowArtifact_.emplace(row.id, i);
            rows.push_back(std::move(row));
        }
        std::vector<CandidateListModel::Group> groups;
        groups.push_back({std::nullopt, std::move(rows)});
        // Copied before setGroups() replaces the rows. The copy keeps its row number, which is all
        // that is read from it afterwards.
        const QModelIndex current = list_->currentIndex();
        listModel()->setGroups(std::move(groups));
        // The keyboard keeps its place: the row in the place of the current one, or the first row of a
        // list that fills while it has the focus (Space marks it at once).
        if (const int count = listModel()->rowCount(); count > 0 && !list_->currentIndex().isValid()) {
            // The row is clamped to the new end: with row 4 current and three rows left, min(4, 2)
            // gives row 2.
            const int row = current.isValid() ? std::min(current.row(), count - 1) : 0;
            // NoUpdate moves the keyboard position without changing the view's own selection,
            // since the marks are kept in the model.
            list_->selectionModel()->setCurrentIndex(listModel()->index(row, 0),
                                                     QItemSelectionModel::NoUpdate);
        }
        // Each row that went shrinks to 0.96 of its size about its centre while it fades out.
        for (const auto& [place, picture] : leaving) {
            // The picture is a child of the viewport because its place was measured in viewport
            // coordinates. It has to be shown explicitly, since a child added to a visible parent
            // starts hidden.
            auto* row = new QLabel(list_->viewport());
            row->setPixmap(picture);
            row->setGeometry(place);
            row->show();
            shrinkOut(row, Spring::listChange());
            row->deleteLater();
        }
    }
    // Stands outside the rebuild, so that a change of marks with the same artifacts still reaches
    // the rows.
    listModel()->selectionChanged();
}

}  // namespace novra
