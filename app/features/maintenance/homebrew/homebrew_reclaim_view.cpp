#include "app/features/maintenance/homebrew/homebrew_reclaim_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/access/roots/granted_root_store.h"
#include "app/core/home/real_home.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/maintenance/candidate_check_list.h"
#include "app/features/maintenance/move_confirmation.h"
#include "app/features/maintenance/sheet_parts.h"
#include "app/shell/design/design_style.h"
#include "app/shell/design/destructive_confirmation_sheet.h"
#include "app/shell/design/glass_card.h"
#include "app/shell/design/gradient_button.h"
#include "app/shell/design/hero_state.h"
#include "app/shell/design/localized_text.h"
#include "app/shell/design/palette.h"
#include "app/shell/design/symbol_icons.h"

namespace novra {

namespace {

using Phase = HomebrewViewModel::Phase;
using State = GrantedRootStore::State;

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    QColor color = Palette::hairline(Palette::applicationAppearance());
    color.setAlphaF(color.alphaF() * 0.4f);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name(QColor::HexArgb)));
    return line;
}

GradientButtonStyle* largeButton(const QString& text, const QString& identifier) {
    auto* button = new GradientButtonStyle(text);
    button->setObjectName(identifier);
    button->setMinimumHeight(36);
    return button;
}

bool needsGrant(State state) { return state == State::needsGrant || state == State::expired; }

}  // namespace

