#pragma once
// The last question before anything is deleted for good: the destructive confirmation sheet with the
// words of the maintenance model for emptying the Trash. Its words follow the model while it is open; a
// ConfirmationPresenter opens and closes it with the model's `showEmptyTrashConfirmation`. Confirming
// runs the model's emptying, or its quick clean while the model is in that flow.

#include "app/ui/design/destructive_confirmation_sheet.h"

namespace novra {

class LocalizationManager;
class SystemTasksViewModel;
struct TrashConfirmationTexts;

class TrashConfirmationView : public DestructiveConfirmationSheet {
    Q_OBJECT
public:
    // `loc` gives the interface language; both must outlive the view.
    TrashConfirmationView(SystemTasksViewModel& model, const LocalizationManager& loc,
                          QWidget* parent = nullptr);

private:
    TrashConfirmationView(SystemTasksViewModel& model, const LocalizationManager& loc,
                          const TrashConfirmationTexts& texts, QWidget* parent);
    void updateTexts();

    SystemTasksViewModel& model_;
    const LocalizationManager& loc_;
};

}  // namespace novra
