#include "helper/privileged_service.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <vector>

#include "helper/testing/fake_tool_records.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::fakeToolRuns;

const std::string kFakeTool = NOVRA_FAKE_TOOL;

class PrivilegedServiceTest : public ::testing::Test {
protected:
    ToolCommand fake(const std::string& status) const { return {kFakeTool, {record(), "exit", status}}; }
    std::string record() const { return dir_ / "record.jsonl"; }
    // One operation has two lines, so a run of the whole table leaves 2 + 1 + 1 + 1 = 5 records; a
    // service that stopped after the first line would leave 4.
    CommandTable succeedingTable() const {
        return {{PrivilegedOperation::purgeMemory, {fake("0"), fake("0")}},
                {PrivilegedOperation::flushDNS, {fake("0")}},
                {PrivilegedOperation::refreshNetworkStack, {fake("0")}},
                {PrivilegedOperation::rebuildSpotlightIndex, {fake("0")}}};
    }

    // Declared before the runner and so destroyed after it: the runner's destructor first waits
    // for tools it is still stopping.
    test::TempDir dir_;
    ToolRunner runner_{{kFakeTool}, {}};
};

TEST_F(PrivilegedServiceTest, EachOperationRunsItsLinesAndAnswersItsSentence) {
    PrivilegedService service(runner_, succeedingTable());
    const std::pair<const char*, const char*> cases[] = {
        {"memory.purge", "Pressão de memória liberada."},
        {"dns.flush", "Cache de DNS limpo."},
        {"network.refresh", "Pilha de rede atualizada."},
        {"spotlight.reindex", "Reindexação do Spotlight iniciada."},
    };
    for (const auto& [raw, message] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(service.performMaintenance(raw), (MaintenanceResult{true, message}));
    }
    EXPECT_EQ(fakeToolRuns(record()).size(), 5u);  // memory.purge runs two lines
}

TEST_F(PrivilegedServiceTest, AFailingLineEndsTheOperationWithItsAnswer) {
    // The second line would succeed, so both a second record and a success answer would show that
    // the service went on after the failure.
    PrivilegedService service(runner_, {{PrivilegedOperation::purgeMemory, {fake("1"), fake("0")}}});
    EXPECT_EQ(service.performMaintenance("memory.purge"),
              (MaintenanceResult{false, "a ferramenta terminou com código 1"}));
    EXPECT_EQ(fakeToolRuns(record()).size(), 1u);
}

TEST_F(PrivilegedServiceTest, AnythingButAnExactOperationNameIsUnknownAndRunsNothing) {
    PrivilegedService service(runner_, succeedingTable());
    // Wrong case, a trailing blank, nothing at all, a bare prefix and a trailing newline: matching
    // must neither trim nor fold.
    for (const char* raw : {"MEMORY.PURGE", "memory.purge ", "", "dns", "spotlight.reindex\n"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(service.performMaintenance(raw), (MaintenanceResult{false, "operação desconhecida"}));
    }
    EXPECT_TRUE(fakeToolRuns(record()).empty());
}

TEST_F(PrivilegedServiceTest, RequestsForARunningOperationWaitForItsRunAndShareItsAnswer) {
    const ToolCommand exclusive{kFakeTool, {record(), "exclusive", dir_ / "lock"}};
    PrivilegedService service(runner_, {{PrivilegedOperation::rebuildSpotlightIndex, {exclusive}}});
    constexpr int kRequests = 12;
    // Holds every thread back until all twelve have arrived, so that the requests land close
    // together.
    std::latch ready(kRequests);
    std::vector<std::future<MaintenanceResult>> answers;
    for (int request = 0; request < kRequests; ++request) {
        // The async policy is needed: a deferred task would start only at get(), and the first
        // would wait at the latch for eleven that never come.
        answers.push_back(std::async(std::launch::async, [&] {
            ready.arrive_and_wait();
            return service.performMaintenance("spotlight.reindex");
        }));
    }
    for (auto& answer : answers) {
        EXPECT_EQ(answer.get(), (MaintenanceResult{true, "Reindexação do Spotlight iniciada."}));
    }
    // Fewer than twelve rather than exactly one: a thread scheduled after the first run has ended
    // rightly starts a new run.
    const auto runs = fakeToolRuns(record());
    // All arrive within a moment of each other, while the first run takes a third of a second.
    EXPECT_LT(runs.size(), static_cast<std::size_t>(kRequests));
    for (const auto& run : runs) EXPECT_EQ(run["alone"], true) << "two runs of one operation overlapped";
}

TEST_F(PrivilegedServiceTest, AnswersItsVersion) {
    PrivilegedService service(runner_, succeedingTable());
    EXPECT_EQ(decodeVersionReply(service.handle({PrivilegedRequest::Method::helperVersion, ""})), "1.0");
}

TEST(InstalledCommandTableTest, EveryLineIsAllowedAndOnlyTheRouteCacheIsFlushed) {
    const auto allowed = installedAllowedExecutables();
    const auto table = installedCommandTable();
    for (PrivilegedOperation operation : kAllPrivilegedOperations) {
        // Ends the test here for a missing operation, before at() below would throw.
        ASSERT_TRUE(table.contains(operation)) << rawValue(operation);
        for (const ToolCommand& command : table.at(operation)) {
            EXPECT_TRUE(allowed.contains(command.executable)) << command.executable;
        }
    }
    // Compares the whole list, so an added line or a wider flush fails as well.
    EXPECT_EQ(table.at(PrivilegedOperation::refreshNetworkStack),
              (std::vector<ToolCommand>{{"/usr/bin/ip", {"route", "flush", "cache"}}}));
}

}  // namespace
}  // namespace novra
