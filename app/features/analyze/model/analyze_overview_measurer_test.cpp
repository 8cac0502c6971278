/*
 * Checks how roots are grouped into jobs and what one job reports, with a fake walk in place of
 * the file system. The fake answers sizes set by the test and records its calls, so a test can
 * compare both the updates sent and the walks made. Jobs go through one helper that collects the
 * updates in the order they arrive; cache, unreadable roots and progress counters are optional
 * there, and a test passes just those it is about.
 */
#include "app/features/analyze/model/analyze_overview_measurer.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace novra {
namespace {

using AnalyzeOverviewMeasurerUpdate = AnalyzeOverviewMeasurer::Update;
using AnalyzeOverviewMeasurerJob = AnalyzeOverviewMeasurer::Job;

// Walks nothing: answers a fixed size per folder (none: not measured) and keeps every call.
struct FakeOverviewMeasure {
    // The excluded folder is recorded too, since it tells a walk of the whole outer root from one
    // that leaves the inner root out.
    struct Call {
        std::string url;
        std::optional<std::string> excluding;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::map<std::string, std::optional<std::int64_t>> sizes;
    std::map<std::string, bool> media;
    std::vector<Call> calls;
    std::mutex mutex;

    // The returned function keeps a pointer to this fake, so the fake has to outlive every run
    // that uses it.
    AnalyzeOverviewMeasurer::Measure function() {
        return [this](const std::string& url, const std::optional<std::string>& excluding, std::string_view,
                      ScanControl control) {
            std::lock_guard lock(mutex);
            calls.push_back({url, excluding});
            // Feeds the walk's byte counter as a real walk would, which lets the tests read
            // running totals. A folder missing from the map gets an empty entry here, so it counts
            // as zero bytes and comes back without a size.
            control.addBytes(sizes[url].value_or(0));
            // The false says that the walk was not stopped, so its size is kept. No child folders
            // are given, and the conversion to Walk leaves them empty.
            return ScanResult<DirectorySizeResult>{{sizes[url], media[url]}, false};
        };
    }
};

// Without a cache argument the pointer is null and each readable root is walked. The empty stop
// token can never ask for a stop, and the sink needs no lock because run calls it on this thread.
std::vector<AnalyzeOverviewMeasurerUpdate> runMeasurerJob(
    const AnalyzeOverviewMeasurerJob& job, FakeOverviewMeasure& fake,
    std::shared_ptr<DirectorySizeCache> cache = {}, const std::vector<std::string>& unreadable = {},
    const AnalyzeOverviewMeasurer::ProgressByRoot& progress = {}) {
    std::vector<AnalyzeOverviewMeasurerUpdate> updates;
    AnalyzeOverviewMeasurer::run(
        job, cache, "/home/u", fake.function(),
        [&](const std::string& url) {
            return std::find(unreadable.begin(), unreadable.end(), url) == unreadable.end();
        },
        progress, {}, [&](AnalyzeOverviewMeasurerUpdate update) { updates.push_back(std::move(update)); });
    return updates;
}

AnalyzeOverviewMeasurerUpdate measuredFinal(const std::string& url, std::optional<std::int64_t> bytes) {
    return {AnalyzeOverviewMeasurerUpdate::Kind::final, url, bytes};
}

// The cases cover a pair in either list order, names that merely share a prefix, a second nested
// root that stays on its own, and an empty list.
TEST(AnalyzeOverviewMeasurerTest, OnlyTheFirstNestedPairIsMeasuredTogetherAndLast) {
    struct Case {
        std::vector<std::string> urls;
        std::vector<AnalyzeOverviewMeasurerJob> jobs;
    };
    const std::vector<Case> cases = {
        {{"/home/u", "/home/u/Library", "/Applications", "/Library"},
         {{"/Applications", {}}, {"/Library", {}}, {"/home/u", "/home/u/Library"}}},
        {{"/home/u/Library", "/home/u"}, {{"/home/u", "/home/u/Library"}}},
        {{"/a", "/ab"}, {{"/a", {}}, {"/ab", {}}}},  // a sibling whose name starts alike is not inside
        {{"/a", "/a/b", "/a/c"}, {{"/a/c", {}}, {"/a", "/a/b"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.urls.size());
        EXPECT_EQ(AnalyzeOverviewMeasurer::jobs(c.urls), c.jobs);
    }
}

// The fake's 7000 for the outer root stands for what lies outside the Library, so the expected
// outer size is 7000 + 3000 = 10000.
TEST(AnalyzeOverviewMeasurerTest, TheNestedPairWalksTheInnerRootOnceAndAddsItToTheOuter) {
    FakeOverviewMeasure fake;
    fake.sizes = {{"/home/u/Library", 3000}, {"/home/u", 7000}};
    auto cache = std::make_shared<DirectorySizeCache>();
    EXPECT_EQ(runMeasurerJob({"/home/u", "/home/u/Library"}, fake, cache),
              (std::vector<AnalyzeOverviewMeasurerUpdate>{measuredFinal("/home/u/Library", 3000),
                                                          measuredFinal("/home/u", 10000)}));
    EXPECT_EQ(fake.calls, (std::vector<FakeOverviewMeasure::Call>{{"/home/u/Library", std::nullopt},
                                                                  {"/home/u", "/home/u/Library"}}));
    // The cached outer size already holds the inner one; a second run walks nothing.
    EXPECT_EQ(cache->lookup("/home/u")->bytes, 10000);
    // The same updates must come from the cache alone. Adding the inner size to the stored sum
    // once more would give 13000.
    EXPECT_EQ(runMeasurerJob({"/home/u", "/home/u/Library"}, fake, cache),
              (std::vector<AnalyzeOverviewMeasurerUpdate>{measuredFinal("/home/u/Library", 3000),
                                                          measuredFinal("/home/u", 10000)}));
    EXPECT_EQ(fake.calls.size(), 2u);
}

// The inner root is reported without a size and never walked. The outer walk must then exclude
// nothing, or the Library's bytes would be missing from the 7000.
TEST(AnalyzeOverviewMeasurerTest, AnUnreadableInnerRootLetsTheOuterBeWalkedWhole) {
    FakeOverviewMeasure fake;
    fake.sizes = {{"/home/u", 7000}};
    AnalyzeOverviewMeasurer::ProgressByRoot progress{
        {"/home/u", std::make_shared<AnalyzeOverviewMeasurer::RootProgress>()}};
    EXPECT_EQ(runMeasurerJob({"/home/u", "/home/u/Library"}, fake, {}, {"/home/u/Library"}, progress),
              (std::vector<AnalyzeOverviewMeasurerUpdate>{measuredFinal("/home/u/Library", std::nullopt),
                                                          measuredFinal("/home/u", 7000)}));
    EXPECT_EQ(fake.calls, (std::vector<FakeOverviewMeasure::Call>{{"/home/u", std::nullopt}}));
    EXPECT_EQ(progress.at("/home/u")->runningTotal(), 7000);  // nothing added for the inner root
}

// Both counters can be read after the run because the offset and the walk's count are left in
// place: 3000 + 500 for the outer root, 0 + 3000 for the inner.
TEST(AnalyzeOverviewMeasurerTest, TheOuterRootsRunningTotalStartsFromTheInnerSize) {
    FakeOverviewMeasure fake;
    fake.sizes = {{"/home/u/Library", 3000}, {"/home/u", 500}};
    AnalyzeOverviewMeasurer::ProgressByRoot progress{
        {"/home/u", std::make_shared<AnalyzeOverviewMeasurer::RootProgress>()},
        {"/home/u/Library", std::make_shared<AnalyzeOverviewMeasurer::RootProgress>()}};
    runMeasurerJob({"/home/u", "/home/u/Library"}, fake, {}, {}, progress);
    EXPECT_EQ(progress.at("/home/u")->runningTotal(), 3500);
    EXPECT_EQ(progress.at("/home/u/Library")->runningTotal(), 3000);
}

// With no size but a media mark, /m must still give two updates, the mark first and with an empty
// url.
TEST(AnalyzeOverviewMeasurerTest, AMediaLibraryMarkComesBeforeTheRootsSizeAndAnUnreadableRootIsNotWalked) {
    FakeOverviewMeasure fake;
    fake.sizes = {{"/m", std::nullopt}};
    fake.media = {{"/m", true}};
    EXPECT_EQ(runMeasurerJob({"/m", {}}, fake),
              (std::vector<AnalyzeOverviewMeasurerUpdate>{
                  {AnalyzeOverviewMeasurerUpdate::Kind::skippedMediaLibraries, "", std::nullopt},
                  measuredFinal("/m", std::nullopt)}));
    EXPECT_EQ(runMeasurerJob({"/x", {}}, fake, {}, {"/x"}),
              (std::vector<AnalyzeOverviewMeasurerUpdate>{measuredFinal("/x", std::nullopt)}));
    // The one call is the walk of /m; /x was turned away by the readability check before any walk.
    EXPECT_EQ(fake.calls.size(), 1u);
}

}  // namespace
}  // namespace novra
