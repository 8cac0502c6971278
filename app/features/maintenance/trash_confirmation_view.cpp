#include "app/features/maintenance/trash_confirmation_view.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/system_tasks_view_model.h"
#include "app/features/maintenance/trash_confirmation_texts.h"
#include "app/ui/design/gradient_button.h"

namespace novra {

TrashConfirmationView::TrashConfirmationView(SystemTasksViewModel& model, const LocalizationManager& loc,
                                             QWidget* parent)
    : TrashConfirmationView(
          model, loc, trashConfirmationTexts(TrashConfirmationFacts::of(model), loc.effectiveLanguage()),
          parent) {}

TrashConfirmationView::TrashConfirmationView(SystemTasksViewModel& model, const LocalizationManager& loc,
                                             const TrashConfirmationTexts& texts, QWidget* parent)
    : DestructiveConfirmationSheet(
          texts.title, texts.message, texts.confirmLabel, QStringLiteral("clean.confirmMove"),
          [&model] {
              if (model.isQuickCleanFlow()) {
                  model.confirmQuickClean();
              } else {
                  model.emptyTrash();
              }
          },
          [&model] { model.cancelEmptyTrash(); }, parent),
      model_(model),
      loc_(loc) {
    setObjectName(QStringLiteral("trashConfirmation"));
    connect(&model_, &SystemTasksViewModel::changed, this, &TrashConfirmationView::updateTexts);
    connect(&model_, &SystemTasksViewModel::showEmptyTrashConfirmationChanged, this, [this](bool shown) {
        if (!shown) done(QDialog::Accepted);
    });
}

void TrashConfirmationView::updateTexts() {
    const TrashConfirmationTexts texts =
        trashConfirmationTexts(TrashConfirmationFacts::of(model_), loc_.effectiveLanguage());
    if (texts.title == titleLabel()->text() && texts.message == messageLabel()->text() &&
        texts.confirmLabel == confirmButton()->text())
        return;
    setWindowTitle(texts.title);
    titleLabel()->setText(texts.title);
    messageLabel()->setText(texts.message);
    confirmButton()->setText(texts.confirmLabel);
    confirmButton()->updateGeometry();
    layout()->activate();
    setFixedSize(kWidth, layout()->totalHeightForWidth(kWidth));
}

}  // namespace novra
