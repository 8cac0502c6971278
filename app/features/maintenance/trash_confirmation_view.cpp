/*
 * Shows the Trash question for the model's current state and rewrites it whenever the model
 * reports a change. The public constructor works out the texts once and passes them on, since the
 * base sheet needs title, message and label together.
 */
#include "app/features/maintenance/trash_confirmation_view.h"

#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/model/system_tasks_view_model.h"
#include "app/features/maintenance/model/trash_confirmation_texts.h"

namespace novra {

TrashConfirmationView::TrashConfirmationView(SystemTasksViewModel& model, const LocalizationManager& loc,
                                             QWidget* parent)
    : TrashConfirmationView(
          model, loc, trashConfirmationTexts(TrashConfirmationFacts::of(model), loc.effectiveLanguage()),
          parent) {}

// The callbacks capture the parameter because the base is built before model_ is set. Which flow
// to confirm is asked at the click, not when the sheet opens.
TrashConfirmationView::TrashConfirmationView(SystemTasksViewModel& model, const LocalizationManager& loc,
                                             const TrashConfirmationTexts& texts, QWidget* parent)
    : DestructiveConfirmationSheet(
          texts.title, texts.message, texts.confirmLabel, QStringLiteral("clean.confirmMove"),
          [&model] { model.isQuickCleanFlow() ? model.confirmQuickClean() : model.emptyTrash(); },
          [&model] { model.cancelEmptyTrash(); }, parent),
      model_(model),
      loc_(loc) {
    setObjectName(QStringLiteral("trashConfirmation"));
    // With this as receiver, the connection ends when the view is destroyed.
    connect(&model_, &SystemTasksViewModel::changed, this, &TrashConfirmationView::updateTexts);
}

void TrashConfirmationView::updateTexts() {
    const TrashConfirmationTexts texts =
        trashConfirmationTexts(TrashConfirmationFacts::of(model_), loc_.effectiveLanguage());
    setTexts(texts.title, texts.message, texts.confirmLabel);
}

}  // namespace novra
