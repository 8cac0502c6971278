#pragma once
// For the tests of a screen whose removal run fails before its first item (its work throws): the move that
// throws at once, and the check that the screen says so with the one shared text and Basso, keeps what
// the user had picked, ends its run and touches nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "app/core/removal/removal_run.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/ui/text/localized_text.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/qt_wait.h"

namespace novra::test {

// The move of a screen that cannot even start.
[[noreturn]] inline SelectionRunResults throwingMove(const std::vector<Candidate>&,
                                                     std::shared_ptr<DeletionLogging>, std::stop_token,
                                                     const RunProgressCallback&) {
    throw std::runtime_error("the Trash could not be opened");
}

// What a screen shows once its failed run has come back.
struct RunEnd {
    std::optional<QString> message;
    bool pickKept = false;  // the selection or the pending targets are still there
    bool runEnded = false;  // the screen is no longer executing
};

class RunStartFailureTest : public MaintenanceFixture {
protected:
    // Waits until `ended` holds, then gives back what `read` says.
    RunEnd waitFor(const std::function<bool()>& ended, const std::function<RunEnd()>& read) {
        EXPECT_TRUE(processEventsUntil(ended));
        QCoreApplication::processEvents();
        return read();
    }

    void expectRunNotStarted(const RunEnd& end) {
        EXPECT_EQ(end.message, localizedText(kRunNotStartedText));
        EXPECT_THAT(sounds.played, ::testing::Contains(SystemSound::failed));
        EXPECT_TRUE(end.pickKept);
        EXPECT_TRUE(end.runEnded);
        EXPECT_TRUE(records().empty());
    }
};

}  // namespace novra::test
