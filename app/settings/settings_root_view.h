#pragma once
// The settings window's content: six tabs (General, Permissions, Exceptions, Language, Activity, About),
// at least 680 × 520. Once the window exists and again one turn of the event loop later, a window the
// desktop placed smaller is grown to that size, keeping its top edge and horizontal centre.

#include <QTabWidget>
#include <QWidget>
#include <functional>

namespace novra {

struct SettingsContext;

class SettingsRootView : public QWidget {
    Q_OBJECT
public:
    enum Tab { general, permissions, exceptions, language, activity, about };

    // `quit` quits Novra for real (the self-uninstall's end); none in tests that do not quit.
    explicit SettingsRootView(const SettingsContext& context, std::function<void()> quit = {},
                              QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    // Both corrections have run for this view.
    bool didEnforceMinimumFrame() const { return didEnforce_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleEnforcement();

    QTabWidget* tabs_;
    bool didEnforce_ = false;
    bool enforcing_ = false;
};

// Grows `window` to the settings window's smallest frame when it is below it, and then keeps it from
// being made smaller; a window large enough is left alone.
void enforceSettingsWindowMinimumFrame(QWidget* window);

}  // namespace novra
