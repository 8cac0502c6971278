#pragma once
// A client of the accessibility bus that behaves as a screen reader does, for the benchmarks that time a
// screen with one listening: it listens to the events a screen reader listens to and reads at once what
// each is about (the element's name, role, description, states and children, and the newly focused
// element). It must listen before the application starts: Qt sends only the events someone listens to.
// Needs a session bus with the accessibility bus activatable and /usr/bin/python3 with pyatspi.

#include <sys/types.h>

namespace novra {

class AccessibilityClient {
public:
    AccessibilityClient() = default;
    AccessibilityClient(const AccessibilityClient&) = delete;
    AccessibilityClient& operator=(const AccessibilityClient&) = delete;
    // Stops the client.
    ~AccessibilityClient();

    // Starts the client and waits until it listens; false when it could not.
    bool start();
    // Starts the client before the application is made and makes Qt's accessibility bridge serve it; says
    // on the error stream why when the client could not start, and returns false then.
    bool startForTheApplication();

private:
    pid_t pid_ = -1;
};

}  // namespace novra
