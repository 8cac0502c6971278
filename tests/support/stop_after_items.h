#pragma once
// A progress sink that requests its scan's stop once the scan has counted a given number of items: stops a
// scan in the middle, at a point that does not depend on timing, so a test can check that the engine
// stopped early and said so.

#include <cstdint>
#include <stop_token>

#include "app/engines/scan_control.h"

namespace novra::test {

class StopAfterItems : public ScanProgress {
public:
    explicit StopAfterItems(std::int64_t limit) : limit_(limit) {}

    // The control to hand the scan: this sink and the stop it requests.
    ScanControl control() { return ScanControl(source_.get_token(), this); }
    bool stopRequested() const { return source_.stop_requested(); }

protected:
    void itemsAdded(std::int64_t itemsNow) override {
        if (itemsNow >= limit_) source_.request_stop();
    }

private:
    std::int64_t limit_;
    std::stop_source source_;
};

}  // namespace novra::test
