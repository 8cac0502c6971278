/*
 * Runs one scan of generated findings through the fixture's model, without a window, and times it
 * until the review's groups have been read.
 */
#include "bench/clean_review_command.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "bench/clean_review_fixture.h"

namespace novra {

int runCleanReviewCommand(const std::vector<std::string>& arguments) {
    const std::optional<std::int64_t> count = benchFindingCount(arguments, "clean-review");
    // The reason has already been printed by benchFindingCount.
    if (!count) return 2;

    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    CleanReviewFixture fixture(*count);
    CleanViewModel& model = fixture.model;
    int changeSignals = 0;
    // Connected before the scan starts, so signals sent from within startScan are counted too.
    QObject::connect(&model, &CleanViewModel::changed, [&] { ++changeSignals; });

    const auto start = std::chrono::steady_clock::now();
    const bool reviewed = fixture.scanToReview();
    // What the review shows first: its groups, sorted.
    const std::size_t groups = model.categorySummaries().size();
    // Read after the summaries, so computing the groups is part of the reported time.
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::printf("{\"candidates\": %zu, \"groups\": %zu, \"changeSignals\": %d, \"secondsToReview\": %.6f}\n",
                model.candidates().size(), groups, changeSignals, seconds.count());
    return reviewed ? 0 : 1;
}

}  // namespace novra
