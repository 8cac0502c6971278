#include "app/features/projects/projects_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/home/real_home.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/engines/scan_errors.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/bar_reflow.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/desktop/qt_folder_picker.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

using ProjectsPhase = ProjectsViewModel::Phase;

QString projectsCountPhrase(std::int64_t count, AppLanguage language) {
    return QString::fromStdString(itemCountPhrase(count, language));
}

// A label with a leading symbol in the secondary colour: "Goes to the Trash — you can put it back".
QWidget* symbolNote(const QString& symbol, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const int size = QFontMetrics(textStyleFont(TextStyle::caption2)).ascent() + 2;
    layout->addWidget(new SymbolLabel(symbol, size), 0, Qt::AlignVCenter);
    layout->addWidget(
        new TextLabel(text, {.style = TextStyle::caption2, .tone = TextTone::secondary, .wrap = true}), 1);
    return row;
}

}  // namespace

ProjectsView::ProjectsView(ProjectsViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      model_(new ProjectsViewModel(context_.services, context_.sources, this)),
      confirmation_([this] {
          const QStringList texts = confirmationTexts();
          return new DestructiveConfirmationSheet(
              texts[0], texts[2], texts[1], QStringLiteral("projects.confirmMove"),
              [this] { model_->moveSelectedToTrash(); }, [this] { model_->setShowConfirmation(false); },
              this);
      }) {
    setObjectName(QStringLiteral("projects.screen"));
    if (!context_.picker) {
        ownPicker_ = std::make_unique<QtFolderPicker>(this);
        context_.picker = ownPicker_.get();
    }
    if (!context_.suggestedRoots) {
        context_.suggestedRoots = [] {
            return ProjectArtifactFinder::suggestedRoots(realHomeDirectoryPath());
        };
    }
    announcer_ = new AccessibleAnnouncer(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Above the findings and above "No artifacts found", so what could not be read is never taken for empty.
    auto* noticeRow = new QVBoxLayout;
    noticeRow->setContentsMargins(24, 16, 24, 0);
    unreadable_ = new InlineNotice(NoticeLook::warning());
    unreadable_->setObjectName(QStringLiteral("projects.unreadable"));
    noticeRow->addWidget(unreadable_);
    layout->addLayout(noticeRow);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_);
    pages_->addWidget(landingPage_ = makeLanding());
    pages_->addWidget(scanningPage_ = makeScanning());
    pages_->addWidget(makeEmpty());
    pages_->addWidget(resultsPage_ = makeResults());

    connect(model_, &ProjectsViewModel::changed, this, &ProjectsView::scheduleRefresh);
    connect(model_, &ProjectsViewModel::announcement, this,
            [this](const QString& text) { announcer_->announce(text); });
    refresh();
}

ProjectsView::~ProjectsView() = default;

CandidateListModel* ProjectsView::listModel() const { return list_->listModel(); }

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
    for (QPushButton* button : {static_cast<QPushButton*>(scanButton_), otherFolder_, chooseFirst_})
        landing_->actionsLayout()->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(landing_);
    return page;
}

QWidget* ProjectsView::makeScanning() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new GlassCard(20, 28);
    card->setObjectName(QStringLiteral("projects.scanning"));
    card->setMaximumWidth(420);
    card->contentLayout()->setSpacing(14);
    card->contentLayout()->addWidget(new NovraSpinner(56, 5), 0, Qt::AlignHCenter);
    card->contentLayout()->addWidget(
        new TextLabel(localizedText("Looking for build artifacts…"), {.style = TextStyle::callout,
                                                                      .tone = TextTone::secondary,
                                                                      .wrap = true,
                                                                      .alignment = Qt::AlignHCenter}));
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

QWidget* ProjectsView::makeEmpty() {
    empty_ = new HeroState(
        QStringLiteral("checkmark.seal"), PaletteColor::success, false, localizedText("No artifacts found"),
        localizedText("No node_modules, target, dist, build, or .build under the selected root."));
    empty_->setObjectName(QStringLiteral("projects.empty"));
    QPushButton* another =
        borderedButton(localizedText("Choose Another Root…"), QStringLiteral("projects.chooseAnotherRoot"));
    connect(another, &QPushButton::clicked, this, &ProjectsView::chooseRoot);
    empty_->addAction(another);
    return empty_;
}

