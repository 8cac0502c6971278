/*
 * Checks the desktop widgets from the stored group file up to the built program. Documents go in
 * through a preference store; what comes out is read from a live host's windows, from the parsed
 * command line, or from a picture drawn by a separate process. The starting of programs is checked
 * through a recorder handed to desktopWidgetActions, so no Novra is launched here. Tests that
 * replace the language or the resource directory put them back at their end, because later tests
 * run in the same process.
 */
#include "widgets/widget_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"
#include "tests/support/temp_dir.h"
#include "widgets/model/widget_test_support.h"
#include "widgets/model/widget_text.h"
#include "widgets/widget_command_line.h"

namespace novra {
namespace {

// Stores the snapshot first and raises the counter second. The host reads the documents when it
// sees the counter move, so with the order reversed it could read the old snapshot and then take
// the new one for an unfinished write.
void writeSnapshot(PreferenceStore& group, std::int64_t freeBytes, std::int64_t counter) {
    const std::string text =
        "{\"freeBytes\":" + std::to_string(freeBytes) +
        ",\"recoverableBytes\":0,\"cpuSamples\":[],\"ramSamples\":[],\"updatedAt\":797000000}";
    group.set(kWidgetSnapshotKey, PreferenceData(text.begin(), text.end()));
    group.set(kWidgetReloadRequestKey, counter);
}

// The application writes the group file by replacing it; the host redraws when the reload counter moves,
// not for every write.
TEST(WidgetHostTest, RedrawsWhenTheApplicationRaisesTheReloadCounter) {
    test::FixedWidgetZone zone;
    test::TempDir dir;
    JsonPreferenceStore group(dir.path() + "/" + NovraProvider::kGroupFileName);
    writeSnapshot(group, 1, 1);
    // The actions are left empty because nothing is clicked in this test.
    WidgetHost host(dir.path(), defaultWidgetSpecs(), {});
    ASSERT_EQ(host.windows().size(), 2u);
    const WidgetWindow& window = *host.windows()[0];
    EXPECT_EQ(window.spec(), (WidgetSpec{WidgetKind::status, WidgetFamily::small}));
    EXPECT_EQ(window.entry().snapshot.freeBytes, 1);
    // Taken as a baseline, so the test does not depend on how many entries the window was given
    // while the host was set up.
    const int drawn = window.entryCount();

    writeSnapshot(group, 2, 2);
    // qWaitFor keeps the event loop running, which the file watcher needs to deliver its signals;
    // a plain sleep would never let the host see the change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.entry().snapshot.freeBytes == 2; }, 2000));
    // writeSnapshot makes two writes but may cause only one redraw: after the first the counter
    // still reads 1, and only the second brings it to 2.
    EXPECT_EQ(window.entryCount(), drawn + 1);

    // A write that leaves the counter where it was is not a finished change.
    group.set(kWidgetFactsKey, PreferenceData{'{', '}'});
    // Nothing is expected to happen, so there is no condition to wait for; the event loop runs for
    // a fixed time in which a wrong redraw would show up. The counter is still 2 here.
    QTest::qWait(300);
    EXPECT_EQ(window.entryCount(), drawn + 1);
}

// The widgets speak the language chosen in Novra's settings, not the system's.
TEST(WidgetHostTest, TheWidgetsTakeTheLanguageChosenInNovra) {
    // Fixes the system's language, which the case without a chosen language falls back to;
    // otherwise its expected "en" would depend on the machine.
    test::ScopedEnvironment english("LANGUAGE", "en");
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    struct Case {
        std::optional<std::string> chosen;
        const char* locale;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"de", "de", Qt::LeftToRight}, {"ar", "ar", Qt::RightToLeft}, {std::nullopt, "en", Qt::LeftToRight}};
    // The order matters: the case with no choice comes after Arabic, so it also shows that an
    // earlier language and its right-to-left direction are dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        MemoryPreferenceStore settings;
        // With no choice the key is left out of the store altogether, rather than stored as an
        // empty text.
        if (c.chosen) settings.set(LocalizationManager::kOverrideKey, *c.chosen);
        applyNovraLanguage(settings);
        EXPECT_EQ(widgetInterfaceLocale(), c.locale);
        EXPECT_EQ(widgetLayoutDirection(), c.direction);
    }
    // The bundle and the resource directory are not scoped objects like the environment above, so
    // they are reset by hand.
    applyLanguageBundle(std::nullopt);
    setMainResourceDirectoryForTesting(std::nullopt);
}

