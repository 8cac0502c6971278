#pragma once
// Covers the whole main window while the application runs sandboxed without a working grant of the home
// folder: why it is needed, that granting removes nothing, and one button that opens the folder panel
// at the home folder. It has no way out of its own; the application replaces it once the state of the
// home access is granted. The wording follows that state (first grant or lost grant) and the
// wrong-folder flag.
//
// Identifiers: "homeAccessGate" (the page), "homeAccessGate.title", "homeAccessGate.message",
// "homeAccessGate.continue", "access.wrongFolder", "homeAccessGate.hint".

#include <QPointer>

#include "app/access/sandbox/sandbox_home_access.h"
#include "app/ui/design/backgrounds.h"

class QLabel;
class QVBoxLayout;

namespace novra {

class HomeAccessGateView : public WindowBackground {
    Q_OBJECT
public:
    // `access` must outlive the view.
    explicit HomeAccessGateView(SandboxHomeAccess& access, QWidget* parent = nullptr);
    ~HomeAccessGateView() override;

    // The English text under the title for `state`.
    static const char* messageFor(FolderGrantState state);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuild();

    SandboxHomeAccess& access_;
    ChangeObservers::Token observation_;
    QVBoxLayout* column_ = nullptr;
    QLabel* message_ = nullptr;
    QPointer<QWidget> warning_;
    QPointer<QWidget> content_;
    FolderGrantState shownState_;
    bool shownWarning_ = false;
};

}  // namespace novra
