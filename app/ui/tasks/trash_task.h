#pragma once
// The application's one Empty-Trash task as the screens that offer it see it: the Clean screen, whose quick
// clean may end by emptying the Trash, and the tray panel with its own quick clean. The shell owns the
// model behind it and hands it to them, with a maker of its confirmation sheet, so that neither screen
// depends on the screen that implements the task.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/history/history_container.h"
#include "app/core/model/operation_outcome.h"

namespace novra {

class TrashTask : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes the history store over `container` the first time (later calls keep it), then reads the
    // Trash again.
    virtual void configure(std::shared_ptr<const HistoryContainer> container) = 0;
    // Raised by the "quickclean" link; the Clean screen lowers it when it starts its own quick clean.
    virtual bool quickCleanRequested() const = 0;
    virtual void setQuickCleanRequested(bool requested) = 0;
    virtual bool isPreparingTrash() const = 0;
    virtual bool isEmptyingTrash() const = 0;
    // The quick clean's scan and Trash reading are running.
    virtual bool isPreparingQuickClean() const = 0;
    // The confirmation and the run belong to the quick clean, not to a plain emptying.
    virtual bool isQuickCleanFlow() const = 0;
    // What the last emptying could not delete, one line each.
    virtual const QStringList& trashProblems() const = 0;
    virtual const std::optional<QString>& toast() const = 0;

    // Scans for safe junk and reads the Trash, then says why nothing can be cleaned or opens the
    // confirmation in its quick-clean form.
    virtual void startQuickClean() = 0;
    // Closes the confirmation and leaves the quick-clean flow.
    virtual void cancelEmptyTrash() = 0;
    // The Clean screen's quick clean emptied the Trash within its own run (`results` in order; the history
    // stopped it when `historyFailed`): tells it as an emptying of the task's own.
    virtual void reportTrashEmptied(const std::vector<OperationResult>& results, bool historyFailed) = 0;

signals:
    // Some field changed (an equal write changes nothing and signals nothing).
    void changed();
    void showEmptyTrashConfirmationChanged(bool shown);
    void quickCleanRequestedChanged(bool requested);
};

}  // namespace novra