// The memory button starts the Novra program beside the widgets program when there is one.
TEST(WidgetHostTest, TheMemoryButtonStartsTheNovraBesideTheWidgets) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const std::filesystem::path beside = std::filesystem::path(dir.path()) / "novra";
    EXPECT_EQ(novraProgram(folder), "novra") << "none beside: the one on PATH";
    {
        // The inner block closes the stream, so the file is complete before it is looked up. A
        // file created this way has no execute permission, which the next check relies on.
        std::ofstream program(beside);
        program << "#!/bin/sh\n";
    }
    EXPECT_EQ(novraProgram(folder), "novra") << "a file that cannot run is no program";
    std::filesystem::permissions(beside, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(novraProgram(folder), folder + "/novra");
}

// The starter only records its calls, so a refused address shows as an empty list and an accepted
// one as a single call with its program and arguments.
TEST(WidgetHostTest, ALinkStartsTheNovraBesideTheWidgetsWithTheLink) {
    std::vector<std::pair<QString, QStringList>> started;
    const WidgetActions actions =
        desktopWidgetActions([&](const QString& program, const QStringList& arguments) {
            started.emplace_back(program, arguments);
        });
    // Worked out with the same lookup the actions are described as using, so the test holds
    // whether or not a Novra program lies in the build folder.
    const QString novra = novraProgram(QCoreApplication::applicationDirPath());
    struct Case {
        const char* url;
        QStringList arguments;  // empty: nothing started
    };
    const Case cases[] = {
        {"novra://clean", {"novra://clean"}},
        {"novra://photos", {"novra://photos"}},
        {"https://example.com/clean", {}},
        {"file:///bin/sh", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        started.clear();
        actions.openUrl(QUrl(QString::fromLatin1(c.url)));
        if (c.arguments.isEmpty()) {
            EXPECT_TRUE(started.empty());
        } else {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].first, novra);
            EXPECT_EQ(started[0].second, c.arguments);
        }
    }
    started.clear();
    actions.bringApplicationForward();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(novra, QStringList()));
}

// The sizes are passed from small to large although the tallest is placed first, so the test also
// needs places[i] to belong to sizes[i] and not to the order of placement.
TEST(WidgetHostTest, AllSixWidgetsArePlacedApartOnTheScreen) {
    std::vector<QSize> sizes;
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large})
        for (int kind = 0; kind < 2; ++kind) sizes.push_back(widgetFamilySize(family));
    // Two of the areas do not start at 0,0, as under a top panel or on a second monitor. Places
    // must be offset by the area's corner: with the margin of 24, the first window on the last
    // screen goes to 1304,24.
    for (const QRect& screen :
         {QRect(0, 0, 1280, 800), QRect(0, 32, 1920, 1048), QRect(1280, 0, 1366, 768)}) {
        SCOPED_TRACE(screen.width());
        const std::vector<QPoint> places = widgetPlacements(sizes, screen);
        ASSERT_EQ(places.size(), sizes.size());
        std::vector<QRect> rects;
        for (std::size_t i = 0; i < sizes.size(); ++i) rects.emplace_back(places[i], sizes[i]);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(screen.contains(rects[i])) << i;
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << j;
        }
    }
}

