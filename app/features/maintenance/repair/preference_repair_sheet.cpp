/*
 * Builds the pages of the repair sheet once and from then on redraws them from the model. Buttons
 * and list rows call SystemTasksViewModel; its changed signal runs update(), which picks the page
 * and refills the list, the labels and the button states. The confirmation takes a path of its
 * own: the move button asks the model for it, showRepairConfirmationChanged brings it up or takes
 * it down, and its confirm button starts executeRepair(). Closing goes through the model as well,
 * from either Close button and from reject().
 */
#include "app/features/maintenance/repair/preference_repair_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/home/real_home.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/features/maintenance/model/candidate_selection.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

using SystemTasksRepairPhase = SystemTasksViewModel::RepairPhase;

}  // namespace

// The lambda given to ReviewSheet reads model_ and loc_, which are set after the base class is
// built, so it must not run during the base's construction. For the same reason the base arguments
// use the parameter loc and not loc_.
PreferenceRepairSheet::PreferenceRepairSheet(SystemTasksViewModel& model, const LocalizationManager& loc,
                                             QWidget* parent)
    : ReviewSheet(
          QStringLiteral("repair"), localizedText("Repair Preferences"), QSize(kWidth, kHeight),
          loc.isRightToLeft(), [this] { return makeConfirmation(); }, parent),
      model_(model),
      loc_(loc) {
    QVBoxLayout* column = this->column();

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto* title = new TextLabel(localizedText("Repair Preferences"),
                                {.style = TextStyle::title3, .weight = QFont::DemiBold});
    title->setAccessibleName(title->text());
    header->addWidget(title);
    header->addStretch();
    close_ = new QPushButton(localizedText("Close"));
    close_->setObjectName(QStringLiteral("repair.close"));
    connect(close_, &QPushButton::clicked, &model_, &SystemTasksViewModel::closeRepairSheet);
    header->addWidget(close_);
    column->addLayout(header);

    addPages();
    pages()->setMinimumHeight(320);

    // Scanning.
    scanning_ = addScanningPage(localizedText("Looking for corrupted preferences…"));

    // Done.
    done_ = new HeroState(QStringLiteral("checkmark.circle"), PaletteColor::success, false,
                          localizedText("Repair Complete"), QString());
    // The message was left empty above; update() writes it with the number of moved files once the
    // phase is done.
    done_->setObjectName(QStringLiteral("repair.done"));
    // The outcome's one way out; the header's Close makes way for it.
    doneButton_ = new GradientButtonStyle(localizedText("Close"));
    doneButton_->setObjectName(QStringLiteral("repair.finish"));
    connect(doneButton_, &QPushButton::clicked, &model_, &SystemTasksViewModel::closeRepairSheet);
    done_->addAction(doneButton_);
    pages()->addWidget(done_);

    // Nothing found.
    empty_ = new HeroState(QStringLiteral("checkmark.seal"), PaletteColor::success, false,
                           localizedText("No Corrupted Preferences"),
                           localizedText("Your preference files are intact."));
    empty_->setObjectName(QStringLiteral("repair.nothingFound"));
    pages()->addWidget(empty_);

    // Review.
    QVBoxLayout* review = addReviewPage(12);
    // These are the English keys and not localized text: the button shows them in the interface
    // language itself.
    selectAllButton()->setTitles("Select All", "Deselect All");
    connect(selectAllButton(), &QAbstractButton::clicked, &model_,
            &SystemTasksViewModel::toggleSelectAllRepair);
    // The list keeps no copy of the selection but asks the model for each row. That is why
    // update() has to call selectionChanged() after a change.
    listModel()->setSelection([this](const Uuid& id) { return model_.selection().contains(id); });
    // Settings files of one name ("state.xml") lie in many folders: each row says which.
    listModel()->setRemovalHint("Marks this preference file for removal.");
    listModel()->showFolders(realHomeDirectoryPath());
    // A click on a checkbox changes the model first; the row follows when the changed signal comes
    // back through update().
    connect(listModel(), &CandidateListModel::itemToggled, &model_, &SystemTasksViewModel::setRepairSelected);

    auto* footer = new GlassCard(20, 16);
    auto* footerRow = new QHBoxLayout;
    footerRow->setSpacing(12);
    auto* footerText = new QVBoxLayout;
    footerText->setSpacing(2);
    summary_ = new TextLabel(QString(), {.style = TextStyle::body, .weight = QFont::Medium, .wrap = true});
    summary_->setFont(systemFont(textStyleFont(TextStyle::body).pointSizeF(), QFont::Medium));
    summary_->setObjectName(QStringLiteral("repair.summary"));
    footerText->addWidget(summary_);
    // The move button keeps its whole label; these lines wrap to make room for it.
    footerText->addWidget(
        new TrashNote({.symbolSize = 11, .symbolAlignment = Qt::AlignTop, .tone = TextTone::dimmed}));
    // The stretch gives the spare width to the text, while the move button has none and stays at
    // the size its label needs.
    footerRow->addLayout(footerText, 1);
    footerRow->addSpacing(8);
    move_ = new GradientButtonStyle(QString());
    move_->setObjectName(QStringLiteral("repair.moveToTrash"));
    // Only a request: with nothing selected the model keeps the flag false and no confirmation
    // opens.
    connect(move_, &QPushButton::clicked, this, [this] { model_.setShowRepairConfirmation(true); });
    footerRow->addWidget(move_);
    footer->contentLayout()->addLayout(footerRow);
    review->addWidget(footer);

    review->addWidget(errorNotice());

    // Connected after the widgets are made, because update() touches the parts of several pages
    // whatever the phase is.
    connect(&model_, &SystemTasksViewModel::changed, this, &PreferenceRepairSheet::update);
    connect(&model_, &SystemTasksViewModel::showRepairConfirmationChanged, this,
            [this](bool shown) { showConfirmation(shown); });
    // The signals tell of changes alone. These two calls bring in what the model already holds,
    // such as a scan under way or a confirmation already asked for.
    update();
    showConfirmation(model_.showRepairConfirmation());
}

