#pragma once
// Keeps track of the removal runs in progress so that quitting never cuts one off between moving an
// item and writing its history record: a quit asks every run to stop after its current item and waits
// until the last one has ended.
//
// A screen registers its run's stop source for as long as the run lasts (the returned handle) and checks
// that source's token between items, as every removal loop does anyway. Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <vector>

namespace novra {

class RemovalRuns {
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

    private:
        friend class RemovalRuns;
        Run(RemovalRuns* owner, std::uint64_t id) : owner_(owner), id_(id) {}
        RemovalRuns* owner_ = nullptr;
        std::uint64_t id_ = 0;
    };

    // Registers a run that stops through `stop`. When stopping was already asked for (a quit is under
    // way), the source is stopped at once, so the run removes nothing more.
    [[nodiscard]] Run begin(std::stop_source stop);

    bool isBusy() const;

    // Asks every registered run to stop after its current item, and every later one before it starts;
    // `whenIdle` runs once no run is registered: at once when none is, else on the thread of the run that
    // ends last.
    void stopAll(std::function<void()> whenIdle);

private:
    void end(std::uint64_t id);

    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::stop_source> runs_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    std::vector<std::function<void()>> idleHandlers_;
};

}  // namespace novra
