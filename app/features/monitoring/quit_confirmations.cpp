/*
 * Keeps at most one application waiting per kind of quit and ties a confirmation sheet to it.
 * Every ask, confirm and cancel passes through setCandidate, which stores or clears the
 * application and then tells that kind's presenter whether to show. The presenter gets its sheet
 * from makeSheet, which reads the stored candidate, so the order of those two steps matters.
 */
#include "app/features/monitoring/quit_confirmations.h"

#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/text/localized_text.h"

namespace novra {

// Both factories capture `this`, so the presenters must not outlive this object; the flag each one
// passes picks the candidate, the texts and the identifiers of its sheet.
QuitConfirmations::QuitConfirmations(MonitorViewModel& monitor, QWidget* owner, QString section)
    : monitor_(monitor),
      owner_(owner),
      section_(std::move(section)),
      quitPresenter_(std::make_unique<ConfirmationPresenter>([this] { return makeSheet(false); })),
      forcePresenter_(std::make_unique<ConfirmationPresenter>([this] { return makeSheet(true); })) {}

QuitConfirmations::~QuitConfirmations() {
    // Sheets still open read the candidates; they go first.
    quitPresenter_.reset();
    forcePresenter_.reset();
}

void QuitConfirmations::askToForceQuitFromFeedback() {
    const auto& feedback = monitor_.quitFeedback();
    // Without feedback, or with feedback that offers no force quit, this leaves a candidate
    // already waiting as it is.
    if (!feedback || !feedback->canForceQuit) return;
    askToForceQuit(OpenAppInfo{.pid = feedback->pid,
                               .applicationId = feedback->applicationId,
                               .localizedName = feedback->appName.toStdString(),
                               .isActive = false,
                               .startTicks = feedback->startTicks,
                               .icon = {}});
}

// An empty `app` clears the candidate and hides its sheet; the other kind is left alone.
void QuitConfirmations::setCandidate(bool force, std::optional<OpenAppInfo> app) {
    const bool shown = app.has_value();
    (force ? forceCandidate_ : quitCandidate_) = std::move(app);
    (force ? forcePresenter_ : quitPresenter_)->setShown(shown);
}

DestructiveConfirmationSheet* QuitConfirmations::makeSheet(bool force) {
    const std::optional<OpenAppInfo>& candidate = force ? forceCandidate_ : quitCandidate_;
    const QString name = candidate ? QString::fromStdString(candidate->localizedName) : QString();
    auto confirm = [this, force] {
        // A copy, because clearing the candidate below would empty anything that merely referred
        // to it.
        std::optional<OpenAppInfo> app = force ? forceCandidate_ : quitCandidate_;
        // The candidate is cleared first, also when the quit then fails.
        setCandidate(force, std::nullopt);
        if (app) monitor_.quit(*app, force);
    };
    auto cancel = [this, force] { setCandidate(force, std::nullopt); };
    auto* sheet = force ? new DestructiveConfirmationSheet(
                              localizedFilled("Force quit %@?", name),
                              localizedText("Unsaved work may be lost."), localizedText("Force Quit"),
                              section_ + QStringLiteral(".confirmForceQuit"), confirm, cancel, owner_)
                        : new DestructiveConfirmationSheet(
                              localizedFilled("Quit %@?", name),
                              localizedText("The app can ask you to save your work."), localizedText("Quit"),
                              section_ + QStringLiteral(".confirmQuit"), confirm, cancel, owner_);
    // Asking an app to quit is no destructive step; forcing it is.
    sheet->setDestructive(force);
    sheet->setObjectName(
        section_ + (force ? QStringLiteral(".forceQuitConfirmation") : QStringLiteral(".quitConfirmation")));
    sheet->setWindowTitle(force ? localizedText("Force Quit") : localizedText("Quit"));
    return sheet;
}

}  // namespace novra
