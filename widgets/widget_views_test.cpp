/*
 * Renders widgets from sample entries and checks what each drawing reports, its spoken labels and
 * values, links and address, rather than its pixels. The entry is built against a fixed time, so
 * ages and history come out the same on each run. Later tests put the same drawings into a real
 * window and drive it by clicks, keys and accessibility actions, then feed the provider damaged
 * documents from a temporary folder. The geometry tests call the drawing helpers directly, and the
 * last test saves images.
 */
#include "widgets/widget_views.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/screenshots.h"
#include "tests/support/temp_dir.h"
#include "widgets/model/novra_provider.h"
#include "widgets/model/widget_test_support.h"
#include "widgets/widget_blocks.h"
#include "widgets/widget_host.h"

namespace novra {
namespace {

using test::localDate;

// A 64-bit type, because 494 times this value is far beyond a 32-bit integer.
constexpr std::int64_t GB = 1'000'000'000;

// A day with data: 123 GB free of 494 GB, readings, two weeks of history and every kind of fact.
NovraEntry fullEntry(Date now) {
    NovraEntry entry;
    entry.date = now;
    entry.snapshot = NovraProvider::sampleSnapshot();
    // The sizes and the time replace values of the sample, so they must follow its assignment.
    // With 123 of 494 GB free, 371 / 494 is used, which is spoken as 75 percent.
    entry.snapshot.freeBytes = 123 * GB;
    entry.snapshot.totalBytes = 494 * GB;
    // Thirty seconds is well inside the 600 after which a widget marks its data as old.
    entry.snapshot.updatedAt = now - std::chrono::seconds(30);
    entry.freeHistory = NovraProvider::sampleFreeHistory(now, WidgetCalendar::local());
    entry.facts = NovraProvider::sampleFacts(now);
    return entry;
}

// Draws left to right in the light appearance and keeps only the record filled through the last
// argument; the image is dropped.
WidgetDrawing draw(WidgetKind kind, WidgetFamily family, const NovraEntry& entry,
                   WidgetRenderingMode mode = WidgetRenderingMode::fullColor) {
    WidgetDrawing drawing;
    renderWidgetImage({kind, family}, entry, {mode, Appearance::light}, Qt::LeftToRight, 1.0, &drawing);
    return drawing;
}

// An absent label gives nullopt, while an element without a value gives an empty string, so tests
// can tell the two apart. The label must match in full, and the first match wins.
std::optional<QString> valueOf(const WidgetDrawing& drawing, const QString& label) {
    for (const auto& element : drawing.elements) {
        if (element.label == label) return element.value;
    }
    return std::nullopt;
}

// For labels that end in changing text, such as the age after "Data updated".
bool hasLabelStartingWith(const WidgetDrawing& drawing, const QString& prefix) {
    return std::any_of(drawing.elements.begin(), drawing.elements.end(),
                       [&](const auto& e) { return e.label.startsWith(prefix); });
}

// Keeps the order in which the links were recorded, and repeated addresses stay in, so a
// comparison also checks order and count.
std::vector<QString> linkUrls(const WidgetDrawing& drawing) {
    std::vector<QString> urls;
    for (const auto& link : drawing.links) urls.push_back(link.url);
    return urls;
}

// Members are initialised in the order of their declaration, so the zone and the number locale are
// in place before `now_` is worked out from a local date.
class WidgetViewsTest : public ::testing::Test {
protected:
    test::FixedWidgetZone zone_;
    test::ScopedEnvironment numbers_{"LC_ALL", std::string("en_US.UTF-8")};
    Date now_ = localDate(2026, 4, 10, 15, 30);
};

TEST_F(WidgetViewsTest, ContourRingsOfASquare) {
    const auto rings = contourEllipses(QRectF(0, 0, 100, 100));
    // The rings are centred outside the square, 8 past its right edge and 12 below its bottom
    // edge.
    EXPECT_DOUBLE_EQ(rings[0].center().x(), 108);
    EXPECT_DOUBLE_EQ(rings[0].center().y(), 112);
    // The corner is the centre less half the size: 108 - 44 / 2 = 86 and 112 - 36.08 / 2 = 93.96.
    // The height is 0.82 of the width.
    EXPECT_NEAR(rings[0].x(), 86, 1e-9);
    EXPECT_NEAR(rings[0].y(), 93.96, 1e-9);
    EXPECT_NEAR(rings[0].width(), 44, 1e-9);
    EXPECT_NEAR(rings[0].height(), 36.08, 1e-9);
    // Each larger ring sits 3 further left and 2 further down.
    EXPECT_NEAR(rings[5].center().x(), 108 - 15, 1e-9);
    EXPECT_NEAR(rings[5].center().y(), 112 + 10, 1e-9);
    // The sixth ring is 140 wider than the first, or 28 for each of the five steps between them.
    EXPECT_NEAR(rings[5].width(), 184, 1e-9);
}

// A missing fraction gives no fill at all, unlike 0, which still shows the minimum of 6. On a
// track of 200, 0.5 fills 100, 1.7 stops at the full 200 and -3 is raised to 6.
TEST_F(WidgetViewsTest, LevelBarFill) {
    const struct {
        std::optional<double> fraction;
        std::optional<double> width;
    } cases[] = {{std::nullopt, std::nullopt}, {0, 6}, {0.5, 100}, {1.7, 200}, {-3, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(levelBarFillWidth(c.fraction, 200, 6), c.width);
    }
}

TEST_F(WidgetViewsTest, LargeFigureWeightAndUnitSize) {
    // The limit of 40 itself already takes the thin weight; anything below it is drawn light.
    EXPECT_EQ(bigNumberWeight(40), QFont::Thin);
    EXPECT_EQ(bigNumberWeight(39.9), QFont::Light);
    // The unit is 0.4 of the figure, as in 44 × 0.4 = 17.6, but has a lower bound: 20 × 0.4 would
    // be 8, and 11 is expected.
    EXPECT_DOUBLE_EQ(bigNumberUnitSize(20), 11);
    EXPECT_DOUBLE_EQ(bigNumberUnitSize(44), 17.6);
}

TEST_F(WidgetViewsTest, StaleMarkOnlyPastSixHundredSeconds) {
    // Both sides of the limit: data exactly 600 seconds old carries no mark, and one second more
    // brings it out.
    for (const auto& [ago, stale] : {std::pair{600, false}, {601, true}}) {
        NovraEntry entry = fullEntry(now_);
        entry.snapshot.updatedAt = now_ - std::chrono::seconds(ago);
        for (WidgetKind kind : kWidgetKinds) {
            for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::large}) {
                SCOPED_TRACE(std::string(widgetKindName(kind)) + " " + std::string(widgetFamilyName(family)));
                EXPECT_EQ(hasLabelStartingWith(draw(kind, family, entry), "Data updated"), stale);
            }
        }
    }
    NovraEntry nothing;
    nothing.date = now_;
    // The expected QString() means the element is there with an empty value. Had the label been
    // missing, the result would be nullopt and the comparison would fail.
    EXPECT_EQ(valueOf(draw(WidgetKind::space, WidgetFamily::medium, nothing), "Data updated no data"),
              QString());
}

TEST_F(WidgetViewsTest, SpokenFiguresOfAFullDay) {
    const NovraEntry entry = fullEntry(now_);
    const WidgetDrawing space = draw(WidgetKind::space, WidgetFamily::medium, entry);
    // The expected text goes through the formatting functions, so the test fixes the wording and
    // the rounding of the percentage, not the way bytes are written.
    EXPECT_EQ(valueOf(space, "Free space"),
              QString::fromStdString(byteCountInSentence(123 * GB) + " free, 75 percent used, " +
                                     formatByteCount(1'890'000'000) + " ready to recover"));
    const WidgetDrawing status = draw(WidgetKind::status, WidgetFamily::large, entry);
    // The CPU, RAM and battery readings are those of the sample snapshot; fullEntry replaces only
    // its disk sizes and its time.
    EXPECT_EQ(valueOf(status, "CPU"), "34 percent");
    EXPECT_EQ(valueOf(status, "Battery"), "78 percent");
    EXPECT_EQ(valueOf(status, "Load history"), "CPU 34 percent, RAM 61 percent");
}

TEST_F(WidgetViewsTest, WithoutABatteryTheThirdTileIsTheDisk) {
    NovraEntry entry = fullEntry(now_);
    entry.snapshot.batteryPercent.reset();
    entry.snapshot.batteryIsCharging.reset();
    // Small numbers make the share easy to check: (500 - 125) / 500 is 75 percent.
    entry.snapshot.totalBytes = 500;
    entry.snapshot.freeBytes = 125;
    EXPECT_EQ(valueOf(draw(WidgetKind::status, WidgetFamily::medium, entry), "Disk"), "75 percent used");
    // With a total of 0 there is no share to work out, so the tile stays and says so instead of
    // showing a percentage.
    entry.snapshot.totalBytes = 0;
    EXPECT_EQ(valueOf(draw(WidgetKind::status, WidgetFamily::medium, entry), "Disk"), "unavailable");
    // The disk total is still 0 here: once a battery level is known, the battery takes the tile
    // back whatever the state of the disk.
    entry.snapshot.batteryPercent = 50;
    entry.snapshot.batteryIsCharging = true;
    EXPECT_EQ(valueOf(draw(WidgetKind::status, WidgetFamily::medium, entry), "Battery"),
              "50 percent, charging");
}

TEST_F(WidgetViewsTest, FastDropIsSpokenInTheTrend) {
    // Losing exactly 10 GB over the three days counts as fast; one byte less does not.
    for (const auto& [drop, fast] : {std::pair{10 * GB, true}, {10 * GB - 1, false}}) {
        NovraEntry entry = fullEntry(now_);
        // The start is found by calendar days rather than by subtracting 72 hours, so both points
        // fall on local midnights even across a clock change.
        entry.freeHistory = {{*localAddingDays(localDate(2026, 4, 10), -3), 100 * GB},
                             {localDate(2026, 4, 10), 100 * GB - drop}};
        const auto spoken = valueOf(draw(WidgetKind::space, WidgetFamily::medium, entry), "Free space trend");
        // Ends the test here when the trend is absent, because the next line dereferences the
        // optional.
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->endsWith("filling up fast"), fast) << spoken->toStdString();
    }
}

TEST_F(WidgetViewsTest, LinksOpenTheirScreens) {
    const NovraEntry entry = fullEntry(now_);
    // The small widgets are checked by their own address, the one used for a click that meets no
    // link.
    EXPECT_EQ(draw(WidgetKind::space, WidgetFamily::small, entry).widgetUrl, "novra://preview");
    EXPECT_EQ(draw(WidgetKind::status, WidgetFamily::small, entry).widgetUrl, "novra://clean");
    // The large Space widget: its three largest categories, then the two buttons.
    EXPECT_EQ(linkUrls(draw(WidgetKind::space, WidgetFamily::large, entry)),
              (std::vector<QString>{"novra://preview", "novra://duplicates", "novra://aidata",
                                    "novra://preview", "novra://clean"}));
    // The memory button comes first and the clean link last; the window tests below pick them by
    // the indexes 0 and 2.
    EXPECT_EQ(linkUrls(draw(WidgetKind::status, WidgetFamily::large, entry)),
              (std::vector<QString>{kPurgeMemoryAction, "novra://preview", "novra://clean"}));
}

TEST_F(WidgetViewsTest, RecoverableListTotalsOnlyTheListedCategories) {
    NovraEntry entry = fullEntry(now_);
    const WidgetDrawing listed = draw(WidgetKind::space, WidgetFamily::large, entry);
    EXPECT_EQ(valueOf(listed, "Duplicates"),
              QString::fromStdString(formatByteCount(2'700'000'000) + ", 12 duplicate groups"));
    EXPECT_FALSE(valueOf(listed, "Photos"));  // the fourth category is left out
    // The category's total is the category's; its largest item comes with its own size.
    EXPECT_EQ(valueOf(listed, "AI data"),
              QString::fromStdString(formatByteCount(1'300'000'000) + ", \u2068Claude Code\u2069 \u00B7 " +
                                     formatByteCount(900'000'000)));

    // The same entry without categories: the list gives way to two sentences. These checks ask
    // only whether the labels exist, not what values they carry.
    entry.facts.categories = {};
    const WidgetDrawing empty = draw(WidgetKind::space, WidgetFamily::large, entry);
    EXPECT_TRUE(valueOf(empty, "Scan in Novra to see what's ready to recover."));
    EXPECT_TRUE(valueOf(empty, "Nothing is removed before you review it."));
}

// The three windows of one kind are told apart by the size in their titles, in every language.
TEST_F(WidgetViewsTest, EachWindowOfAKindNamesItsSize) {
    const struct {
        AppLanguage language;
        WidgetKind kind;
        WidgetFamily family;
        const char* title;
    } cases[] = {
        {AppLanguage::en, WidgetKind::status, WidgetFamily::small, "System status — Small"},
        {AppLanguage::en, WidgetKind::status, WidgetFamily::medium, "System status — Medium"},
        {AppLanguage::en, WidgetKind::space, WidgetFamily::large, "Disk & Cleanup — Large"},
        {AppLanguage::de, WidgetKind::status, WidgetFamily::large, "Systemstatus — Groß"},
        {AppLanguage::ar, WidgetKind::space, WidgetFamily::small, "القرص والتنظيف — صغير"},
    };
    for (const auto& c : cases) {
        // The language must be switched before the window is built, since the title is made from
        // the texts of the current language.
        applyLanguageBundle(c.language);
        WidgetWindow window({c.kind, c.family}, {});
        EXPECT_EQ(window.windowTitle().toStdString(), c.title);
        EXPECT_EQ(window.accessibleName(), window.windowTitle());
    }
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::de, AppLanguage::ar}) {
        applyLanguageBundle(language);
        for (const WidgetKind kind : kWidgetKinds) {
            // A set drops equal titles, so reaching the number of families proves that no two
            // sizes share one.
            std::set<QString> titles;
            for (const WidgetFamily family : kWidgetFamilies) titles.insert(widgetWindowTitle(kind, family));
            EXPECT_EQ(titles.size(), std::size(kWidgetFamilies)) << rawValue(language);
        }
    }
    // The language is shared by the whole process, and other tests compare English texts.
    applyLanguageBundle(AppLanguage::en);
}

// A click opens the link under it, else the widget's own address, else (medium, large) the application;
// the memory button opens nothing and only brings the application forward.
TEST_F(WidgetViewsTest, ClicksOpenLinksAndTheMemoryButtonOnlyBringsTheAppForward) {
    std::vector<QUrl> opened;
    int forward = 0;
    WidgetActions actions{[&](const QUrl& url) { opened.push_back(url); }, [&] { ++forward; }};
    WidgetWindow window({WidgetKind::status, WidgetFamily::large}, actions);
    window.setEntry(fullEntry(now_));
    // Grabbing paints the window, and only a painted window has a drawing with links to aim at.
    window.grab();
    const auto& links = window.lastDrawing().links;
    // An assertion rather than an expectation, because the fixed indexes below would run past a
    // shorter list.
    ASSERT_EQ(links.size(), 3u);
    window.activate(links[0].rect.center());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(forward, 1);
    window.activate(links[2].rect.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("novra://clean"));
    // Screen readers hear each figure with its label.
    EXPECT_TRUE(window.accessibleDescription().contains("CPU: 34 percent"))
        << window.accessibleDescription().toStdString();
    EXPECT_EQ(window.accessibleName(), "System status — Large");

    // Outside every link of a medium or large widget, a click opens the application.
    for (const WidgetFamily family : {WidgetFamily::medium, WidgetFamily::large}) {
        WidgetWindow plain({WidgetKind::space, family}, actions);
        plain.setEntry(fullEntry(now_));
        plain.grab();
        // The point lies 4 from the left edge, inside the padding of 16, so it meets no link. The
        // check also shows that these sizes have no address of their own for such a click.
        ASSERT_TRUE(plain.urlAt(QPointF(4, plain.height() / 2.0)).isEmpty());
        // The counter is shared with the clicks before and with the other pass of the loop, so
        // only its growth by one is compared.
        const int before = forward;
        plain.activate(QPointF(4, plain.height() / 2.0));
        EXPECT_EQ(forward, before + 1);
    }

    WidgetWindow small({WidgetKind::space, WidgetFamily::small}, actions);
    small.setEntry(fullEntry(now_));
    small.grab();
    small.activate(QPointF(20, 60));
    // The small widget has an address of its own, so the click opens that instead of calling the
    // second action.
    EXPECT_EQ(opened.back(), QUrl("novra://preview"));
}

// Without a pointer: a screen reader reads each link by its label and presses it; Tab moves from link to
// link and Return presses the one chosen.
TEST_F(WidgetViewsTest, EachLinkIsANamedElementThatKeysAndActionsPress) {
    std::vector<QUrl> opened;
    int forward = 0;
    WidgetActions actions{[&](const QUrl& url) { opened.push_back(url); }, [&] { ++forward; }};
    WidgetWindow window({WidgetKind::status, WidgetFamily::large}, actions);
    window.setEntry(fullEntry(now_));
    window.show();
    window.activateWindow();
    // Key presses and focus need an active window, and activation arrives through the event loop,
    // so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.grab();
    const auto& links = window.lastDrawing().links;
    ASSERT_EQ(links.size(), 3u);

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(element, nullptr);
    // One accessible child for each link, in the same order, which lets the loop compare child and
    // link by index.
    ASSERT_EQ(element->childCount(), 3);
    for (int index = 0; index < 3; ++index) {
        QAccessibleInterface* link = element->child(index);
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(link->text(QAccessible::Name), links[std::size_t(index)].accessibleLabel);
        EXPECT_TRUE(link->state().focusable);
        EXPECT_EQ(element->indexOfChild(link), index);
    }
    // The memory button performs an action and so has the role of a button; an entry that leads to
    // a screen is a link.
    EXPECT_EQ(element->child(0)->role(), QAccessible::Button) << "the memory button";
    EXPECT_EQ(element->child(2)->role(), QAccessible::Link);
    element->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), QUrl("novra://clean"));

    // Focusing the window selects no link yet: the first Tab reaches link 0 and the second link 1.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.focusedLink(), 1);
    EXPECT_TRUE(element->child(1)->state().focused);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), QUrl(links[1].url));
    // Going back from link 1 lands on the memory button, so Space raises the counter to 1 and
    // leaves the two opened addresses as they were.
    QTest::keyClick(&window, Qt::Key_Backtab);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(forward, 1) << "the memory button, by Space";
    EXPECT_EQ(opened.size(), 2u);
}

// Documents anyone can write: any numeric field at an extreme, or one document not even JSON, still
// draws every widget, and a percentage no integer holds reads as unavailable.
TEST_F(WidgetViewsTest, ExtremeDocumentsStillDraw) {
    using Json = nlohmann::json;
    // Three valid documents form the baseline, and each round below changes one field or breaks
    // one document, so a failure points to a single cause.
    const Json snapshot = Json::parse(
        R"({"freeBytes":5000000000,"totalBytes":9000000000,"recoverableBytes":7,"cpuPercent":3,"ramPercent":4,)"
        R"("batteryPercent":5,"batteryIsCharging":false,"cpuSamples":[1,2],"ramSamples":[3,4],"updatedAt":797000000})");
    const Json history =
        Json::parse(R"({"points":[{"day":796000000,"freeBytes":1},{"day":797000000,"freeBytes":2}]})");
    const Json facts = Json::parse(
        R"({"categories":[{"category":"clean","recoverableBytes":5,"topItem":{"photos":{"kind":"similar","count":2}},)"
        R"("topItemBytes":3,"isEstimate":true,"measuredAt":797000000},{"category":"aiData","recoverableBytes":9,)"
        R"("isEstimate":false,"measuredAt":797000000}],"lastCleanup":{"date":796000000,"freedBytes":4},)"
        R"("trash":{"bytes":6,"itemCount":2,"measuredAt":797000000}})");
    // `pointer` is a JSON pointer into the document chosen by the number; a numeric part such as
    // the 0 in "/cpuSamples/0" is an array index.
    struct Field {
        int document;  // 0 snapshot, 1 history, 2 facts
        const char* pointer;
    };
    const Field fields[] = {
        {0, "/freeBytes"},
        {0, "/totalBytes"},
        {0, "/recoverableBytes"},
        {0, "/cpuPercent"},
        {0, "/ramPercent"},
        {0, "/batteryPercent"},
        {0, "/cpuSamples/0"},
        {0, "/ramSamples/1"},
        {0, "/updatedAt"},
        {1, "/points/0/day"},
        {1, "/points/1/freeBytes"},
        {2, "/categories/0/recoverableBytes"},
        {2, "/categories/1/recoverableBytes"},
        {2, "/categories/0/topItem/photos/count"},
        {2, "/categories/0/topItemBytes"},
        {2, "/categories/0/measuredAt"},
        {2, "/lastCleanup/date"},
        {2, "/lastCleanup/freedBytes"},
        {2, "/trash/bytes"},
        {2, "/trash/itemCount"},
        {2, "/trash/measuredAt"},
    };
    // A number beyond every integer type, a negative one, and the largest 64-bit integer, which
    // overflows as soon as anything is added to it.
    const Json extremes[] = {Json(1e300), Json(-5), Json(std::numeric_limits<std::int64_t>::max())};
    // The order must match the document numbers in Field, since text i is stored under key i.
    const char* keys[] = {kWidgetSnapshotKey, kWidgetFreeHistoryKey, kWidgetFactsKey};

    auto drawAll = [&](const std::string texts[3], bool bothModes) {
        test::TempDir dir;
        {
            // The inner scope closes the store before the provider reads the same file.
            JsonPreferenceStore group(dir.path() + "/" + NovraProvider::kGroupFileName);
            // The text is stored as raw bytes without being parsed, which lets a broken document
            // get this far.
            for (int i = 0; i < 3; ++i) group.set(keys[i], PreferenceData(texts[i].begin(), texts[i].end()));
        }
        // The provider's clock is set 100 seconds after the snapshot's own time, so the untouched
        // documents count as recent.
        const NovraEntry entry =
            NovraProvider(dir.path()).timeline(dateFromSecondsSince2001(797'000'100)).entry;
        for (WidgetKind kind : kWidgetKinds) {
            for (WidgetFamily family : kWidgetFamilies) {
                for (auto mode : {WidgetRenderingMode::fullColor, WidgetRenderingMode::tinted}) {
                    // Leaving out the tinted mode halves the long sweep: 21 fields with 3 extremes
                    // are 63 rounds, each with 6 drawings instead of 12.
                    if (!bothModes && mode == WidgetRenderingMode::tinted) continue;
                    WidgetDrawing drawing;
                    const QImage image = renderWidgetImage({kind, family}, entry, {mode, Appearance::dark},
                                                           Qt::LeftToRight, 1.0, &drawing);
                    EXPECT_FALSE(image.isNull());
                    EXPECT_FALSE(drawing.elements.empty());
                }
            }
        }
        return entry;
    };

    for (const Field& field : fields) {
        for (const Json& extreme : extremes) {
            SCOPED_TRACE(std::string(field.pointer) + " = " + extreme.dump());
            // Fresh copies in each round, so an extreme from one round does not carry over into
            // the next.
            Json documents[] = {snapshot, history, facts};
            documents[field.document][Json::json_pointer(field.pointer)] = extreme;
            const std::string texts[] = {documents[0].dump(), documents[1].dump(), documents[2].dump()};
            const NovraEntry entry = drawAll(texts, false);
            if (std::string(field.pointer) == "/cpuPercent" && extreme == Json(1e300)) {
                // The provider passes the huge value on unchanged; it is the drawing that turns it
                // into "unavailable".
                ASSERT_EQ(entry.snapshot.cpuPercent, 1e300);
                EXPECT_EQ(valueOf(draw(WidgetKind::status, WidgetFamily::medium, entry), "CPU"),
                          "unavailable");
            }
        }
    }
    for (int broken = 0; broken < 3; ++broken) {
        SCOPED_TRACE(broken);
        std::string texts[] = {snapshot.dump(), history.dump(), facts.dump()};
        // JSON that stops in the middle of an array, so parsing it fails.
        texts[broken] = "{\"points\": [";
        const NovraEntry entry = drawAll(texts, true);
        // A broken document costs only its own data: the snapshot's values vanish when document 0
        // is broken, and the two categories when document 2 is.
        EXPECT_EQ(entry.snapshot.freeBytes.has_value(), broken != 0);
        EXPECT_EQ(entry.facts.categories.size(), broken == 2 ? 0u : 2u);
    }
}

// Pictures for a person to look at: every kind, family and rendering, light and dark, in English, German
// and Arabic.
TEST_F(WidgetViewsTest, Pictures) {
    const NovraEntry full = fullEntry(now_);
    NovraEntry nothing;
    nothing.date = now_;
    const struct {
        AppLanguage language;
        const char* name;
    } languages[] = {{AppLanguage::en, "en"}, {AppLanguage::de, "de"}, {AppLanguage::ar, "ar"}};
    for (const auto& language : languages) {
        applyLanguageBundle(language.language);
        const auto direction = language.language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
        for (WidgetKind kind : kWidgetKinds) {
            for (WidgetFamily family : kWidgetFamilies) {
                for (auto appearance : {Appearance::light, Appearance::dark}) {
                    for (auto mode : {WidgetRenderingMode::fullColor, WidgetRenderingMode::tinted}) {
                        // Tinted pictures are made in English only, which gives 24 full pictures
                        // for English and 12 each for German and Arabic.
                        if (language.language != AppLanguage::en && mode == WidgetRenderingMode::tinted)
                            continue;
                        // Each varying choice is part of the name; without one of them, pictures
                        // would overwrite each other.
                        const std::string name = std::string("widgets_") + std::string(widgetKindName(kind)) +
                                                 "_" + std::string(widgetFamilyName(family)) + "_" +
                                                 (mode == WidgetRenderingMode::tinted ? "tinted" : "full") +
                                                 "_" + language.name + "_" +
                                                 (appearance == Appearance::dark ? "dark" : "light");
                        const QImage image =
                            renderWidgetImage({kind, family}, full, {mode, appearance}, direction);
                        ASSERT_TRUE(image.save(test::screenshotPath(name))) << name;
                        // Guards against an image that was saved correctly but has nothing drawn
                        // on it.
                        EXPECT_TRUE(test::hasInk(image, image.rect()));
                    }
                }
                if (language.language == AppLanguage::en) {
                    // The empty braces take the palette's defaults, full colour and light, so
                    // there is one picture without data for each kind and size.
                    const QImage empty = renderWidgetImage({kind, family}, nothing, {}, direction);
                    ASSERT_TRUE(empty.save(
                        test::screenshotPath(std::string("widgets_") + std::string(widgetKindName(kind)) +
                                             "_" + std::string(widgetFamilyName(family)) + "_empty")));
                }
            }
        }
    }
}

}  // namespace
}  // namespace novra
