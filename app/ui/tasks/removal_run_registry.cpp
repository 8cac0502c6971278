/*
 * Hands out move-only handles that each stand for one entry in a mutex-guarded map from id to stop
 * source. However a handle ends, it goes through finishAndTakeEndedCall() to end(), which erases
 * the entry, runs the waiting idle handlers if the map is now empty, and returns the listener for
 * the caller to invoke. Idle handlers and the listener run with the mutex released, so they may
 * call back into the registry.
 */
#include "app/ui/tasks/removal_run_registry.h"

#include <utility>

namespace novra {

RemovalRunRegistry::Run::Run(Run&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(std::exchange(other.id_, 0)) {}

RemovalRunRegistry::Run& RemovalRunRegistry::Run::operator=(Run&& other) noexcept {
    if (this != &other) {
        // The run held until now has to end first: overwriting its id would leave its entry in the
        // map and keep a quit waiting.
        finish();
        owner_ = std::exchange(other.owner_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

RemovalRunRegistry::Run::~Run() { finish(); }

void RemovalRunRegistry::Run::finish() {
    if (std::function<void()> ended = finishAndTakeEndedCall()) ended();
}

std::function<void()> RemovalRunRegistry::Run::finishAndTakeEndedCall() {
    // Clearing the owner first makes a second call, or the destructor after finish(), find null
    // and return an empty function.
    auto* owner = std::exchange(owner_, nullptr);
    return owner ? owner->end(id_) : std::function<void()>();
}

RemovalRunRegistry::Run RemovalRunRegistry::begin(std::stop_source stop) {
    std::lock_guard lock(mutex_);
    if (stopping_) stop.request_stop();
    const std::uint64_t id = nextId_++;
    runs_.emplace(id, std::move(stop));
    return Run(this, id);
}

std::optional<RemovalRunRegistry::Run> RemovalRunRegistry::tryBegin(std::stop_source stop) {
    std::lock_guard lock(mutex_);
    if (!runs_.empty() || quitting_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    runs_.emplace(id, std::move(stop));
    return Run(this, id);
}

bool RemovalRunRegistry::isBusy() const {
    std::lock_guard lock(mutex_);
    return !runs_.empty();
}

bool RemovalRunRegistry::mayBegin() const {
    std::lock_guard lock(mutex_);
    return runs_.empty() && !quitting_;
}

bool RemovalRunRegistry::whenIdleLocked(std::function<void()>& whenIdle) {
    if (runs_.empty()) return false;
    // Moved from only when kept: on the false path the caller still has to call it.
    idleHandlers_.push_back(std::move(whenIdle));
    return true;
}

bool RemovalRunRegistry::finishAllThen(std::function<void()> whenIdle) {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
        if (whenIdleLocked(whenIdle)) return true;
    }
    whenIdle();
    return false;
}

void RemovalRunRegistry::stopAll(std::function<void()> whenIdle) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        quitting_ = true;
        for (auto& [id, stop] : runs_) stop.request_stop();
        if (whenIdleLocked(whenIdle)) return;
    }
    whenIdle();
}

void RemovalRunRegistry::setRunEndedListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    runEnded_ = std::move(listener);
}

std::function<void()> RemovalRunRegistry::end(std::uint64_t id) {
    std::vector<std::function<void()>> handlers;
    std::function<void()> runEnded;
    {
        std::lock_guard lock(mutex_);
        if (runs_.erase(id) == 0) return {};
        runEnded = runEnded_;
        // Swapping empties the member, so each handler runs once even if further runs begin and
        // end later.
        if (runs_.empty()) handlers.swap(idleHandlers_);
    }
    for (auto& handler : handlers) handler();
    return runEnded;
}

}  // namespace novra