PreferenceRepairSheet::~PreferenceRepairSheet() = default;

// Escape arrives here. The base reject() is not called: the model resets its phase and its sheet
// flag, and the sheet goes by those.
void PreferenceRepairSheet::reject() { model_.closeRepairSheet(); }

// The order of the page tests matters. After a run the selected files have left the list, so done
// is tested before the empty list; otherwise a repair that moved the one file found would end on
// "No Corrupted Preferences". While a run executes, the review page stays up with its controls
// locked.
void PreferenceRepairSheet::update() {
    const AppLanguage language = loc_.effectiveLanguage();
    const SystemTasksRepairPhase phase = model_.repairPhase();
    if (phase == SystemTasksRepairPhase::scanning) {
        pages()->setCurrentWidget(scanning_);
    } else if (phase == SystemTasksRepairPhase::done) {
        // Counts the files that reached the Trash, not those selected: with five selected, one
        // moved and four refused or passed over, it is 1.
        const std::int64_t trashed = model_.trashedRepairCount();
        done_->messageLabel()->setText(
            localizedText("%@ moved to the Trash. macOS regenerates the preferences automatically.",
                          {itemCountPhrase(trashed, language)}));
        pages()->setCurrentWidget(done_);
        // Done while the header's Close still has the focus and before it is hidden further down;
        // hiding it first would send the focus elsewhere and this test would fail.
        if (close_->hasFocus()) doneButton_->setFocus();
    } else if (model_.found().empty()) {
        pages()->setCurrentWidget(empty_);
    } else {
        pages()->setCurrentWidget(reviewPage());
    }

    // One group without a title. The rows are replaced first, then selectionChanged() makes them
    // ask for their checkmarks anew.
    listModel()->setGroups({{std::nullopt, model_.found()}});
    listModel()->selectionChanged();
    listModel()->setInteractive(phase != SystemTasksRepairPhase::executing);
    close_->setVisible(phase != SystemTasksRepairPhase::done);

    // "Deselect All" exactly when the selection is the selectable set, which empties it.
    selectAllButton()->setState(model_.selection() == model_.selectableRepairIDs() ? BulkSelectionState::all
                                : model_.selection().empty()                       ? BulkSelectionState::none
                                                             : BulkSelectionState::partial);
    const std::int64_t count = static_cast<std::int64_t>(model_.selectedRepairCandidates().size());
    const std::int64_t bytes = model_.selectedRepairBytes();
    summary_->setText(QString::fromStdString(itemsAndBytesLine(count, bytes, language)));
    // The label carries the count and size of the selection, as in "Move to Trash (2 items, …)",
    // and falls back to plain "Move to Trash" when the count is 0.
    move_->setText(QString::fromStdString(moveToTrashTitle(count, bytes, false, language)));
    move_->setEnabled(count > 0 && phase != SystemTasksRepairPhase::executing);
    // A list of a scan that came back stopped says so, unless there is an error to tell.
    const bool partial = phase == SystemTasksRepairPhase::review && model_.isPartialRepairScan();
    // With neither an error nor a partial list the notice gets nullopt and disappears, so a
    // refusal shown earlier goes away with the next scan.
    errorNotice()->setNotice(model_.errorMessage() ? model_.errorMessage()
                             : partial             ? std::optional(localizedText(kPartialListText))
                                                   : std::nullopt);
}

// Count and size are read once, when the confirmation is made, and give its button the same label
// as the move button. Cancelling just clears the model's flag; the sheet then goes the way it
// came, through showRepairConfirmationChanged.
DestructiveConfirmationSheet* PreferenceRepairSheet::makeConfirmation() {
    const AppLanguage language = loc_.effectiveLanguage();
    const std::int64_t count = static_cast<std::int64_t>(model_.selectedRepairCandidates().size());
    auto* sheet = new DestructiveConfirmationSheet(
        localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)}),
        localizedText(
            "The items go to the Trash and macOS regenerates each preference. You can restore them if "
            "you need to."),
        QString::fromStdString(moveToTrashTitle(count, model_.selectedRepairBytes(), false, language)),
        QStringLiteral("repair.confirmMove"), [this] { model_.executeRepair(); },
        [this] { model_.setShowRepairConfirmation(false); }, this);
    sheet->setObjectName(QStringLiteral("repair.confirmation"));
    return sheet;
}

}  // namespace novra
