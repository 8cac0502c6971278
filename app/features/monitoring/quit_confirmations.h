#pragma once
// The quit and force-quit confirmations of the Monitor screen and the tray panel: at most one candidate of
// each kind; confirming asks the monitor model, and confirming or cancelling always clears the candidate.
// The confirming buttons are "<section>.confirmQuit" and "<section>.confirmForceQuit".

#include <QString>
#include <memory>
#include <optional>

#include "app/features/monitoring/model/monitor_view_model.h"

class QWidget;

namespace novra {

class ConfirmationPresenter;
class DestructiveConfirmationSheet;

class QuitConfirmations {
public:
    // `monitor` and `owner` (the sheets' parent) outlive this object.
    QuitConfirmations(MonitorViewModel& monitor, QWidget* owner, QString section);
    ~QuitConfirmations();

    void askToQuit(const OpenAppInfo& app) { setCandidate(false, app); }
    void askToForceQuit(const OpenAppInfo& app) { setCandidate(true, app); }
    // The force quit the feedback line offers, for the application it names.
    void askToForceQuitFromFeedback();

    const std::optional<OpenAppInfo>& quitCandidate() const { return quitCandidate_; }
    const std::optional<OpenAppInfo>& forceCandidate() const { return forceCandidate_; }

private:
    void setCandidate(bool force, std::optional<OpenAppInfo> app);
    DestructiveConfirmationSheet* makeSheet(bool force);

    MonitorViewModel& monitor_;
    QWidget* owner_;
    QString section_;
    std::optional<OpenAppInfo> quitCandidate_;
    std::optional<OpenAppInfo> forceCandidate_;
    std::unique_ptr<ConfirmationPresenter> quitPresenter_;
    std::unique_ptr<ConfirmationPresenter> forcePresenter_;
};

}  // namespace novra
