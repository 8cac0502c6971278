#pragma once
// Asks the desktop widgets to redraw from the widget documents now rather than at their next refresh.

#include <cstdint>

namespace novra {

class PreferenceStore;

class WidgetReloader {
public:
    virtual ~WidgetReloader() = default;
    // Called once after every change of the documents is in place.
    virtual void reloadAllTimelines() = 0;
};

// The widgets watch the suite's file; raising its reload counter rewrites the file and tells them that
// a change is complete, so they redraw once per change rather than once per document written.
class SuiteWidgetReloader : public WidgetReloader {
public:
    explicit SuiteWidgetReloader(PreferenceStore& suite) : suite_(suite) {}
    void reloadAllTimelines() override;

private:
    PreferenceStore& suite_;
};

// Counts the requests, for tests.
class RecordingWidgetReloader : public WidgetReloader {
public:
    void reloadAllTimelines() override { ++requests; }
    int requests = 0;
};

}  // namespace novra
