#pragma once
// How far a removal run in hand is, as a screen's model shows it. The run's thread writes the counts into
// atomics; the main thread reads them at most every kIntervalMs while the run goes on, so a run of
// thousands of items never posts one event per item to the main thread.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>

#include "app/core/removal/selection_removal_run.h"

namespace novra {

// Items handled so far out of the items of the run.
struct RunProgress {
    std::int64_t done = 0;
    std::int64_t total = 0;

    friend bool operator==(const RunProgress&, const RunProgress&) = default;
};

// The line a screen shows under its spinner while a run goes on: "Moving items to the Trash… 12 of 40", or
// without the count before the run knows its size.
QString runProgressLine(RunProgress progress);

class RunProgressSampler : public QObject {
    Q_OBJECT

public:
    // About eight samples a second.
    static constexpr int kIntervalMs = 125;

    explicit RunProgressSampler(QObject* parent = nullptr);

    // Starts a new run from nothing handled and answers what its thread calls after each item. The callback
    // holds the counts it writes, so it may outlive the sampler; a callback of an earlier run writes nowhere
    // this sampler reads.
    RunProgressCallback start();
    // Takes the run's last counts and stops sampling; they stay readable until the next start.
    void finish();
    RunProgress progress() const { return progress_; }

signals:
    // progress() changed.
    void changed();

private:
    struct Counts {
        std::atomic<std::int64_t> done{0};
        std::atomic<std::int64_t> total{0};
    };

    void sample();
    void assign(RunProgress progress);

    std::shared_ptr<Counts> counts_;
    QTimer timer_;
    RunProgress progress_;
};

}  // namespace novra