QWidget* ProjectsView::makeResults() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    total_ =
        new ByteHeroMetric(std::optional<std::int64_t>(0), localizedText("In build artifacts"), QString());
    total_->setObjectName(QStringLiteral("projects.total"));
    total_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(total_);

    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch(1);
    selectAll_ = borderedButton(localizedText("Select All"), QStringLiteral("projects.selectAll"));
    connect(selectAll_, &QPushButton::clicked, model_, &ProjectsViewModel::toggleSelectAll);
    selectRow->addWidget(selectAll_);
    column->addLayout(selectRow);

    auto* rows = new CandidateListModel(QStringLiteral("projects.item."), this);
    list_ = new CandidateListView(rows, CandidateRow::Style::review);
    list_->setObjectName(QStringLiteral("projects.list"));
    list_->rowDelegate()->setMinimumSizeColumnWidth(context_.sizeColumnWidth);
    rows->setSelection([this](const Uuid& id) {
        const auto found = rowArtifact_.find(id);
        return found != rowArtifact_.end() && found->second < model_->paths().size() &&
               model_->selection().contains(model_->paths()[found->second]);
    });
    connect(rows, &CandidateListModel::itemToggled, this, [this](const Uuid& id, bool selected) {
        const auto found = rowArtifact_.find(id);
        if (found != rowArtifact_.end() && found->second < shown_.size())
            model_->setSelected(shown_[found->second].url, selected);
    });
    column->addWidget(list_->card(), 1);

    // The action bar.
    auto* bar = new GlassCard(20, 16);
    bar->setObjectName(QStringLiteral("projects.actionBar"));
    barCard_ = bar;
    barRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    QBoxLayout* barRow = barRow_;
    barRow->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    summaryLine_ = new TextLabel(QString(), {.style = TextStyle::body, .weight = QFont::Medium});
    summaryLine_->setFont(systemFont(textStyleFont(TextStyle::body).pointSizeF(), QFont::Medium));
    summaryLine_->setObjectName(QStringLiteral("projects.selectionSummary"));
    texts->addWidget(summaryLine_);
    progressLine_ = new TextLabel(QString(), {.style = TextStyle::caption, .tone = TextTone::secondary});
    progressLine_->setObjectName(QStringLiteral("projects.progress"));
    progressLine_->hide();
    texts->addWidget(progressLine_);
    texts->addWidget(symbolNote(QStringLiteral("arrow.uturn.backward"),
                                localizedText("Goes to the Trash — you can put it back")));
    errorLine_ =
        new TextLabel(QString(), {.style = TextStyle::caption2, .tint = PaletteColor::danger, .wrap = true});
    errorLine_->setObjectName(QStringLiteral("projects.error"));
    texts->addWidget(errorLine_);
    barRow->addLayout(texts, 1);
    barButtons_ = new QHBoxLayout;
    barButtons_->setSpacing(12);
    barRow->addLayout(barButtons_);
    barRow = barButtons_;
    barSpinner_ = new NovraSpinner(18, 2);
    barRow->addWidget(barSpinner_, 0, Qt::AlignVCenter);
    otherRoot_ = borderedButton(localizedText("Other Root…"), QStringLiteral("projects.otherRoot"),
                                QStringLiteral("folder"));
    connect(otherRoot_, &QPushButton::clicked, this, &ProjectsView::chooseRoot);
    barRow->addWidget(otherRoot_, 0, Qt::AlignVCenter);
    move_ = new GradientButtonStyle(QString());
    move_->setObjectName(QStringLiteral("projects.moveToTrash"));
    move_->setIcon(symbolIcon(QStringLiteral("trash")));
    move_->setMinimumHeight(32);
    connect(move_, &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    barRow->addWidget(move_, 0, Qt::AlignVCenter);
    bar->contentLayout()->addLayout(barRow_);
    // In a narrow window the buttons go under the texts rather than being cut.
    keepBarRowReflowed(*barRow_, *barButtons_, *summaryLine_, *bar);
    column->addWidget(bar);
    return page;
}

void ProjectsView::showEvent(QShowEvent* event) {
    model_->configure(context_.history);
    if (rootsCache_.empty()) {
        rootsCache_ = context_.suggestedRoots();
        refreshLanding();
    }
    QWidget::showEvent(event);
}

