#pragma once
// The waits of the sampling loops and the time they stamp, on the main thread. The application uses the
// system's clock; tests step a manual one, so no test waits for real seconds.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/time/date.h"

namespace novra {

class SamplingClock {
public:
    virtual ~SamplingClock() = default;
    // Calls `work` on the main thread once `delay` has passed, unless `context` is gone by then.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) = 0;
    virtual Date now() const = 0;
};

// Timers of the event loop (precise: the readings keep their pace) and the system's wall clock.
class SystemSamplingClock : public SamplingClock {
public:
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override {
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(work));
    }
    Date now() const override { return std::chrono::system_clock::now(); }

    static SystemSamplingClock& shared() {
        static SystemSamplingClock clock;
        return clock;
    }
};

// Time moves only when a test advances it; the calls that fall due then run in order.
class ManualSamplingClock : public SamplingClock {
public:
    explicit ManualSamplingClock(Date start = Date{} + std::chrono::hours(24 * 365 * 50)) : now_(start) {}

    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override {
        pending_.push_back({elapsed_ + delay, QPointer<QObject>(context), std::move(work)});
    }
    Date now() const override { return now_; }

    // Moves time on by `step`, running every call due by then (also those the calls add).
    void advance(std::chrono::milliseconds step) {
        const auto target = elapsed_ + step;
        for (;;) {
            auto due = std::min_element(pending_.begin(), pending_.end(),
                                        [](const Pending& a, const Pending& b) { return a.at < b.at; });
            if (due == pending_.end() || due->at > target) break;
            Pending call = std::move(*due);
            pending_.erase(due);
            now_ += call.at - elapsed_;
            elapsed_ = call.at;
            if (call.context) call.work();
        }
        now_ += target - elapsed_;
        elapsed_ = target;
    }
    // Calls waiting whose context still exists.
    std::size_t pendingCount() const {
        return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(),
                                                      [](const Pending& p) { return !p.context.isNull(); }));
    }

private:
    struct Pending {
        std::chrono::milliseconds at;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    Date now_;
    std::chrono::milliseconds elapsed_{0};
    std::vector<Pending> pending_;
};

}  // namespace novra
