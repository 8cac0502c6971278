/*
 * Checks who is called when observers come and go, also from inside a notification. Each observer
 * writes its name or counts its calls, and the tests compare that record afterwards. The order in
 * the record matters too: observers are kept in a map by rising token, so they are called in the
 * order they were added.
 */
#include "app/access/change_observers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace novra {
namespace {

TEST(ChangeObserversTest, EveryObserverOnceUntilItStops) {
    ChangeObservers observers;
    std::vector<std::string> calls;
    const ChangeObservers::Token first = observers.observe([&] { calls.push_back("first"); });
    observers.observe([&] { calls.push_back("second"); });
    observers.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    observers.stopObserving(first);
    observers.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

// An observer whose owner is deleted by another observer of the same change must not be called after.
TEST(ChangeObserversTest, AnObserverStoppedDuringANotificationIsNotCalledInIt) {
    ChangeObservers observers;
    std::vector<std::string> calls;
    ChangeObservers::Token later = 0;
    observers.observe([&] {
        calls.push_back("first");
        observers.stopObserving(later);
    });
    // The first observer holds `later` by reference, so it stops the token assigned here, not the
    // 0 it started with.
    later = observers.observe([&] { calls.push_back("later"); });
    observers.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

// Reached without the observer's captures, which may be gone when the test fails.
bool captureGone = false;
bool captureSeenAlive = false;

// Raises the flag when its last shared owner lets go; copies of the std::function share one object
// instead of making another.
struct Capture {
    ~Capture() { captureGone = true; }
};

TEST(ChangeObserversTest, AnObserverMayStopItselfWhileBeingCalled) {
    captureGone = false;
    captureSeenAlive = false;
    ChangeObservers observers;
    ChangeObservers::Token self = 0;
    int calls = 0;
    self = observers.observe([&observers, &self, &calls, capture = std::make_shared<Capture>()] {
        ++calls;
        observers.stopObserving(self);
        // The map's entry is erased by now, so the capture is alive only through the copy that
        // notify is calling.
        captureSeenAlive = !captureGone;
    });
    observers.notify();
    observers.notify();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(captureSeenAlive);
    EXPECT_TRUE(captureGone);
}

TEST(ChangeObserversTest, AnObserverAddedDuringANotificationWaitsForTheNext) {
    ChangeObservers observers;
    std::vector<std::string> calls;
    bool added = false;
    observers.observe([&] {
        calls.push_back("first");
        if (!added) {
            added = true;
            observers.observe([&] { calls.push_back("added"); });
        }
    });
    observers.notify();
    // The added observer has token 2, above the newest token, 1, that notify noted when it
    // started.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    observers.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "added"}));
}

}  // namespace
}  // namespace novra
