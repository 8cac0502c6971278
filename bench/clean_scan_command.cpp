/*
 * Runs one scan of a given home folder through the model, without a window, and prints a single
 * JSON line. The environment is rewritten first, then the Qt application is created, then the
 * fixture, whose scan needs both. Totals come from the model's flat candidate list, while the
 * digest walks the grouped review, so a change in grouping or order alters the digest even when
 * the totals agree.
 */
#include "bench/clean_scan_command.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "bench/clean_review_fixture.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// 64-bit FNV-1a: enough to tell two reviews apart, and the same in every build.
class ReviewDigest {
public:
    void add(std::string_view text) {
        for (const char c : text) {
            // The cast keeps bytes from 0x80 up from being sign-extended where char is signed,
            // which would change the hash between platforms.
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 0x100000001b3ULL;
        }
        // The closing zero byte marks where a text ends, so "ab" then "c" hashes differently from
        // "a" then "bc".
        add('\0');
    }
    void add(char c) {
        hash_ ^= static_cast<unsigned char>(c);
        hash_ *= 0x100000001b3ULL;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

int runCleanScanCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: novra-bench clean-scan HOME\n");
        return 2;
    }
    std::error_code error;
    const std::string home = fs::standardizePath(std::filesystem::absolute(arguments[0], error).string());
    struct stat status {};
    if (error || ::stat(home.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "novra-bench: HOME must be a folder\n");
        return 2;
    }
    // The live scanner and finders look at the real home folder: the process's own, unless sandboxed; and
    // at its base folders, those of HOME unless the environment names others.
    setenv("HOME", home.c_str(), 1);
    unsetenv("APP_SANDBOX_CONTAINER_ID");
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);

    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    CleanReviewFixture fixture(CleanSources{});
    CleanViewModel& model = fixture.model;

    const auto start = std::chrono::steady_clock::now();
    const bool reviewed = fixture.scanToReview();
    // Grouping is done before the clock is read again, so its cost counts in the printed seconds.
    const std::vector<CleanCategoryGroup> groups = model.categorySummaries();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!reviewed) {
        const std::string message = model.errorMessage().value_or(QString()).toStdString();
        std::fprintf(stderr, "novra-bench: the review did not open %s\n", message.c_str());
        return 1;
    }

    std::int64_t bytes = 0;
    std::size_t protectedCount = 0;
    for (const Candidate& candidate : model.candidates()) {
        // An unknown size adds 0 here, but the digest below writes it as "-", which keeps it
        // distinct from a known size of 0.
        bytes += candidate.sizeInBytes.value_or(0);
        if (candidate.protectionReason) ++protectedCount;
    }
    ReviewDigest digest;
    for (const auto& [rule, items] : groups) {
        digest.add(rule.id);
        for (const Candidate& item : items) {
            digest.add(item.path);
            digest.add(item.sizeInBytes ? std::to_string(*item.sizeInBytes) : std::string("-"));
            // A single character takes the overload without a closing zero; its fixed width needs
            // none.
            digest.add(model.selection().contains(item.id) ? '+' : '-');
        }
    }
    // The digest is printed as a string of 16 hex digits, since many JSON readers lose precision
    // on integers above 2^53.
    std::printf("{\"candidates\": %zu, \"groups\": %zu, \"bytes\": %" PRId64
                ", \"selected\": %zu, \"protected\": %zu, "
                "\"review\": \"%016" PRIx64 "\", \"secondsToReview\": %.6f}\n",
                model.candidates().size(), groups.size(), bytes, model.selection().size(), protectedCount,
                digest.value(), seconds.count());
    return 0;
}

}  // namespace novra
