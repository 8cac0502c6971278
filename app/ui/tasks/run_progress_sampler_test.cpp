/*
 * Checks the progress line in two languages, and how the sampler turns many counts into few
 * signals. The line tests need real language bundles, so their fixture points the resources at the
 * source tree and afterwards puts English back. The sampler test plays the run's thread itself by
 * calling the callbacks directly on the main thread.
 */
#include "app/ui/tasks/run_progress_sampler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/language/localized.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

class RunProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    }
    void TearDown() override {
        // The language is shared by the whole process, so it is reset for the tests that follow.
        applyLanguageBundle(AppLanguage::en);
        setMainResourceDirectoryForTesting(std::nullopt);
    }
};

TEST_F(RunProgressLineTest, TheLineCountsOnlyOnceTheRunKnowsItsSize) {
    applyLanguageBundle(AppLanguage::en);
    EXPECT_EQ(runProgressLine({0, 0}).toStdString(), "Moving items to the Trash…");
    EXPECT_EQ(runProgressLine({0, 40}).toStdString(), "Moving items to the Trash… 0 of 40");
    EXPECT_EQ(runProgressLine({12, 40}).toStdString(), "Moving items to the Trash… 12 of 40");
    EXPECT_EQ(runProgressLine({7219, 100'000}).toStdString(), "Moving items to the Trash… 7,219 of 100,000")
        << "the counts group their digits like every other figure";
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(runProgressLine({12, 40}).toStdString(), "Objekte werden in den Papierkorb gelegt … 12 von 40");
    EXPECT_EQ(runProgressLine({7219, 100'000}).toStdString(),
              "Objekte werden in den Papierkorb gelegt … 7.219 von 100.000");
}

TEST(RunProgressSamplerTest, ManyItemsBetweenTwoSamplesMakeOneChangeAndTheEndTakesTheLastCount) {
    RunProgressSampler sampler;
    int changes = 0;
    QObject::connect(&sampler, &RunProgressSampler::changed, [&changes] { ++changes; });
    const RunProgressCallback first = sampler.start();
    // No events are processed during this loop, so the timer cannot fire between two items and the
    // first sample already finds 1000 of 1000.
    for (std::int64_t handled = 0; handled <= 1000; ++handled) first(handled, 1000);
    ASSERT_TRUE(test::processEventsUntil([&] { return sampler.progress() == RunProgress{1000, 1000}; }));
    EXPECT_EQ(changes, 1);  // one sample, not one signal per item

    // The next run starts from nothing; the earlier run's callback no longer moves what is shown, and the
    // end takes the last count at once.
    const RunProgressCallback next = sampler.start();
    EXPECT_EQ(sampler.progress(), RunProgress{});
    // Writes into the first run's counts, which the sampler let go of when the second run started.
    first(7, 1000);
    next(1, 2);
    sampler.finish();
    EXPECT_EQ(sampler.progress(), (RunProgress{1, 2}));
    // One change for the sample, one for the reset to zero at the second start, one for finish
    // taking 1 of 2.
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace novra
