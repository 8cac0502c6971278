#pragma once
// Keeps track of the removal runs in progress so that quitting never cuts one off between moving an
// item and writing its history record. A quit the user asked for lets every run go on to its end and
// then ends the process; a termination signal asks every run to stop after its current item and ends the
// process once the last one has ended. One run at a time: while one is registered, or once a quit is under
// way, a new run is refused (tryBegin), never started only to be stopped before its first item.
//
// A screen registers its run's stop source for as long as the run lasts (the returned handle) and checks
// that source's token between items, as every removal loop does anyway. The end of every registered run
// is told to one listener, so what follows a run (the dashboard's refresh) does not depend on the screen
// that started it still being there. Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace novra {

class RemovalRunRegistry {
public:
    // Registered while it exists; move-only.
    class Run {
    public:
        Run() = default;
        Run(Run&& other) noexcept;
        Run& operator=(Run&& other) noexcept;
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ~Run();

        // Ends the registration early (the run finished its last item).
        void finish();
        // Ends the registration as finish() does, but hands back the call to the run-ended listener (empty
        // when none is set, or when the registration had already ended) instead of making it, so the caller
        // can first queue its own report of the run: that call then comes after it, and neither touches
        // this registry any more.
        [[nodiscard]] std::function<void()> finishAndTakeEndedCall();

    private:
        friend class RemovalRunRegistry;
        Run(RemovalRunRegistry* owner, std::uint64_t id) : owner_(owner), id_(id) {}
        RemovalRunRegistry* owner_ = nullptr;
        std::uint64_t id_ = 0;
    };

    // Registers a run that stops through `stop`, whatever else runs. When stopping was already asked for
    // (stopAll), the source is stopped at once, so the run removes nothing more.
    [[nodiscard]] Run begin(std::stop_source stop);
    // Registers the run as begin() does when a new run may begin (mayBegin); nothing otherwise.
    [[nodiscard]] std::optional<Run> tryBegin(std::stop_source stop);

    bool isBusy() const;
    // False while a run is registered or once a quit is under way (finishAllThen, stopAll).
    bool mayBegin() const;

    // Calls `listener` once for each run whose registration ends from now on, on the thread that ends it
    // (the run's own), once the registration is gone (and a quit's `whenIdle` has run, when it was the last
    // run), or, when the run took the call (finishAndTakeEndedCall), when it makes it. Set once, before runs
    // begin; an empty function stops the calls.
    void setRunEndedListener(std::function<void()> listener);

    // A quit the user asked for: every registered run goes on to its end and every later one is refused;
    // `whenIdle` runs once no run is registered: at once when none is (the answer is then false), else on
    // the thread of the run that ends last (the answer is true: the quit waits for it).
    bool finishAllThen(std::function<void()> whenIdle);

    // Asks every registered run to stop after its current item, and every later one before it starts;
    // `whenIdle` runs once no run is registered: at once when none is, else on the thread of the run that
    // ends last. Also after finishAllThen, whose runs then stop early too.
    void stopAll(std::function<void()> whenIdle);

private:
    // Forgets the run and calls the idle handlers when it was the last; answers the listener to call.
    std::function<void()> end(std::uint64_t id);
    // Keeps `whenIdle` for the end of the last run and answers true, or answers false when none runs.
    bool whenIdleLocked(std::function<void()>& whenIdle);

    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::stop_source> runs_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    bool quitting_ = false;
    std::vector<std::function<void()>> idleHandlers_;
    std::function<void()> runEnded_;
};

}  // namespace novra