TEST(WidgetCommandLineTest, Arguments) {
    // The refused lines cover an unknown kind, family, mode and option, a picture without its
    // path, showing and rendering together, and a time far beyond a 64-bit integer. No arguments
    // at all means the default widgets, while rendering leaves the list to show empty.
    const struct {
        std::vector<std::string> arguments;
        bool valid;
        std::vector<WidgetSpec> show;
        bool render;
    } cases[] = {
        {{}, true, defaultWidgetSpecs(), false},
        {{"--show", "NovraSpace", "large", "--show", "NovraStatus", "medium"},
         true,
         {{WidgetKind::space, WidgetFamily::large}, {WidgetKind::status, WidgetFamily::medium}},
         false},
        {{"--render", "NovraSpace", "medium", "s.png", "--now", "1800000000", "--mode", "tinted"},
         true,
         {},
         true},
        {{"--show", "NovraDisk", "small"}, false, {}, false},
        {{"--show", "NovraSpace", "huge"}, false, {}, false},
        {{"--render", "NovraSpace", "small"}, false, {}, false},
        {{"--render", "NovraSpace", "small", "a.png", "--show", "NovraSpace", "small"}, false, {}, false},
        {{"--now", "1e300"}, false, {}, false},
        {{"--mode", "vibrant"}, false, {}, false},
        {{"--verbose"}, false, {}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto line = parseWidgetCommandLine(c.arguments, error);
        // Stops the test on a mismatch, since the checks below read the parsed line.
        ASSERT_EQ(line.has_value(), c.valid) << (c.arguments.empty() ? "" : c.arguments[0]) << " " << error;
        if (!line) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(line->show, c.show);
        EXPECT_EQ(line->render.has_value(), c.render);
    }
}

// What a person runs: the program draws the stored documents into a picture and exits.
TEST(WidgetProgramTest, RendersAPictureOfTheStoredDocuments) {
    test::TempDir dir;
    // The program is later given the parent of this folder as XDG_CONFIG_HOME, so its group file
    // has to lie in the novra folder beneath it.
    const std::string folder = dir.path() + "/novra";
    {
        JsonPreferenceStore group(folder + "/" + NovraProvider::kGroupFileName);
        writeSnapshot(group, 123'000'000'000, 1);
        // Replaces the snapshot just written by one that also has totalBytes; the counter set with
        // the first one stays.
        const std::string text =
            "{\"freeBytes\":123000000000,\"totalBytes\":494000000000,\"recoverableBytes\":0,\"cpuSamples\":[]"
            ","
            "\"ramSamples\":[],\"updatedAt\":797000000}";
        group.set(kWidgetSnapshotKey, PreferenceData(text.begin(), text.end()));
    }
    // Every kind, family and rendering, into the pictures folder for a person to look at.
    for (WidgetKind kind : kWidgetKinds) {
        for (WidgetFamily family : kWidgetFamilies) {
            for (const char* mode : {"full", "tinted"}) {
                const std::string name = std::string("widgets_render_") + std::string(widgetKindName(kind)) +
                                         "_" + std::string(widgetFamilyName(family)) + "_" + mode;
                const QString out = test::screenshotPath(name);
                // A picture left by an earlier run would otherwise pass the size check even if the
                // program wrote nothing.
                QFile::remove(out);
                QProcess program;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.path()));
                environment.insert("LANGUAGE", "en");
                program.setProcessEnvironment(environment);
                // The time is passed in so that the pictures do not change with the clock.
                program.start(NOVRA_WIDGETS_EXECUTABLE,
                              {"--render", QString::fromLatin1(widgetKindName(kind).data()),
                               QString::fromLatin1(widgetFamilyName(family).data()), out, "--now",
                               "1775827800", "--mode", mode});
                ASSERT_TRUE(program.waitForFinished(20000)) << name;
                EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
                const QImage picture(out);
                // QImage::size counts pixels, so the family's size is doubled for a pixel ratio of
                // 2. A picture that is missing or cannot be read loads as a null image of size 0
                // by 0 and fails here.
                EXPECT_EQ(picture.size(), widgetFamilySize(family) * 2) << name;
            }
        }
    }
    // The family and the output path are missing; a wrong command line must end with code 2
    // instead of starting the host.
    QProcess wrong;
    wrong.start(NOVRA_WIDGETS_EXECUTABLE, {"--render", "NovraSpace"});
    ASSERT_TRUE(wrong.waitForFinished(20000));
    EXPECT_EQ(wrong.exitCode(), 2);
}

// The groups of a desktop entry file and their keys.
std::map<std::string, std::map<std::string, std::string>> desktopGroups(const std::string& path) {
    std::ifstream stream(path);
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::string group;
    for (std::string line; std::getline(stream, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Drops the first and last character, so "[Desktop Entry]" becomes "Desktop Entry";
            // the closing bracket must be the last character of the line.
            group = line.substr(1, line.size() - 2);
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. A translated name
        // keeps its language in the key, as in "Name[de]". If a key is repeated within a group,
        // the last value wins.
        const auto equals = line.find('=');
        if (equals != std::string::npos) groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return groups;
}

// The widgets' launcher entry starts the host; its two actions only start the application, which comes
// forward on the screen it shows.
TEST(WidgetDesktopEntryTest, ActionsOpenTheApplication) {
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    ASSERT_TRUE(source);
    // Not const, because the lookups below use operator[], which adds a missing group or key as
    // empty; an absent entry then fails its comparison instead of crashing.
    auto groups = desktopGroups(std::string(source) + "/resources/novra-widgets.desktop");
    EXPECT_EQ(groups["Desktop Entry"]["Exec"], "novra-widgets");
    EXPECT_EQ(groups["Desktop Entry"]["Actions"], "open-novra;open-clean;");
    const std::pair<const char*, const char*> actions[] = {{"open-novra", "Open Novra"},
                                                           {"open-clean", "Open Clean in the app"}};
    for (const auto& [action, name] : actions) {
        auto& keys = groups[std::string("Desktop Action ") + action];
        EXPECT_EQ(keys["Name"], name);
        // The whole value is compared, so the entry may carry no link or other argument, not even
        // for open-clean.
        EXPECT_EQ(keys["Exec"], "novra");
        // Every language of the interface names the action.
        for (const char* language :
             {"de", "es", "fr", "it", "pt_BR", "nl", "tr", "ru", "ar", "hi", "ja", "ko", "zh_CN", "zh_TW"}) {
            // A missing translation reads as an empty text here, so absent and empty names both
            // fail.
            EXPECT_FALSE(keys["Name[" + std::string(language) + "]"].empty()) << action << " " << language;
        }
    }
}

}  // namespace
}  // namespace novra
