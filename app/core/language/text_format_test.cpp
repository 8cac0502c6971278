/*
 * Checks formatText with tables of format, arguments and expected text, then checks localized with
 * a translation read from a file. The tables cover both accepted placeholders and input that has
 * to stay literal. The last test changes the process-wide resource directory and language, and
 * puts the directory back at the end.
 */
#include "app/core/language/text_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "app/core/language/localized.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(TextFormatTest, FillsPlaceholders) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"%@ freed", {"12 MB"}, "12 MB freed"},
        {"%1$@ moved to the Trash — %2$@ freed.",
         {"Notes", "3 MB"},
         "Notes moved to the Trash — 3 MB freed."},
        {"%2$@ · %1$@", {"first", "second"}, "second · first"},
        {"%1$d of %2$d items removed.", {2, 3}, "2 of 3 items removed."},
        {"%lld items", {std::int64_t{-9000000000}}, "-9000000000 items"},
        {"%llu", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
        {"%d%% done", {50}, "50% done"},
        {"%s: %ld", {"count", 7L}, "count: 7"},
        {"Couldn’t delete “%@”: %@", {"/tmp/a", "denied"}, "Couldn’t delete “/tmp/a”: denied"},
        {"", {"unused"}, ""},
    };
    // The format is printed on failure, since a loop over a table would not otherwise show which
    // row broke.
    for (const Case& c : cases) EXPECT_EQ(formatText(c.format, c.arguments), c.expected) << c.format;
}

TEST(TextFormatTest, NothingBeyondThePlaceholdersIsInterpreted) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    // In "%n%x%5d%.2f %@" four '%' signs are rejected without advancing the argument counter, so
    // "x" is still there for the final "%@".
    const std::vector<Case> cases = {
        // An argument is written as it is, never read as a format.
        {"Moved %@", {"/home/u/%s%n%d%@"}, "Moved /home/u/%s%n%d%@"},
        // Conversions this formatter does not know stay literal, arguments are not consumed by them.
        {"%n%x%5d%.2f %@", {"x"}, "%n%x%5d%.2f x"},
        {"100%", {}, "100%"},
        {"%0$@ %1$@", {"a"}, "%0$@ a"},
        // Missing arguments leave their placeholders in place.
        {"%@ and %@", {"one"}, "one and %@"},
        {"%3$@", {"a", "b"}, "%3$@"},
        // Mismatched kinds are written as they are.
        {"%d files", {"many"}, "many files"},
        {"%@ files", {42}, "42 files"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatText(c.format, c.arguments), c.expected) << c.format;
}

TEST(TextFormatTest, TranslationMayReorderArguments) {
    test::TempDir resources;
    std::filesystem::create_directories(resources / "de.lproj");
    // The temporary stream closes at the end of this statement, so the table is complete on disk
    // before the language is applied.
    std::ofstream(resources / "de.lproj/Localizable.json")
        << R"({"%1$@ freed on %2$@.": "Am %2$@ wurden %1$@ freigegeben."})";
    setMainResourceDirectoryForTesting(resources.path());
    applyLanguageBundle(AppLanguage::de);
    // The German text names argument 2 first, so the date comes before the size although the call
    // passes the size first.
    EXPECT_EQ(localized("%1$@ freed on %2$@.", {"2 GB", "3. März"}), "Am 3. März wurden 2 GB freigegeben.");
    // The table has no entry for this key, so the key itself is the format; the argument "%@" is
    // inserted without being expanded.
    EXPECT_EQ(localized("%@ left", {"%@"}), "%@ left");
    setMainResourceDirectoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace novra
