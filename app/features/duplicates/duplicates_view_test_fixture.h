#pragma once
// A fixture home for the Duplicates screen's view tests: the maintenance fixture's home, Trash and history,
// the screen built over them on a window background, a folder picker and a file revealer that record, and,
// when a test sets `search`, a scripted search in place of the finder.

#include <QAbstractButton>
#include <memory>
#include <optional>
#include <string>

#include "app/core/language/localization_manager.h"
#include "app/features/duplicates/duplicates_view.h"
#include "platform/access/folder_picker.h"
#include "platform/desktop/item_revealer.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra::test {

class DuplicatesViewFixture : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
    }
    void TearDown() override {
        stage.reset();
        MaintenanceFixture::TearDown();
    }

    DuplicatesView& show(QSize size = QSize(1180, 820), Appearance appearance = Appearance::light,
                         Qt::LayoutDirection direction = Qt::LeftToRight) {
        stage.reset();
        DuplicatesSources sources;
        if (search) sources.makeSearch = [this] { return *search; };
        sources.moveCopies = moveCopies;
        auto* view = new DuplicatesView(
            DuplicatesViewContext{.services = ScreenServices{*preferences, widgets, sounds, runs},
                                  .loc = *loc,
                                  .history = history,
                                  .picker = picker,
                                  .revealer = revealer,
                                  .home = [this] { return offeredHome; },
                                  .sources = sources});
        stage = std::make_unique<Stage>(view, size, appearance, direction, 0);
        return *view;
    }

    DuplicatesView& view() { return *static_cast<DuplicatesView*>(stage->content()); }

    template <class T = QWidget>
    T* control(const char* name) {
        for (T* widget : view().findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(&view())) return widget;
        }
        return nullptr;
    }

    // Lets the screen's queued refresh run.
    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    ScopedEnvironment still{"NOVRA_REDUCE_MOTION", "1"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    ScriptedFolderPicker picker;
    RecordingItemRevealer revealer;
    std::optional<std::string> offeredHome = home;
    std::optional<DuplicateRootSearch> search;
    // Empty: the real move.
    decltype(DuplicatesSources::moveCopies) moveCopies;
    std::unique_ptr<Stage> stage;
};

}  // namespace novra::test