HomebrewReclaimView::HomebrewReclaimView(HomebrewSheetEnvironment environment, QWidget* parent)
    : QDialog(parent), environment_(std::move(environment)), model_(new HomebrewViewModel(environment_.services, this)) {
    setObjectName(QStringLiteral("homebrew.sheet"));
    setWindowTitle(localizedText("Homebrew space"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setLayoutDirection(environment_.loc.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);

    QVBoxLayout* column = sheetColumn(this);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    auto* icon = new QLabel;
    const int iconSize = QFontMetrics(textStyleFont(TextStyle::title2)).height();
    icon->setPixmap(symbolPixmap(QStringLiteral("shippingbox"), iconSize, Palette::accent(this), devicePixelRatioF()));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(styledLabel(localizedText("Homebrew space"), TextStyle::title3, QFont::DemiBold));
    auto* subtitle = styledLabel(
        localizedText("Novra reads the Homebrew folder directly. No command is run and nothing is uninstalled."),
        TextStyle::caption);
    subtitle->setWordWrap(true);
    setTextColor(subtitle, secondaryTextColor(subtitle));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(divider());

    main_ = new QStackedWidget;
    column->addWidget(main_, 1);

    // Access gate.
    gate_ = new HeroState(QStringLiteral("lock.open"), PaletteColor::accent, true, localizedText("Homebrew folder access"),
                          localizedText("Homebrew lives outside your Home folder, so macOS needs a separate "
                                        "permission. Nothing is removed by granting it."));
    gate_->setObjectName(QStringLiteral("homebrew.gate"));
    auto* grant = largeButton(localizedText("Continue"), QStringLiteral("homebrew.grant"));
    connect(grant, &QPushButton::clicked, this,
            [this] { environment_.roots.requestGrant(GrantedRoot::homebrew); });
    gate_->addAction(grant);
    main_->addWidget(gate_);

    // Idle.
    idle_ = new HeroState(QStringLiteral("shippingbox"), PaletteColor::accent, true,
                          localizedText("Look for reclaimable space"),
                          localizedText("Finds cached downloads, versions superseded by the one you have installed, "
                                        "and formulae installed as dependencies that nothing needs anymore."));
    idle_->setObjectName(QStringLiteral("homebrew.idle"));
    scan_ = largeButton(localizedText("Scan Homebrew"), QStringLiteral("homebrew.scan"));
    connect(scan_, &QPushButton::clicked, this, &HomebrewReclaimView::startScan);
    idle_->addAction(scan_);
    main_->addWidget(idle_);

    // Scanning.
    scanning_ = scanningPage(localizedText("Reading the Homebrew folder…"));
    main_->addWidget(scanning_);

    // Done.
    reclaimed_ = new HeroState(QStringLiteral("sparkles"), PaletteColor::accent, true, localizedText("Space reclaimed"),
                               QString());
    reclaimed_->setObjectName(QStringLiteral("homebrew.reclaimed"));
    nothing_ = new HeroState(QStringLiteral("checkmark.circle"), PaletteColor::accent, true,
                             localizedText("Nothing to reclaim"),
                             localizedText("Your Homebrew folder has no cached downloads or superseded versions right now."));
    nothing_->setObjectName(QStringLiteral("homebrew.nothing"));
    for (HeroState* done : {reclaimed_, nothing_}) {
        auto* finish = largeButton(localizedText("Done"), QStringLiteral("homebrew.done"));
        connect(finish, &QPushButton::clicked, this, &QDialog::accept);
        done->addAction(finish);
        main_->addWidget(done);
    }

    // Review and executing.
    review_ = new QWidget;
    auto* review = new QVBoxLayout(review_);
    review->setContentsMargins(20, 20, 20, 20);
    review->setSpacing(12);
    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch();
    selectAll_ = new QPushButton;
    selectAll_->setObjectName(QStringLiteral("homebrew.selectAll"));
    connect(selectAll_, &QPushButton::clicked, model_, &HomebrewViewModel::toggleSelectAll);
    selectRow->addWidget(selectAll_);
    review->addLayout(selectRow);
    listModel_ = new CandidateCheckListModel(QStringLiteral("homebrew.item."), this);
    listModel_->setToggleHandler([this](const Uuid& id, bool on) { model_->setSelected(id, on); });
    auto* list = new CandidateCheckListView(listModel_);
    list->setObjectName(QStringLiteral("homebrew.list"));
    review->addWidget(list->card(), 1);
    main_->addWidget(review_);

    error_ = styledLabel(QString(), TextStyle::caption);
    error_->setObjectName(QStringLiteral("homebrew.error"));
    error_->setWordWrap(true);
    error_->setContentsMargins(20, 0, 20, 8);
    setTextColor(error_, Palette::danger(error_));
    column->addWidget(error_);

    column->addWidget(divider());

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    selected_ = styledLabel(QString(), TextStyle::callout);
    selected_->setFont(systemFont(textStyleFont(TextStyle::callout).pointSizeF()));
    selected_->setObjectName(QStringLiteral("homebrew.selected"));
    setTextColor(selected_, secondaryTextColor(selected_));
    footer->addWidget(selected_);
    footer->addStretch();
    auto* close = new QPushButton(localizedText("Close"));
    close->setObjectName(QStringLiteral("homebrew.close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(close);
    move_ = new DestructiveGradientButtonStyle(QString());
    move_->setObjectName(QStringLiteral("homebrew.moveToTrash"));
    connect(move_, &QPushButton::clicked, this, [this] { model_->setShowConfirmation(true); });
    footer->addWidget(move_);
    column->addLayout(footer);

    connect(model_, &HomebrewViewModel::changed, this, [this] {
        update();
        updateConfirmation();
    });
    rootsToken_ = environment_.roots.observers().observe([this] { update(); });
    update();
}

HomebrewReclaimView::~HomebrewReclaimView() { environment_.roots.observers().stopObserving(rootsToken_); }

QWidget* HomebrewReclaimView::accessGate() const { return gate_; }

void HomebrewReclaimView::showEvent(QShowEvent* event) {
    model_->configure(environment_.history);
    QDialog::showEvent(event);
}

void HomebrewReclaimView::hideEvent(QHideEvent* event) {
    model_->cancel();
    QDialog::hideEvent(event);
}

void HomebrewReclaimView::startScan() {
    const State state = environment_.roots.state(GrantedRoot::homebrew);
    if (state != State::notSandboxed && state != State::granted) return;
    model_->startScan(environment_.roots.url(GrantedRoot::homebrew), homebrewCacheFolder(realHomeDirectoryPath()));
}

void HomebrewReclaimView::update() {
    const Phase phase = model_->phase();
    const AppLanguage language = environment_.loc.effectiveLanguage();
    if (needsGrant(environment_.roots.state(GrantedRoot::homebrew))) {
        main_->setCurrentWidget(gate_);
    } else if (phase == Phase::idle) {
        main_->setCurrentWidget(idle_);
    } else if (phase == Phase::scanning) {
        main_->setCurrentWidget(scanning_);
    } else if (phase == Phase::done) {
        if (model_->results().empty()) {
            main_->setCurrentWidget(nothing_);
        } else {
            reclaimed_->messageLabel()->setText(
                localizedText("%@ moved to the Trash.", {formatByteCount(model_->freedBytes())}));
            main_->setCurrentWidget(reclaimed_);
        }
    } else {
        main_->setCurrentWidget(review_);
    }

    std::vector<CandidateCheckListModel::Section> sections;
    for (HomebrewViewModel::Section& section : model_->buildSections())
        sections.push_back({section.title, std::move(section.items)});
    listModel_->setSections(std::move(sections));
    listModel_->setChecked(model_->selection());
    listModel_->setInteractive(phase != Phase::executing);
    selectAll_->setText(
        localizedText(model_->selection() == model_->selectableIDs() ? "Deselect All" : "Select All"));

    const bool listing = phase == Phase::review || phase == Phase::executing;
    const std::int64_t count = static_cast<std::int64_t>(model_->selectedCandidates().size());
    selected_->setText(localizedText("%@ selected", {formatByteCount(model_->selectedBytes())}));
    selected_->setVisible(listing);
    move_->setText(QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language)));
    move_->setVisible(phase == Phase::review);
    move_->setEnabled(count > 0);
    error_->setText(model_->errorMessage().value_or(QString()));
    error_->setVisible(model_->errorMessage().has_value());
}

void HomebrewReclaimView::updateConfirmation() {
    if (!model_->showConfirmation()) {
        closeMoveConfirmation(confirmation_);
        return;
    }
    if (confirmation_) return;
    const AppLanguage language = environment_.loc.effectiveLanguage();
    const std::int64_t count = static_cast<std::int64_t>(model_->selectedCandidates().size());
    confirmation_ = openMoveConfirmation(
        localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)}),
        localizedText(
            "Everything goes to the Trash — nothing is deleted permanently. Homebrew downloads what it "
            "needs again."),
        QString::fromStdString(moveToTrashTitle(count, model_->selectedBytes(), false, language)),
        QStringLiteral("homebrew.confirmMove"), [this] { model_->execute(); },
        [this] { model_->setShowConfirmation(false); }, this);
    confirmation_->setObjectName(QStringLiteral("homebrew.confirmation"));
}

}  // namespace novra
