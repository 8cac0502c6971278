#pragma once
// Holds a removal run after each item it reports until the test lets it go on: a test reads the progress a
// screen shows in the middle of a run at a point that does not depend on timing. Whatever happens, the run
// is let go when the holder is destroyed, so a failing test never leaves a run waiting.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "app/core/removal/selection_removal_run.h"
#include "app/ui/tasks/run_progress_sampler.h"
#include "tests/support/qt_wait.h"

namespace novra::test {

class HeldRunProgress {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::int64_t allowed = 0;
        bool all = false;
    };

public:
    // Wraps a run's progress: passes each report on, then waits after the n-th item until n items were
    // let through. Copies share the holder's state and may outlive it.
    class Wrapper {
    public:
        explicit Wrapper(std::shared_ptr<State> state) : state_(std::move(state)) {}
        RunProgressCallback operator()(RunProgressCallback progress) const {
            return
                [state = state_, progress = std::move(progress)](std::int64_t handled, std::int64_t total) {
                    if (progress) progress(handled, total);
                    std::unique_lock lock(state->mutex);
                    state->changed.wait(lock, [&] { return state->all || handled <= state->allowed; });
                };
        }

    private:
        std::shared_ptr<State> state_;
    };

    HeldRunProgress() = default;
    HeldRunProgress(const HeldRunProgress&) = delete;
    HeldRunProgress& operator=(const HeldRunProgress&) = delete;
    ~HeldRunProgress() { releaseAll(); }

    Wrapper wrapper() const { return Wrapper(state_); }

    // Lets the run go past one more item.
    void releaseOne() {
        std::lock_guard lock(state_->mutex);
        ++state_->allowed;
        state_->changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(state_->mutex);
        state_->all = true;
        state_->changed.notify_all();
    }

    // Lets a run of `total` items held by this holder go one item at a time, and checks that `progress`
    // (a screen's model) shows each handled item while the run is still `executing`, and the whole count
    // once the run ended.
    void expectEachItemShown(std::int64_t total, const std::function<RunProgress()>& progress,
                             const std::function<bool()>& executing) {
        for (std::int64_t done = 1; done <= total; ++done) {
            ASSERT_TRUE(processEventsUntil([&] {
                return progress() == RunProgress{done, total};
            })) << "expected "
                << done << " of " << total << ", shows " << progress().done << " of " << progress().total;
            EXPECT_TRUE(executing()) << "held after item " << done;
            releaseOne();
        }
        ASSERT_TRUE(processEventsUntil([&] { return !executing(); }));
        EXPECT_EQ(progress(), (RunProgress{total, total}));
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace novra::test
