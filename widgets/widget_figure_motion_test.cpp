// A figure that changes while a widget is on screen: the new one is drawn at once and read at once, the
// old one fades out over it along the list spring; nothing moves with reduce motion or off screen.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <chrono>
#include <functional>

#include "app/ui/design/spring.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"
#include "tests/support/temp_dir.h"
#include "widgets/model/novra_provider.h"
#include "widgets/model/widget_test_support.h"
#include "widgets/widget_blocks.h"
#include "widgets/widget_host.h"

namespace novra {
namespace {

constexpr std::int64_t kGB = 1'000'000'000;

class WidgetFigureMotionTest : public ::testing::Test {
protected:
    NovraEntry entry(const std::function<void(WidgetSnapshot&)>& change = {}) const {
        NovraEntry e;
        e.date = now_;
        e.snapshot = NovraProvider::sampleSnapshot();
        e.snapshot.updatedAt = now_ - std::chrono::seconds(30);
        e.freeHistory = NovraProvider::sampleFreeHistory(now_, WidgetCalendar::local());
        if (change) change(e.snapshot);
        return e;
    }

    test::FixedWidgetZone zone_;
    test::ScopedEnvironment numbers_{"LC_ALL", std::string("en_US.UTF-8")};
    // No desktop setting of the machine running the tests turns motion off.
    test::TempDir config_;
    test::ScopedEnvironment configHome_{"XDG_CONFIG_HOME", config_.path()};
    Date now_ = test::localDate(2026, 4, 10, 15, 30);
};

QImage picture(WidgetWindow& window) { return window.grab().toImage(); }

TEST_F(WidgetFigureMotionTest, AChangedFigureFadesOutOverTheNewOneUnlessMotionIsReduced) {
    struct Case {
        const char* name;
        WidgetSpec spec;
        std::function<void(WidgetSnapshot&)> change;
        bool moves;
    };
    const Case cases[] = {
        {"space-small-free",
         {WidgetKind::space, WidgetFamily::small},
         [](WidgetSnapshot& s) { s.freeBytes = 98 * kGB; },
         true},
        {"space-medium-recoverable",
         {WidgetKind::space, WidgetFamily::medium},
         [](WidgetSnapshot& s) { s.recoverableBytes = 640'000'000; },
         true},
        {"status-small-cpu",
         {WidgetKind::status, WidgetFamily::small},
         [](WidgetSnapshot& s) { s.cpuPercent = 71; },
         true},
        {"status-small-ram",
         {WidgetKind::status, WidgetFamily::small},
         [](WidgetSnapshot& s) { s.ramPercent = 83; },
         true},
        {"status-medium-battery",
         {WidgetKind::status, WidgetFamily::medium},
         [](WidgetSnapshot& s) { s.batteryPercent = 9; },
         true},
        {"status-large-recoverable",
         {WidgetKind::status, WidgetFamily::large},
         [](WidgetSnapshot& s) { s.recoverableBytes = 12 * kGB; },
         true},
        // New readings that round to the figures already shown, and a new history: no figure changes.
        {"status-small-same-figures",
         {WidgetKind::status, WidgetFamily::small},
         [](WidgetSnapshot& s) {
             s.cpuPercent = 34.2;
             s.cpuSamples.push_back(80);
         },
         false},
    };
    for (const Case& c : cases) {
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reduce ? " with reduce motion" : ""));
            test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
            WidgetWindow window(c.spec, {});
            window.setEntry(entry());
            window.show();
            const QImage before = picture(window);

            window.setEntry(entry(c.change));
            const QImage first = picture(window);
            const QString spokenFirst = window.accessibleDescription();
            const bool moves = c.moves && !reduce;
            ASSERT_EQ(window.fadingFigures(), moves);
            if (moves) {
                auto* fade = window.findChild<QVariantAnimation*>();
                ASSERT_NE(fade, nullptr);
                EXPECT_EQ(fade->duration(), Spring::listChange().durationMs());
                const QString folder = QString::fromStdString(test::screenshotFolder()) + "/motion/widgets";
                EXPECT_EQ(test::recordFrames(window, folder, QString::fromLatin1(c.name)), 5);
                EXPECT_FALSE(window.fadingFigures());
            }
            const QImage settled = picture(window);
            // The first drawing of the new entry shows the old figure over the new one only while it moves;
            // the settled drawing is the new entry's alone.
            EXPECT_EQ(first != settled, moves);
            if (c.moves) {
                EXPECT_NE(settled, before);
            }
            // What a screen reader reads is the new entry's from the first drawing on.
            EXPECT_EQ(spokenFirst, window.accessibleDescription());
        }
    }
}

TEST_F(WidgetFigureMotionTest, AWindowOffScreenShowsTheNewFiguresAtOnce) {
    test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    const auto freer = [](WidgetSnapshot& s) { s.freeBytes = 98 * kGB; };
    const auto fuller = [](WidgetSnapshot& s) { s.freeBytes = 45 * kGB; };
    WidgetWindow window({WidgetKind::space, WidgetFamily::small}, {});
    window.setEntry(entry());
    picture(window);
    window.setEntry(entry(freer));
    picture(window);
    EXPECT_FALSE(window.fadingFigures());

    // Hidden while a figure fades: the fade ends there.
    window.show();
    window.setEntry(entry(fuller));
    picture(window);
    ASSERT_TRUE(window.fadingFigures());
    window.hide();
    EXPECT_FALSE(window.fadingFigures());
    const QImage hidden = picture(window);
    window.setEntry(entry(fuller));
    EXPECT_EQ(picture(window), hidden);
}

// The old figure fades out as it was drawn: a reading whose colour changed with it keeps its old colour.
TEST_F(WidgetFigureMotionTest, TheOldFigureFadesOutInItsOwnColour) {
    const auto pixels = [](const QImage& image, auto test) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += test(image.pixelColor(x, y)) ? 1 : 0;
        return count;
    };
    for (const bool fading : {false, true}) {
        SCOPED_TRACE(fading ? "fading" : "settled");
        QImage image(140, 44, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const WidgetFigureFade fade{{{QStringLiteral("cpu"), {QStringLiteral("34"), QBrush(Qt::red)}}}, 0.6};
        WidgetCanvas canvas(painter, QRectF(0, 0, 140, 44), {}, Qt::LeftToRight);
        if (fading) canvas.setFigureFade(&fade);
        drawBigNumber(canvas, QRectF(0, 0, 140, 44), QStringLiteral("cpu"), QStringLiteral("71"),
                      QStringLiteral("%"), 34, QBrush(Qt::blue));
        painter.end();
        EXPECT_EQ(canvas.fadedAFigure(), fading);
        EXPECT_EQ(canvas.figures().at(QStringLiteral("cpu")).text, QStringLiteral("71"));
        EXPECT_GT(pixels(image, [](const QColor& c) { return c.blue() - c.red() > 100; }), 0);
        const int reddish = pixels(image, [](const QColor& c) { return c.red() - c.blue() > 100; });
        if (fading) {
            EXPECT_GT(reddish, 0);
        } else {
            EXPECT_EQ(reddish, 0);
        }
    }
}

}  // namespace
}  // namespace novra
