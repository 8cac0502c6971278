#include "app/ui/tasks/background_work_shutdown.h"

#include <QCoreApplication>

#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/post_to_main_thread.h"

namespace novra {

void shutDownBackgroundWork() {
    // First the way back: a job that ends while the workers are joined drops its value.
    closeMainThreadPosts();
    if (DetachedWorkPool* pool = DetachedWorkPool::sharedIfStarted()) pool->shutDown();
}

BackgroundWorkShutdown::BackgroundWorkShutdown(QCoreApplication& application) {
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &shutDownBackgroundWork);
}

BackgroundWorkShutdown::~BackgroundWorkShutdown() { shutDownBackgroundWork(); }

}  // namespace novra
