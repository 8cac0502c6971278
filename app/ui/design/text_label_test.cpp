// The text label's tones and tints (also after the appearance changes), its clamping to a number of
// lines, and the symbol label's tint.

#include "app/ui/design/text_label.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>

#include "app/ui/design/backgrounds.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

// A parent in the app's light or dark palette, for labels to inherit from.
std::unique_ptr<QWidget> parentIn(Appearance appearance) {
    auto parent = std::make_unique<QWidget>();
    parent->setPalette(Palette::qtPalette(appearance));
    return parent;
}

QColor withAlpha(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color;
}

TEST(TextLabelTest, TonesAndTintsFollowTheAppearance) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const QPalette palette = Palette::qtPalette(appearance);
        const QColor text = palette.color(QPalette::WindowText);
        struct Case {
            const char* name;
            TextLook look;
            QPalette::ColorRole role;
            QColor colour;
        };
        const Case cases[] = {
            {"primary", {}, QPalette::WindowText, text},
            {"secondary",
             {.tone = TextTone::secondary},
             QPalette::WindowText,
             Palette::secondaryText(appearance)},
            {"dimmed", {.tone = TextTone::dimmed}, QPalette::WindowText, withAlpha(text, 0.64f)},
            {"tertiary", {.tone = TextTone::tertiary}, QPalette::WindowText, withAlpha(text, 0.48f)},
            {"tint",
             {.tone = TextTone::secondary, .tint = PaletteColor::warning},
             QPalette::WindowText,
             Palette::warning(appearance)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto parent = parentIn(appearance);
            auto* label = new TextLabel(QStringLiteral("Text"), c.look, parent.get());
            EXPECT_EQ(label->foregroundRole(), c.role);
            EXPECT_EQ(label->palette().color(c.role), c.colour);
        }
    }

    // A label in the light appearance takes the dark colours when its window switches.
    auto parent = parentIn(Appearance::light);
    auto* tinted = new TextLabel(QStringLiteral("Warning"), {.tint = PaletteColor::warning}, parent.get());
    auto* dimmed = new TextLabel(QStringLiteral("Detail"), {.tone = TextTone::dimmed}, parent.get());
    parent->setPalette(Palette::qtPalette(Appearance::dark));
    EXPECT_EQ(tinted->palette().color(QPalette::WindowText), Palette::warning(Appearance::dark));
    EXPECT_EQ(dimmed->palette().color(QPalette::WindowText),
              withAlpha(Palette::qtPalette(Appearance::dark).color(QPalette::WindowText), 0.64f));
}

TEST(TextLabelTest, AClampedLabelCutsItsLastLineAndKeepsTheWholeText) {
    const QString text = QStringLiteral(
        "Review unreadable or empty preference files before anything is removed from "
        "this computer, one by one, with the reason for each of them");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* clamped = new TextLabel(text, {.style = TextStyle::caption, .maxLines = 2});
    column->addWidget(clamped);
    column->addStretch();
    window.resize(180, 200);
    window.show();
    QApplication::processEvents();

    const QStringList lines = clamped->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_EQ(clamped->fullText(), text);
    EXPECT_EQ(clamped->accessibleName(), text) << "read aloud whole";
    EXPECT_EQ(clamped->heightForWidth(180), 2 * QFontMetrics(clamped->font()).lineSpacing());

    // A short text takes one line.
    clamped->setFullText(QStringLiteral("Short"));
    QApplication::processEvents();
    EXPECT_EQ(clamped->text(), "Short");
    EXPECT_EQ(clamped->heightForWidth(180), QFontMetrics(clamped->font()).lineSpacing());
}

TEST(TextLabelTest, ASymbolWithoutATintTakesTheSecondaryTextColour) {
    auto parent = parentIn(Appearance::light);
    auto* tinted = new SymbolLabel(QStringLiteral("checkmark"), 16, PaletteColor::success, parent.get());
    auto* plain = new SymbolLabel(QStringLiteral("checkmark"), 16, std::nullopt, parent.get());
    EXPECT_EQ(tinted->size(), QSize(16, 16));
    const QImage tintedImage = tinted->pixmap().toImage();
    const QImage plainImage = plain->pixmap().toImage();
    // The darkest drawn pixel of each carries its colour.
    const auto inkOf = [](const QImage& image) {
        QColor ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > ink.alpha() || !ink.isValid()) ink = pixel;
            }
        }
        return ink;
    };
    // Tinting rounds each channel a little.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(inkOf(tintedImage), Palette::success(Appearance::light)));
    EXPECT_TRUE(near(inkOf(plainImage), secondaryTextColor(plain)));
    EXPECT_FALSE(near(inkOf(plainImage), Palette::success(Appearance::light)));
}

