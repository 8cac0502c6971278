#pragma once
// The contract every engine and finder follows: its own parameters first, then one ScanControl, which
// carries the stop request and an optional progress sink. Every scan gives back a ScanResult: its typed
// value and whether it was stopped before it was complete.
//
// Progress is counted by the scan's worker threads in relaxed atomics and read by one sampler (a view model
// on a timer); a scan never calls back into its caller to report progress.

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <utility>

namespace novra {

// What a scan is doing now. Each engine's header says which stages it goes through.
enum class ScanStage : std::uint8_t {
    idle,        // not started yet
    collecting,  // listing folders and examining entries
    measuring,   // sizing what was found
    comparing,   // reading contents to compare them
    analyzing,   // working on what was collected (photos)
    finished,    // the scan returned, complete or stopped
};

// One sample of a scan's progress. `items` and `bytes` count what was done; `totalItems` and `totalBytes`
// what the scan expects to do in all, 0 while unknown. Each engine's header says what it counts.
struct ScanProgressSnapshot {
    ScanStage stage = ScanStage::idle;
    std::int64_t items = 0;
    std::int64_t bytes = 0;
    std::int64_t totalItems = 0;
    std::int64_t totalBytes = 0;

    friend bool operator==(const ScanProgressSnapshot&, const ScanProgressSnapshot&) = default;
};

// The counters of one scan. Written by any number of the scan's threads, sampled by any thread; each
// counter is exact on its own, but a snapshot may mix moments (items from before a write, bytes after).
// Owned by the caller, who must keep it alive until the scan has returned. Give each scan a fresh one.
class ScanProgress {
public:
    ScanProgress() = default;
    virtual ~ScanProgress() = default;
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;

    void setStage(ScanStage stage) { stage_.store(stage, std::memory_order_relaxed); }
    void addItems(std::int64_t count) {
        itemsAdded(items_.fetch_add(count, std::memory_order_relaxed) + count);
    }
    void addBytes(std::int64_t count) { bytes_.fetch_add(count, std::memory_order_relaxed); }
    void addTotalItems(std::int64_t count) { totalItems_.fetch_add(count, std::memory_order_relaxed); }
    void addTotalBytes(std::int64_t count) { totalBytes_.fetch_add(count, std::memory_order_relaxed); }

    ScanProgressSnapshot snapshot() const {
        return {stage_.load(std::memory_order_relaxed), items_.load(std::memory_order_relaxed),
                bytes_.load(std::memory_order_relaxed), totalItems_.load(std::memory_order_relaxed),
                totalBytes_.load(std::memory_order_relaxed)};
    }

protected:
    // Called on the writing thread after each addItems with the new count; a sink that wants to act at a
    // count (stop a scan after so many items) overrides it. Must be cheap and must not throw.
    virtual void itemsAdded(std::int64_t /*itemsNow*/) {}

private:
    std::atomic<ScanStage> stage_{ScanStage::idle};
    std::atomic<std::int64_t> items_{0};
    std::atomic<std::int64_t> bytes_{0};
    std::atomic<std::int64_t> totalItems_{0};
    std::atomic<std::int64_t> totalBytes_{0};
};

// What a scan gives back: its value, and `stopped` when a stop was requested before the scan returned.
// A stopped scan's value holds what it had found until then, unless its engine's header says otherwise.
template <typename T>
struct ScanResult {
    T value{};
    bool stopped = false;
};

// The stop request and the progress sink of one scan, passed by value as every engine's last parameter.
// It converts from a bare stop token, for callers that want no progress. Without a sink the progress
// calls do nothing.
class ScanControl {
public:
    ScanControl() = default;
    ScanControl(std::stop_token stop, ScanProgress* progress = nullptr)  // NOLINT: converts from a token
        : stop_(std::move(stop)), progress_(progress) {}

    bool stopRequested() const noexcept { return stop_.stop_requested(); }
    const std::stop_token& stopToken() const noexcept { return stop_; }
    ScanProgress* progress() const noexcept { return progress_; }

    // The same stop request without the progress sink: for a step whose counts are not the scan's own
    // (a folder measured inside a larger scan).
    ScanControl withoutProgress() const { return ScanControl(stop_); }

    void setStage(ScanStage stage) const {
        if (progress_) progress_->setStage(stage);
    }
    void addItems(std::int64_t count) const {
        if (progress_) progress_->addItems(count);
    }
    void addBytes(std::int64_t count) const {
        if (progress_) progress_->addBytes(count);
    }
    void addTotalItems(std::int64_t count) const {
        if (progress_) progress_->addTotalItems(count);
    }
    void addTotalBytes(std::int64_t count) const {
        if (progress_) progress_->addTotalBytes(count);
    }

    // Marks the scan finished and wraps its value with the verdict.
    template <typename T>
    ScanResult<T> finish(T value) const {
        setStage(ScanStage::finished);
        return ScanResult<T>{std::move(value), stopRequested()};
    }

private:
    std::stop_token stop_;
    ScanProgress* progress_ = nullptr;
};

}  // namespace novra
