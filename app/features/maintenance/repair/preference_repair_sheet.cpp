#include "app/features/maintenance/repair/preference_repair_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/maintenance/candidate_check_list.h"
#include "app/features/maintenance/move_confirmation.h"
#include "app/features/maintenance/sheet_parts.h"
#include "app/features/maintenance/system_tasks_view_model.h"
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

using Phase = SystemTasksViewModel::RepairPhase;

}  // namespace

PreferenceRepairSheet::PreferenceRepairSheet(SystemTasksViewModel& model, const LocalizationManager& loc,
                                             QWidget* parent)
    : QDialog(parent), model_(model), loc_(loc) {
    setObjectName(QStringLiteral("repair.sheet"));
    setWindowTitle(localizedText("Repair Preferences"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setLayoutDirection(loc.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);

    QVBoxLayout* column = sheetColumn(this);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto* title = styledLabel(localizedText("Repair Preferences"), TextStyle::title3, QFont::DemiBold);
    title->setAccessibleName(title->text());
    header->addWidget(title);
    header->addStretch();
    auto* close = new QPushButton(localizedText("Close"));
    close->setObjectName(QStringLiteral("repair.close"));
    connect(close, &QPushButton::clicked, &model_, &SystemTasksViewModel::closeRepairSheet);
    header->addWidget(close);
    column->addLayout(header);

    body_ = new QStackedWidget;
    body_->setMinimumHeight(320);
    column->addWidget(body_, 1);

    // Scanning.
    scanning_ = scanningPage(localizedText("Looking for corrupted preferences…"));
    body_->addWidget(scanning_);

    // Done.
    done_ = new HeroState(QStringLiteral("checkmark.circle"), PaletteColor::success, false,
                          localizedText("Repair Complete"), QString());
    done_->setObjectName(QStringLiteral("repair.done"));
    auto* doneClose = new GradientButtonStyle(localizedText("Close"));
    doneClose->setObjectName(QStringLiteral("repair.doneClose"));
    connect(doneClose, &QPushButton::clicked, &model_, &SystemTasksViewModel::closeRepairSheet);
    done_->addAction(doneClose);
    body_->addWidget(done_);

    // Nothing found.
    empty_ = new HeroState(QStringLiteral("checkmark.seal"), PaletteColor::success, false,
                           localizedText("No Corrupted Preferences"), localizedText("Your preference files are intact."));
    empty_->setObjectName(QStringLiteral("repair.nothingFound"));
    body_->addWidget(empty_);

    // Review.
    review_ = new QWidget;
    auto* review = new QVBoxLayout(review_);
    review->setContentsMargins(12, 12, 12, 12);
    review->setSpacing(12);
    auto* selectRow = new QHBoxLayout;
    selectRow->addStretch();
    selectAll_ = new QPushButton;
    selectAll_->setObjectName(QStringLiteral("repair.selectAll"));
    selectAll_->setFlat(true);
    connect(selectAll_, &QPushButton::clicked, &model_, &SystemTasksViewModel::toggleSelectAllRepair);
    selectRow->addWidget(selectAll_);
    review->addLayout(selectRow);

    listModel_ = new CandidateCheckListModel(QStringLiteral("repair.item."), this);
    listModel_->setToggleHandler([this](const Uuid& id, bool on) { model_.setRepairSelected(id, on); });
    auto* list = new CandidateCheckListView(listModel_);
    list->setObjectName(QStringLiteral("repair.list"));
    review->addWidget(list->card(), 1);

    auto* footer = new GlassCard(20, 16);
    auto* footerRow = new QHBoxLayout;
    footerRow->setSpacing(12);
    auto* footerText = new QVBoxLayout;
    footerText->setSpacing(2);
    summary_ = styledLabel(QString(), TextStyle::body, QFont::Medium);
    summary_->setFont(systemFont(textStyleFont(TextStyle::body).pointSizeF(), QFont::Medium));
    summary_->setObjectName(QStringLiteral("repair.summary"));
    summary_->setWordWrap(true);
    footerText->addWidget(summary_);
    auto* undoRow = new QHBoxLayout;
    undoRow->setSpacing(4);
    auto* undoIcon = new QLabel;
    auto* undo = styledLabel(localizedText("Goes to the Trash — you can put it back"), TextStyle::caption2);
    setTextColor(undo, secondaryTextColor(undo));
    // The move button keeps its whole label; these lines wrap to make room for it.
    undo->setWordWrap(true);
    undoIcon->setPixmap(symbolPixmap(QStringLiteral("arrow.uturn.backward"), 11, secondaryTextColor(undo),
                                     devicePixelRatioF()));
    undoRow->addWidget(undoIcon, 0, Qt::AlignTop);
    undoRow->addWidget(undo, 1);
    footerText->addLayout(undoRow);
    footerRow->addLayout(footerText, 1);
    footerRow->addSpacing(8);
    move_ = new GradientButtonStyle(QString());
    move_->setObjectName(QStringLiteral("repair.moveToTrash"));
    connect(move_, &QPushButton::clicked, this, [this] { model_.setShowRepairConfirmation(true); });
    footerRow->addWidget(move_);
    footer->contentLayout()->addLayout(footerRow);
    review->addWidget(footer);

    error_ = styledLabel(QString(), TextStyle::caption);
    error_->setObjectName(QStringLiteral("repair.error"));
    error_->setWordWrap(true);
    setTextColor(error_, Palette::danger(error_));
    review->addWidget(error_);
    body_->addWidget(review_);

    connect(&model_, &SystemTasksViewModel::changed, this, &PreferenceRepairSheet::update);
    connect(&model_, &SystemTasksViewModel::showRepairConfirmationChanged, this,
            &PreferenceRepairSheet::updateConfirmation);
    update();
    updateConfirmation(model_.showRepairConfirmation());
}

PreferenceRepairSheet::~PreferenceRepairSheet() = default;

void PreferenceRepairSheet::reject() { model_.closeRepairSheet(); }

void PreferenceRepairSheet::update() {
    const AppLanguage language = loc_.effectiveLanguage();
    const Phase phase = model_.repairPhase();
    if (phase == Phase::scanning) {
        body_->setCurrentWidget(scanning_);
    } else if (phase == Phase::done) {
        const std::int64_t trashed = model_.trashedRepairCount();
        done_->messageLabel()->setText(
            localizedText("%@ moved to the Trash. macOS regenerates the preferences automatically.",
                          {itemCountPhrase(trashed, language)}));
        body_->setCurrentWidget(done_);
    } else if (model_.found().empty()) {
        body_->setCurrentWidget(empty_);
    } else {
        body_->setCurrentWidget(review_);
    }

    listModel_->setSections({{std::nullopt, model_.found()}});
    listModel_->setChecked(model_.selection());
    listModel_->setInteractive(phase != Phase::executing);

    const bool all = model_.selection() == model_.selectableRepairIDs();
    selectAll_->setText(localizedText(all ? "Deselect All" : "Select All"));
    const std::int64_t count = static_cast<std::int64_t>(model_.selectedRepairCandidates().size());
    const std::int64_t bytes = model_.selectedRepairBytes();
    summary_->setText(QString::fromStdString(itemCountPhrase(count, language)) + QStringLiteral(" · ") +
                      QString::fromStdString(formatByteCount(bytes)));
    move_->setText(QString::fromStdString(moveToTrashTitle(count, bytes, false, language)));
    move_->setEnabled(count > 0 && phase != Phase::executing);
    error_->setText(model_.errorMessage().value_or(QString()));
    error_->setVisible(model_.errorMessage().has_value());
}

void PreferenceRepairSheet::updateConfirmation(bool shown) {
    if (!shown) {
        closeMoveConfirmation(confirmation_);
        return;
    }
    if (confirmation_) return;
    const AppLanguage language = loc_.effectiveLanguage();
    const std::int64_t count = static_cast<std::int64_t>(model_.selectedRepairCandidates().size());
    confirmation_ = openMoveConfirmation(
        localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)}),
        localizedText(
            "The items go to the Trash and macOS regenerates each preference. You can restore them if "
            "you need to."),
        QString::fromStdString(moveToTrashTitle(count, model_.selectedRepairBytes(), false, language)),
        QStringLiteral("repair.confirmMove"), [this] { model_.executeRepair(); },
        [this] { model_.setShowRepairConfirmation(false); }, this);
    confirmation_->setObjectName(QStringLiteral("repair.confirmation"));
}

}  // namespace novra
