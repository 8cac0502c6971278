/*
 * Checks that a capturing sink gets an entry's fields and text unchanged, and nothing more once it
 * is removed.
 */
#include "platform/log/logger.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(LoggerTest, CapturingSinkKeepsEntriesVerbatim) {
    auto sink = std::make_shared<CapturingLogSink>();
    setLogSink(sink);
    // The text holds printf conversions, %n among them, which must come through as plain
    // characters.
    Logger("com.novra.app", "activity").fault("falha %s %n ao salvar");
    setLogSink(nullptr);
    Logger("com.novra.app", "activity").info("goes to syslog, not to the sink");

    auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::fault);
    EXPECT_EQ(entries[0].subsystem, "com.novra.app");
    EXPECT_EQ(entries[0].category, "activity");
    EXPECT_EQ(entries[0].message, "falha %s %n ao salvar");
}

}  // namespace
}  // namespace novra
