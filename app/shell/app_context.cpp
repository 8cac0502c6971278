#include "app/shell/app_context.h"

#include <QTimer>

namespace novra {

AppContext::AppContext(PreferenceStore& defaults, std::shared_ptr<HistoryContainer> history, AppAccessServices access)
    : defaults(defaults),
      localization(defaults),
      history(std::move(history)),
      grantServices_{defaults, access.picker ? *access.picker : folderPicker_,
                     access.scope ? *access.scope : folderScope_, access.sandboxed},
      homeAccess(grantServices_, std::move(access.realHome)),
      applicationsAccess(grantServices_),
      grantedRoots(grantServices_),
      capabilities(homeAccess, applicationsAccess, grantedRoots),
      updater(defaults, packageManagerUpdater, [](std::chrono::milliseconds delay, std::function<void()> action) {
          QTimer::singleShot(delay, std::move(action));
      }) {}

}  // namespace novra
