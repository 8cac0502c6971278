/*
 * Keeps the first success, the success count and the last asked version in the preference store,
 * so the waiting time and the once-per-version rule hold across instances that share a store. Only
 * the request counter belongs to the instance.
 */
#include "app/access/feedback/requests_review_after_success.h"

#include <limits>

#include "platform/log/logger.h"

namespace novra {

namespace {

const Logger& reviewLog() {
    static const Logger logger("com.novra.app", "review");
    return logger;
}

}  // namespace

RequestsReviewAfterSuccess::RequestsReviewAfterSuccess(PreferenceStore& preferences,
                                                       std::optional<std::string> shortVersion, Clock now)
    : preferences_(preferences), version_(shortVersion.value_or("0")), now_(std::move(now)) {}

void RequestsReviewAfterSuccess::recordSuccess(PreferenceStore& preferences, Date date) {
    if (preferences.doubleValue(kFirstUseAtKey).value_or(0) == 0)
        preferences.set(kFirstUseAtKey, secondsSince1970(date));
    std::int64_t count = preferences.integerValue(kSuccessCountKey).value_or(0);
    // Stops at the largest value, since signed overflow would be undefined behaviour.
    if (count < std::numeric_limits<std::int64_t>::max()) ++count;
    preferences.set(kSuccessCountKey, count);
}

bool RequestsReviewAfterSuccess::isDue() const {
    double firstUse = preferences_.doubleValue(kFirstUseAtKey).value_or(0);
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(firstUse > 0)) return false;
    // Days are fractional, not calendar days: 259199 seconds give about 2.99999 and still wait,
    // 259200 give exactly 3 and pass.
    if ((secondsSince1970(now_()) - firstUse) / 86400 < kMinimumDays) return false;
    if (preferences_.integerValue(kSuccessCountKey).value_or(0) < kMinimumSuccesses) return false;
    auto asked = preferences_.stringValue(kLastAskedVersionKey);
    return !asked || *asked != version_;
}

void RequestsReviewAfterSuccess::valueChanged(bool meansSuccess) {
    if (!meansSuccess || !isDue()) return;
    // Stored before the request, so a request that goes wrong is never repeated for this version.
    preferences_.set(kLastAskedVersionKey, version_);
    ++requests_;
    reviewLog().info("Review requested for version " + version_);
}

}  // namespace novra
