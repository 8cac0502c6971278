#include "app/shell/app_context.h"

#include <QTimer>

namespace novra {

AppContext::AppContext(PreferenceStore& defaults, std::shared_ptr<HistoryContainer> history)
    : defaults(defaults),
      localization(defaults),
      history(std::move(history)),
      updater(defaults, packageManagerUpdater, [](std::chrono::milliseconds delay, std::function<void()> action) {
          QTimer::singleShot(delay, std::move(action));
      }) {}

}  // namespace novra