void ProjectsView::chooseRoot() {
    const std::optional<std::string> folder = context_.picker->chooseFolder(FolderPickRequest{
        realHomeDirectoryPath(),
        localizedText(
            "Choose a folder to scan for project build artifacts. The scan is read-only — nothing is "
            "removed without your review.")
            .toStdString()});
    if (folder) model_->scan({*folder});
}

QStringList ProjectsView::confirmationTexts() const {
    const AppLanguage language = context_.loc.effectiveLanguage();
    const std::int64_t count = model_->selectedCount();
    return {localizedFilled("Move %@ to the Trash?", projectsCountPhrase(count, language)),
            QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language)),
            localizedText("Only the artifacts shown under the selected root will be moved to the Trash.")};
}

void ProjectsView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        refresh();
    });
}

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

void ProjectsView::refresh() {
    const ProjectsPhase phase = model_->phase();
    const AppLanguage language = context_.loc.effectiveLanguage();
    const bool any = !model_->artifacts().empty();
    page_ = phase == ProjectsPhase::idle       ? Page::landing
            : phase == ProjectsPhase::scanning ? Page::scanning
            : any                              ? Page::results
                                               : Page::empty;
    QWidget* pages[] = {landingPage_, scanningPage_, empty_, resultsPage_};
    pages_->setCurrentWidget(pages[static_cast<int>(page_)]);
    refreshLanding();
    std::optional<QString> unreadable;
    if ((page_ == Page::empty || page_ == Page::results) && !model_->unreadableFolders().empty()) {
        unreadable = localizedFilled("Some folders could not be read: %@",
                                     QString::fromStdString(unreadableFoldersSummary(
                                         model_->unreadableFolders(), realHomeDirectoryPath())));
    }
    unreadable_->setNotice(unreadable);

    refreshList();
    const std::int64_t count = model_->selectedCount();
    const std::int64_t bytes = model_->selectedBytes();
    total_->setBytes(model_->totalBytes());
    const QString found =
        localizedFilled("%@ found — all of them can be rebuilt by your tools",
                        projectsCountPhrase(static_cast<std::int64_t>(model_->artifacts().size()), language));
    total_->setDetail(found);
    total_->setAccessibleName(localizedText("Total in build artifacts"));
    total_->setAccessibleDescription(
        localizedText("%@, %@", {formatByteCount(model_->totalBytes()), found.toStdString()}));
    const bool allMarked = model_->isEverythingSelected();
    selectAll_->setText(allMarked ? localizedText("Deselect All") : localizedText("Select All"));
    summaryLine_->setText(QString::fromStdString(itemsAndBytesLine(count, bytes, language)));
    errorLine_->setText(model_->errorMessage().value_or(QString()));
    errorLine_->setVisible(model_->errorMessage().has_value());
    barSpinner_->setVisible(phase == ProjectsPhase::executing);
    progressLine_->setText(runProgressLine(model_->removalProgress()));
    progressLine_->setVisible(phase == ProjectsPhase::executing);
    move_->setText(QString::fromStdString(moveToTrashTitle(count, bytes, false, language)));
    move_->setEnabled(count > 0 && phase != ProjectsPhase::executing);
    listModel()->setInteractive(phase != ProjectsPhase::executing);
    // One thing at a time: while a removal runs, nothing may replace or change what it acts on.
    selectAll_->setEnabled(phase != ProjectsPhase::executing);
    otherRoot_->setEnabled(phase != ProjectsPhase::executing);

    confirmation_.setShown(model_->showConfirmation());
    if (DestructiveConfirmationSheet* sheet = confirmation_.sheet()) {
        const QStringList texts = confirmationTexts();
        sheet->setTexts(texts[0], texts[2], texts[1]);
    }
}

void ProjectsView::refreshList() {
    if (model_->artifacts() != shown_) {
        shown_ = model_->artifacts();
        rowArtifact_.clear();
        std::vector<Candidate> rows;
        rows.reserve(shown_.size());
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            const ProjectArtifact& artifact = shown_[i];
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
            rowArtifact_.emplace(row.id, i);
            rows.push_back(std::move(row));
        }
        std::vector<CandidateListModel::Group> groups;
        groups.push_back({std::nullopt, std::move(rows)});
        listModel()->setGroups(std::move(groups));
    }
    listModel()->selectionChanged();
}

}  // namespace novra