// A count that changes faster than its fade shows at full strength at once; one that changes after a
// pause fades in. The label draws inside a page that is itself fading in (a graphics effect of its own
// would not be drawn there).
TEST(TextLabelTest, ATickingCountNeverStaysFaintAndDrawsInsideAFadingPage) {
    test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", "0"};
    WindowBackground window;
    window.setPalette(Palette::qtPalette(Appearance::light));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* counter = new TickingLabel(150, {.style = TextStyle::title2});
    column->addWidget(counter);
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(320, 120);
    window.show();

    counter->setTickingText(QStringLiteral("1 of 900"));
    for (int i = 2; i <= 5; ++i) {
        counter->setTickingText(QStringLiteral("%1 of 900").arg(i));
        EXPECT_EQ(counter->inkOpacity(), 1.0) << "a running count is never faint";
        EXPECT_EQ(counter->palette().color(QPalette::WindowText).alphaF(), 1.0);
    }
    EXPECT_EQ(counter->graphicsEffect(), nullptr);

    // After a pause the next text fades in, and ends fully drawn.
    QTest::qWait(350);
    counter->setTickingText(QStringLiteral("2 items · 504 KB"));
    EXPECT_LT(counter->inkOpacity(), 1.0) << "no fade";
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter->inkOpacity() == 1.0; }, 5000));

    // The page fades in, as a new page of a screen does; halfway the counter is drawn.
    auto* fade = new QGraphicsOpacityEffect(page);
    fade->setOpacity(0.6);
    page->setGraphicsEffect(fade);
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(test::hasInk(image, QRect(counter->mapTo(&window, QPoint(0, 0)), counter->size())));
}

// A new text after a pause fades in from faint ink, on screen with motion allowed only.
TEST(TextLabelTest, ANewTextFadesInOnlyOnScreenWithoutReduceMotion) {
    struct Case {
        const char* name;
        bool reduce;
        bool shown;
        bool fades;
    };
    for (const Case& c : {Case{"on screen", false, true, true}, Case{"reduce motion", true, true, false},
                          Case{"not on screen", false, false, false}}) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", c.reduce ? "1" : "0"};
        QWidget window;
        auto* counter = new TickingLabel(20, {}, &window);
        if (c.shown) window.show();
        counter->setTickingText(QStringLiteral("1 of 40"));
        QTest::qWait(60);  // longer than two fades: the count is not running
        counter->setTickingText(QStringLiteral("2 of 40"));
        EXPECT_EQ(counter->text(), "2 of 40");
        EXPECT_EQ(counter->inkOpacity() < 1.0, c.fades);
    }
}

QString itemsText(double value) { return QStringLiteral("%1 items").arg(qRound64(value)); }

QString spokenName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// With reduce motion, off screen or for the first number, a count shows its end at once.
TEST(TextLabelTest, ACountLandsAtOnceWithReduceMotionOffScreenOrFirst) {
    struct Case {
        const char* name;
        bool reduce;
        bool shown;
        bool first;
    };
    for (const Case& c :
         {Case{"reduce motion", true, true, false}, Case{"not on screen", false, false, false},
          Case{"first number", false, true, true}}) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", c.reduce ? "1" : "0"};
        QWidget window;
        auto* count = new TickingLabel(160, {}, &window);
        if (c.shown) window.show();
        if (!c.first) count->countTo(3, itemsText);
        count->countTo(2400, itemsText);
        EXPECT_FALSE(count->isCounting());
        EXPECT_EQ(count->text(), "2400 items");
        EXPECT_EQ(spokenName(count), "2400 items");
    }
}

// A count passes through the numbers between, but is read aloud as where it goes; then it shows its
// end and its name is its text again.
TEST(TextLabelTest, ACountIsReadAsItsEndWhileItCounts) {
    test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", "0"};
    QWidget window;
    auto* count = new TickingLabel(160, {}, &window);
    window.show();
    count->countTo(10, itemsText);
    count->countTo(2400, itemsText);
    EXPECT_TRUE(count->isCounting());
    EXPECT_NE(count->text(), "2400 items");
    EXPECT_EQ(count->finalText(), "2400 items");
    EXPECT_EQ(spokenName(count), "2400 items");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !count->isCounting(); }, 5000));
    EXPECT_EQ(count->text(), "2400 items");
    EXPECT_TRUE(count->accessibleName().isEmpty());
    EXPECT_EQ(spokenName(count), "2400 items");

    // A text set while counting ends the count; a name of the label's own is kept.
    count->countTo(50, itemsText);
    ASSERT_TRUE(count->isCounting());
    count->setTickingText(QStringLiteral("Nothing selected"));
    EXPECT_FALSE(count->isCounting());
    EXPECT_EQ(spokenName(count), "Nothing selected");
    count->setAccessibleName(QStringLiteral("Selection"));
    count->countTo(1, itemsText);
    count->countTo(900, itemsText);
    EXPECT_EQ(spokenName(count), "Selection");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !count->isCounting(); }, 5000));
    EXPECT_EQ(count->accessibleName(), "Selection");
    EXPECT_EQ(count->text(), "900 items");
}

}  // namespace
}  // namespace novra
