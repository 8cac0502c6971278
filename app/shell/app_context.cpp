#include "app/shell/app_context.h"

#include <QTimer>

namespace novra {

AppContext::AppContext(PreferenceStore& defaults, const std::string& historyPath)
    : defaults(defaults),
      localization(defaults),
      history(openHistoryContainerOrExit(historyPath)),
      updater(defaults, packageManagerUpdater, [](std::chrono::milliseconds delay, std::function<void()> action) {
          QTimer::singleShot(delay, std::move(action));
      }) {}

}  // namespace novra
