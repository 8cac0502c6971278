#pragma once
// Asks for a rating only after several successful cleanups over a few days, at most once per application
// version. The screens count each successful removal with recordSuccess; a screen that watches a value
// calls valueChanged when it changes. There is no rating dialog on this system: a request is recorded
// (counted and logged) and shows nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/preferences/preference_store.h"
#include "platform/time/date.h"

namespace novra {

class RequestsReviewAfterSuccess {
public:
    // Standard preferences: seconds since 1970 of the first counted success (0 or absent: none yet), the
    // number of successes, and the version for which a review was last requested.
    static constexpr char kFirstUseAtKey[] = "com.novra.review.firstUseAt";
    static constexpr char kSuccessCountKey[] = "com.novra.review.successCount";
    static constexpr char kLastAskedVersionKey[] = "com.novra.review.lastAskedVersion";

    static constexpr double kMinimumDays = 3;
    static constexpr std::int64_t kMinimumSuccesses = 3;

    using Clock = std::function<Date()>;

    // `shortVersion` is the application's short version string; none counts as "0".
    RequestsReviewAfterSuccess(
        PreferenceStore& preferences, std::optional<std::string> shortVersion,
        Clock now = [] { return std::chrono::system_clock::now(); });

    // Counts one success at `date`, which also starts the waiting time when none was counted yet.
    static void recordSuccess(PreferenceStore& preferences, Date date);

    // The watched value changed (never called for its first value). When the new value means success and
    // a review is due, marks this version as asked first, then requests.
    void valueChanged(bool meansSuccess);

    // Due when the first success lies 3 days or more back, 3 or more successes were counted and no request
    // was made for this version.
    bool isDue() const;

    int requestCount() const { return requests_; }
    const std::string& version() const { return version_; }

private:
    PreferenceStore& preferences_;
    std::string version_;
    Clock now_;
    int requests_ = 0;
};

}  // namespace novra
