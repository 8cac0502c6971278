#include "app/ui/tasks/post_to_main_thread.h"

namespace novra {

namespace {

// Never destroyed: threads left behind may still post while the process's statics go.
struct MainThreadPosts {
    std::mutex mutex;
    bool closed = false;
};

MainThreadPosts& mainThreadPosts() {
    static auto* posts = new MainThreadPosts;
    return *posts;
}

}  // namespace

namespace detail {

std::unique_lock<std::mutex> mainThreadPostPermit() {
    std::unique_lock lock(mainThreadPosts().mutex);
    if (mainThreadPosts().closed) lock.unlock();
    return lock;
}

}  // namespace detail

void closeMainThreadPosts() {
    const std::lock_guard lock(mainThreadPosts().mutex);
    mainThreadPosts().closed = true;
}

}  // namespace novra
