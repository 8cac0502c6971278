// Behaviour of the design components: keys of the confirmation sheets, clamping and spoken values of
// the progress indicators, reduce motion, metrics, labels, palette appearance, buttons, splash,
// announcer and icons.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "app/core/language/localized.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/confirmation_dialog.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/novra_brand_mark.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/splash_overlay.h"
#include "app/ui/design/spring.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using test::ScopedEnvironment;

// English texts from the source tree's tables, whatever the machine's language.
class DesignTest : public ::testing::Test {
protected:
    // The resource directory is set before the bundle is applied, so that the English texts come
    // from the source tree. NOVRA_SOURCE_DIR has to be set in the environment, as std::string
    // cannot be built from a null pointer.
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        // Applied anew before each test of this fixture, since a test may leave another language
        // behind, as IsOneAccessibleProgressElement does with German.
        applyLanguageBundle(AppLanguage::en);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Undoes the process-wide settings, so that tests outside this fixture don't read the source
    // tree's resources or format numbers the American way.
    void TearDown() override {
        setMainResourceDirectoryForTesting(std::nullopt);
        QLocale::setDefault(QLocale::c());
    }
};

// Counts how often each callback of a sheet ran. The callbacks hold it by reference, so it has to
// be declared before the sheet and outlive it.
struct SheetCalls {
    int confirmed = 0;
    int cancelled = 0;
};

// Builds a sheet whose callbacks do nothing but count, and shows it. Since neither callback closes
// the sheet, one sheet can take several keys or clicks in a row.
std::unique_ptr<DestructiveConfirmationSheet> makeSheet(SheetCalls& calls,
                                                        const QString& title = "Empty the Trash?") {
    // The fourth text is the confirming button's object name;
    // ButtonsRunTheirActionsAndCarryTheirIdentifiers finds the button by it.
    auto sheet = std::make_unique<DestructiveConfirmationSheet>(
        title, "Items in the Trash are deleted permanently.", "Empty Trash", "trash.confirmEmpty",
        [&calls] { ++calls.confirmed; }, [&calls] { ++calls.cancelled; });
    // Shown here because the tests read visibility and laid-out sizes, which mean little for a
    // sheet that was never shown.
    sheet->show();
    return sheet;
}

using DestructiveConfirmationSheetTest = DesignTest;

// Every row gets a sheet and counters of its own, so the expected numbers are the effect of that
// one key. Ctrl+Return, for instance, must leave both counters at 0 even with the confirm button
// focused.
TEST_F(DestructiveConfirmationSheetTest, ReturnPressesOnlyTheFocusedButtonAndEscapeCancels) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onConfirm;  // else on Cancel
        int confirmed;
        int cancelled;
    };
    for (const Case& c :
         {Case{"Return on Cancel", Qt::Key_Return, Qt::NoModifier, false, 0, 1},
          Case{"Return on the confirm button", Qt::Key_Return, Qt::NoModifier, true, 1, 0},
          Case{"keypad Enter on the confirm button", Qt::Key_Enter, Qt::KeypadModifier, true, 1, 0},
          Case{"Ctrl+Return on the confirm button", Qt::Key_Return, Qt::ControlModifier, true, 0, 0}}) {
        SCOPED_TRACE(c.name);
        SheetCalls calls;
        auto sheet = makeSheet(calls);
        QPushButton* focus = c.onConfirm ? sheet->confirmButton() : sheet->cancelButton();
        focus->setFocus();
        // The key goes to the focused button first; what the button ignores travels up to the
        // sheet, the path a real key press takes.
        QTest::keyClick(focus, c.key, c.modifiers);
        EXPECT_EQ(calls.confirmed, c.confirmed);
        EXPECT_EQ(calls.cancelled, c.cancelled);
    }

    // No button has the focus: Return is nobody's.
    SheetCalls calls;
    auto sheet = makeSheet(calls);
    // Moves the focus to the sheet itself, so that a Return reaching a button now could only come
    // from a default-button rule.
    sheet->setFocus();
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Enter);
    EXPECT_EQ(calls.confirmed, 0);
    EXPECT_EQ(calls.cancelled, 0);

    // Escape is sent from the confirm button on purpose: it must count as a cancel wherever the
    // focus is. Both counters are still 0 here, so the 1 below is this key's doing.
    sheet->confirmButton()->setFocus();
    QTest::keyClick(sheet->confirmButton(), Qt::Key_Escape);
    EXPECT_EQ(calls.cancelled, 1);
    EXPECT_EQ(calls.confirmed, 0);
    // Closing is the caller's: the sheet is still up after the cancel was reported.
    EXPECT_TRUE(sheet->isVisible());
}

// A sheet whose Escape works only while it says it has a way back, as a page that shows a running
// step does not.
class KeyRuleSheet : public ConfirmationDialog {
public:
    bool cancels = true;

protected:
    // Returns the flag as it stands at the call, so a test can change the rule after the sheet is
    // built.
    bool escapeCancels() const override { return cancels; }
};

// Runs the same keys on a sheet with and without a way back. The Return rules must come out the
// same in both passes; the outcome of Escape at the end is what differs.
TEST(ConfirmationDialogTest, ReturnPressesOnlyAFocusedButtonAndEscapeRejectsOnlyWhileTheSheetHasACancel) {
    for (const bool cancels : {true, false}) {
        SCOPED_TRACE(cancels ? "with a cancel" : "without a cancel");
        KeyRuleSheet sheet;
        sheet.cancels = cancels;
        // The layout belongs to the sheet, and adding the button makes it the sheet's child, so
        // both go when the sheet leaves the scope.
        auto* layout = new QVBoxLayout(&sheet);
        // A push button in a dialog is auto-default unless taken out of Return's reach.
        QPushButton* remove = ConfirmationDialog::withoutDefault(new QPushButton("Remove"));
        layout->addWidget(remove);
        sheet.show();
        // Both spies are attached before the first key, so their counts cover the whole pass and
        // add up from step to step.
        QSignalSpy clicks(remove, &QAbstractButton::clicked);
        QSignalSpy rejected(&sheet, &QDialog::rejected);

        sheet.setFocus();
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTest::keyClick(&sheet, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks.count(), 0);
        // With the focus on the button, Return and keypad Enter each press it once, which makes
        // the 2 below.
        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Return);
        QTest::keyClick(remove, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks.count(), 2);
        // A disabled button can't keep the focus, so Return is sent to the sheet. The count has to
        // stay at 2.
        remove->setEnabled(false);
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_EQ(clicks.count(), 2);
        // Enabled again before the Escape step, because a disabled widget does not accept the
        // focus.
        remove->setEnabled(true);
        EXPECT_TRUE(sheet.isVisible());

        remove->setFocus();
        QTest::keyClick(remove, Qt::Key_Escape);
        // A rejected dialog hides itself. With a cancel the spy sees one rejection and the sheet
        // is gone; without one, Escape leaves both the count at 0 and the sheet on screen.
        EXPECT_EQ(rejected.count(), cancels ? 1 : 0);
        EXPECT_EQ(sheet.isVisible(), !cancels);
    }
}

TEST_F(DestructiveConfirmationSheetTest, ButtonsRunTheirActionsAndCarryTheirIdentifiers) {
    SheetCalls calls;
    auto sheet = makeSheet(calls);
    // The buttons are looked up by object name. The cancel name is the sheet's own, while the
    // confirm name is the one the caller passed in.
    auto* cancel = sheet->findChild<QPushButton*>("destructiveConfirmation.cancel");
    auto* confirm = sheet->findChild<QPushButton*>("trash.confirmEmpty");
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(confirm->text(), "Empty Trash");
    // QDialog lets Return press a default or auto-default button that does not have the focus.
    // With all four flags off, a stray Return can't confirm a deletion.
    EXPECT_FALSE(cancel->isDefault() || cancel->autoDefault() || confirm->isDefault() ||
                 confirm->autoDefault());

    // Both clicks go to the same sheet: confirming reports to the caller and leaves the cancel
    // button there to be pressed next.
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(calls.confirmed, 1);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(calls.cancelled, 1);
}

// Compares a one-line title with one of three sentences: the extra text must go into height, not
// width.
TEST_F(DestructiveConfirmationSheetTest, KeepsItsWidthAndWrapsLongTexts) {
    SheetCalls calls;
    auto shortSheet = makeSheet(calls);
    auto longSheet = makeSheet(
        calls,
        QString("Move every one of the selected caches, logs and leftovers to the Trash now? ").repeated(3));
    // Lets pending layout work finish, so that the sizes below are the settled ones.
    QApplication::processEvents();
    EXPECT_EQ(shortSheet->width(), DestructiveConfirmationSheet::kWidth);
    EXPECT_EQ(longSheet->width(), DestructiveConfirmationSheet::kWidth);
    EXPECT_TRUE(longSheet->titleLabel()->wordWrap());
    // The long title has to add more than two lines of its own font; a smaller gain would mean
    // that part of the text isn't shown.
    EXPECT_GT(longSheet->height(),
              shortSheet->height() + 2 * QFontMetrics(longSheet->titleLabel()->font()).height());
    // 24 is the sheet's side margin, which the wrapped title must not run into.
    EXPECT_LE(longSheet->titleLabel()->geometry().right(), longSheet->width() - 24);
}

// Long confirm labels (German ones are the longest) show whole: the sheet widens, then the confirming
// button takes a row of its own; only a label wider than that row is cut, and then read whole from its
// tooltip.
TEST_F(DestructiveConfirmationSheetTest, LongConfirmLabelsShowWholeAndFitNewWords) {
    // The flags tell how far the sheet has to go for a label: wider than kWidth, then the button
    // on its own row, then the text cut. Each later stage includes the ones before it.
    struct Case {
        const char* name;
        QString label;
        bool widened;
        bool stacked;
        bool elided;
    };
    // The base label fits beside Cancel once the sheet is wider. Ten more characters push the
    // button onto its own row, and three copies of the label are too long even for that row.
    const QString move = QStringLiteral("In den Papierkorb legen (5.246 Objekte, 1,44 GB)");
    const Case cases[] = {
        {"beside Cancel", move, true, false, false},
        {"own row", move + QStringLiteral(" und Reste"), true, true, false},
        {"cut", (move + QLatin1Char(' ')).repeated(3), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetCalls calls;
        DestructiveConfirmationSheet sheet(
            "5.246 Objekte in den Papierkorb legen?", "Alles kommt in den Papierkorb.", c.label,
            "clean.confirmMove", [&calls] { ++calls.confirmed; }, [&calls] { ++calls.cancelled; });
        sheet.show();
        QApplication::processEvents();
        sheet.grab();  // paints the button once
        DestructiveGradientButtonStyle* confirm = sheet.confirmButton();
        // The measured condition is compared with the flag, so a sheet that widens without need
        // fails just as one that stays too narrow.
        EXPECT_EQ(sheet.width() > DestructiveConfirmationSheet::kWidth, c.widened);
        EXPECT_LE(sheet.width(), DestructiveConfirmationSheet::kMaxWidth);
        // Stacked means that the confirm button ends above the top of Cancel, so it takes the
        // upper row.
        EXPECT_EQ(confirm->geometry().bottom() < sheet.cancelButton()->geometry().top(), c.stacked);
        EXPECT_EQ(confirm->isElided(), c.elided) << confirm->shownText().toStdString();
        // The tooltip holds the full label when the text is cut and is empty otherwise, so a label
        // that shows whole is not repeated on hover.
        EXPECT_EQ(confirm->toolTip(), c.elided ? c.label : QString());
        // Inside the sheet's margins, and the whole label (or its cut) fits the capsule.
        EXPECT_GE(confirm->geometry().left(), 24);
        EXPECT_LE(confirm->geometry().right(), sheet.width() - 24);
        // The text must leave 36 of the button's width free, the room kept for the capsule's
        // rounded ends. Measuring shownText() makes the check hold for a cut label too.
        EXPECT_LE(QFontMetrics(confirm->font()).horizontalAdvance(confirm->shownText()),
                  confirm->width() - 36);
        // Cancel may not be squeezed below its natural width to make room for a long confirm
        // label.
        EXPECT_GE(sheet.cancelButton()->width(), sheet.cancelButton()->sizeHint().width());
        // Each row saves its picture under a name of its own, such as sheet-long-label-own-row, so
        // the three cases don't overwrite each other.
        test::renderScreenshot(sheet, std::string("sheet-long-label-") + (c.elided    ? "cut"
                                                                          : c.stacked ? "own-row"
                                                                                      : "beside"));

        // Short words again: the sheet goes back to its width, the button beside Cancel, no tooltip.
        sheet.setTexts("2 Objekte in den Papierkorb legen?", "Alles kommt in den Papierkorb.",
                       "Verschieben (2 Objekte)");
        sheet.grab();
        // The width must come back to exactly kWidth: widening for one label leaves nothing behind
        // when the texts change on an open sheet.
        EXPECT_EQ(sheet.width(), DestructiveConfirmationSheet::kWidth);
        EXPECT_EQ(sheet.windowTitle(), "2 Objekte in den Papierkorb legen?");
        EXPECT_FALSE(confirm->isElided());
        EXPECT_EQ(confirm->toolTip(), QString());
        EXPECT_LT(confirm->geometry().top(), sheet.cancelButton()->geometry().bottom()) << "side by side";
    }
}

// Follows the flag through its whole cycle: raised twice, lowered, raised again, and then the
// presenter destroyed with its sheet still open. The factory counts its calls in made.
TEST_F(DestructiveConfirmationSheetTest, ThePresenterOpensOneSheetWhileTheFlagIsUp) {
    SheetCalls calls;
    int made = 0;
    // The factory returns a bare pointer and the presenter takes charge of it, as the deletions
    // checked below show.
    auto presenter = std::make_unique<ConfirmationPresenter>([&] {
        ++made;
        return new DestructiveConfirmationSheet(
            "Empty the Trash?", "Items are deleted permanently.", "Empty Trash", "trash.confirmEmpty",
            [&calls] { ++calls.confirmed; }, [&calls] { ++calls.cancelled; });
    });
    EXPECT_EQ(presenter->sheet(), nullptr);
    presenter->setShown(true);
    presenter->setShown(true);
    EXPECT_EQ(made, 1) << "one sheet however often the flag is raised";
    // A QPointer turns null when its object is destroyed, which lets the test tell a closed sheet
    // from a deleted one.
    QPointer<DestructiveConfirmationSheet> first = presenter->sheet();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());

    // Going down closes it; it is deleted once the event loop runs, so the button that led here survives.
    presenter->setShown(false);
    EXPECT_EQ(presenter->sheet(), nullptr);
    // Closed but still alive. A button of this sheet may be what lowered the flag, and its click
    // handler has yet to return.
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible());
    // No event loop runs in the test, so the posted deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // A sheet still open goes with its presenter.
    presenter->setShown(true);
    QPointer<DestructiveConfirmationSheet> second = presenter->sheet();
    // Unlike lowering the flag, destroying the presenter deletes the sheet at once, with no event
    // delivery in between.
    presenter.reset();
    EXPECT_TRUE(second.isNull());
    // Neither lowering the flag nor deleting the sheet may run a callback; otherwise closing from
    // the program would look like the user's answer.
    EXPECT_EQ(calls.cancelled + calls.confirmed, 0) << "the presenter decides nothing";
}

using ProgressIndicatorTest = DesignTest;

// What is drawn is clamped while the texts are not: 1.3 fills the whole ring and bar, yet reads
// 130 percent. The two texts also round differently, so 0.456 is spoken as 45 percent, cut down,
// and shown as 46%, rounded.
TEST_F(ProgressIndicatorTest, ClampsWhatItDrawsAndSpeaksTheWholePercent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        // Empty means that the progress is unknown. NaN and infinity are spoken the same way, but
        // they show a dash where the empty value shows no text.
        std::optional<double> fraction;
        // The arc never goes below 0.02, so a ring at zero still has something to see. NaN takes
        // this lower end and infinity the upper one, 1.0.
        double arc;
        // The bar has no such floor: zero, negative values, NaN and an unknown progress all leave
        // it empty.
        double fill;
        const char* spoken;
        const char* shown;
    } cases[] = {
        {std::nullopt, 0.02, 0.0, "in progress", ""}, {-0.2, 0.02, 0.0, "-20 percent", "-20%"},
        {0.0, 0.02, 0.0, "0 percent", "0%"},          {0.456, 0.456, 0.456, "45 percent", "46%"},
        {1.0, 1.0, 1.0, "100 percent", "100%"},       {1.3, 1.0, 1.0, "130 percent", "130%"},
        {1.5, 1.0, 1.0, "150 percent", "150%"},       {nan, 0.02, 0.0, "in progress", "\u2014"},
        {inf, 1.0, 1.0, "in progress", "\u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        NovraSpinner spinner(44, 4, c.fraction);
        NovraProgressBar bar(c.fraction, 6);
        EXPECT_DOUBLE_EQ(spinner.arcFraction(), c.arc);
        EXPECT_DOUBLE_EQ(bar.fillFraction(), c.fill);
        EXPECT_EQ(spinner.accessibleValue(), c.spoken);
        EXPECT_EQ(bar.accessibleValue(), c.spoken);
        EXPECT_EQ(spinner.percentText(), c.shown);
    }
}

// The percentage stays clear of the rings around it (the middle one is an ellipse of 0.76 × 0.68 of the
// ring radius, set off by up to 0.035 of the size), also at "100%", and stays readable.
TEST_F(DesignTest, ThePercentageStaysClearOfTheRings) {
    // Tries two sizes with a two-digit text and with "100%", the widest text of a full ring, since
    // the font has to suit both.
    for (const qreal size : {92.0, 140.0}) {
        for (const double fraction : {0.33, 1.0}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(fraction));
            NovraSpinner spinner(size, 7, fraction);
            // The tight box measures the inked shape of the digits rather than the line height,
            // because ink is what could touch a ring.
            const QRectF box = QFontMetricsF(spinner.percentFont()).tightBoundingRect(spinner.percentText());
            // The ring's line is 7 wide and drawn inside the widget, so its middle runs 3.5 in
            // from the edge. At size 92 the radius is 46 - 3.5 = 42.5.
            const qreal radius = size / 2 - 3.5;
            // The middle ring's offset plus one point of air. At size 92 this is 3.22 + 1 = 4.22,
            // which leaves the text a half width of 0.76 * 42.5 - 4.22 = 28.08.
            const qreal clearance = 0.035 * size + 1;
            EXPECT_LE(box.width() / 2 + clearance, 0.76 * radius);
            EXPECT_LE(box.height() / 2 + clearance, 0.68 * radius);
            // A lower bound on the font, as shrinking the text without limit would also satisfy
            // the two checks above.
            EXPECT_GE(spinner.percentFont().pixelSize(), 14) << "still readable";
        }
    }
}

// A screen reader must meet one progress bar with a name and a value, not the parts it is drawn
// from.
TEST_F(ProgressIndicatorTest, IsOneAccessibleProgressElement) {
    NovraSpinner spinner(44, 4, 0.456);
    // Qt keeps the interface in its own cache, so the test must not delete it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&spinner);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::ProgressBar);
    EXPECT_EQ(element->text(QAccessible::Name), "Progress");
    EXPECT_EQ(element->text(QAccessible::Value), "45 percent");
    EXPECT_EQ(element->childCount(), 0);

    // The bar is built after the switch, so its name and value have to come from the German table.
    // The next test's SetUp brings English back.
    applyLanguageBundle(AppLanguage::de);
    NovraProgressBar bar(std::nullopt, 6);
    QAccessibleInterface* barElement = QAccessible::queryAccessibleInterface(&bar);
    EXPECT_EQ(barElement->text(QAccessible::Name), "Fortschritt");
    EXPECT_EQ(barElement->text(QAccessible::Value), "in Bearbeitung");
}

// Motion needs three things at once: no known fraction, a visible widget and reduce motion off.
// Each check takes one of them away.
TEST_F(ProgressIndicatorTest, IndeterminateFormsMoveOnlyWithoutReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        // Set before the indicators are built, so that they find the setting whenever they read
        // it.
        ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        NovraSpinner spinner(44, 4);
        NovraProgressBar bar(std::nullopt, 6);
        // Not yet shown, so it must stand still even with motion allowed; a hidden spinner should
        // not keep a timer busy.
        EXPECT_FALSE(spinner.isTurning());
        spinner.show();
        bar.show();
        EXPECT_EQ(spinner.isTurning(), !reduce);
        EXPECT_EQ(bar.isSliding(), !reduce);
        // A known fraction ends the endless motion at once, with the widgets still on screen.
        spinner.setProgress(0.5);
        bar.setValue(0.5);
        EXPECT_FALSE(spinner.isTurning());
        EXPECT_FALSE(bar.isSliding());
    }
    // First shown determinate, the spinner stays still when it later loses its progress.
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    // Motion is allowed here, so the stillness at the end comes from how the spinner was first
    // shown, not from the setting.
    NovraSpinner determinate(44, 4, 0.3);
    determinate.show();
    determinate.setProgress(std::nullopt);
    EXPECT_FALSE(determinate.isTurning());
}

// A new fraction of the spinner or the bar fills linearly over 0.16 s, and a press of a gradient button
// eases out over 0.14 s; with reduce motion each shows its end at once.
TEST_F(ProgressIndicatorTest, FractionsAndPressesMoveOverTheirDurationsOnlyWithoutReduceMotion) {
    // Collects the running animations among the widget's descendants. It relies on each animation
    // being a child object of the widget that it moves.
    const auto running = [](const QWidget& widget) {
        std::vector<QVariantAnimation*> moving;
        for (QVariantAnimation* move : widget.findChildren<QVariantAnimation*>())
            if (move->state() == QAbstractAnimation::Running) moving.push_back(move);
        return moving;
    };
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        NovraSpinner spinner(44, 4, 0.2);
        NovraProgressBar bar(0.2, 6);
        GradientButtonStyle button("Scan");
        // No layout sizes the button here, and the press below needs a real area to have a centre
        // in.
        button.resize(button.sizeHint());
        // Shown before the values change, so that the change happens on screen. The list's type is
        // spelled out because the three pointers have different types.
        for (QWidget* widget : std::initializer_list<QWidget*>{&spinner, &bar, &button}) widget->show();
        spinner.setProgress(0.7);
        bar.setValue(0.7);
        // Pressed and held: the release comes after the checks, so the animation found is the one
        // of the press alone.
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        struct Expected {
            const char* name;
            const QWidget& widget;
            int duration;
            QEasingCurve::Type easing;
        };
        for (const Expected& e : {Expected{"spinner", spinner, 160, QEasingCurve::Linear},
                                  Expected{"bar", bar, 160, QEasingCurve::Linear},
                                  Expected{"button", button, 140, QEasingCurve::OutCubic}}) {
            SCOPED_TRACE(e.name);
            const std::vector<QVariantAnimation*> moving = running(e.widget);
            // Exactly one running animation is expected, or none with reduce motion. It is an
            // assertion because moving[0] is read next.
            ASSERT_EQ(moving.size(), reduce ? 0u : 1u);
            if (reduce) continue;
            EXPECT_EQ(moving[0]->duration(), e.duration);
            EXPECT_EQ(moving[0]->easingCurve().type(), e.easing);
        }
        // No events have been handled since the press, so the animated button is still at its
        // starting scale of 1.0, while reduce motion has already put it at 0.97.
        EXPECT_DOUBLE_EQ(button.drawnScale(), reduce ? 0.97 : 1.0);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    }
}

// 24 itself counts as large enough while 20 does not. A spinner with a fraction has no leaf even
// at 44, where the percentage is shown.
TEST_F(ProgressIndicatorTest, ShowsTheLeafFromTwentyFourPointsUp) {
    EXPECT_FALSE(NovraSpinner(20, 3).showsLeaf());
    EXPECT_TRUE(NovraSpinner(24, 3).showsLeaf());
    EXPECT_FALSE(NovraSpinner(44, 4, 0.5).showsLeaf());
}

using MetricTest = DesignTest;

// The digits and the unit come from the system's locale, while the word for zero follows the
// interface. 1234000000 bytes are 1.234 GB in units of a thousand million, written with two
// decimals as "1,23".
TEST_F(MetricTest, ByteHeroMetricSplitsTheCountInTheSystemLocale) {
    // German on purpose, against the English interface that SetUp applies, so that a mix-up of the
    // two sources shows in the decimal comma.
    ScopedEnvironment locale("LC_ALL", "de_DE.UTF-8");
    const struct {
        std::optional<std::int64_t> bytes;
        const char* value;
        const char* unit;
    } cases[] = {
        {std::nullopt, "\u2014", ""},
        // Zero is a word: the interface language's (English here), not the system's.
        {0, "Zero\u00A0KB", ""},
        {1234000000, "1,23", "GB"},
        {999, "999", "Byte"},
    };
    for (const auto& c : cases) {
        ByteHeroMetric metric(c.bytes, "Recoverable", std::nullopt);
        EXPECT_EQ(metric.value(), QString::fromUtf8(c.value));
        EXPECT_EQ(metric.unit(), QString::fromUtf8(c.unit));
        // The metric itself is never shown, so isVisible() would be false in any case.
        // isVisibleTo() asks whether the label would appear along with the metric, and without a
        // detail it must not.
        EXPECT_FALSE(metric.detailLabel()->isVisibleTo(&metric));
    }
}

// The line first scales its text down and cuts it once the scale has reached 0.5. At three
// quarters of the natural width a smaller scale is enough; at a quarter it would need about 0.25,
// so it stops at 0.5 and cuts.
TEST_F(MetricTest, ValueShrinksToItsMinimumBeforeItIsCut) {
    HeroMetric metric("123,456,789", QString("GB"), "Caption", QString("A detail line"));
    FittedTextLine* line = metric.valueLine();
    // The widths are taken from the measured natural width, so the cases hold whatever font the
    // machine has.
    const int natural = line->sizeHint().width();
    const struct {
        int width;
        bool shrunk;
        bool atMinimum;
        bool elided;
    } cases[] = {{natural + 10, false, false, false},
                 {natural * 3 / 4, true, false, false},
                 {natural / 4, true, true, true}};
    for (const auto& c : cases) {
        // The line is resized directly, past the metric's layout, to give it exactly the width of
        // the case.
        line->resize(c.width, line->sizeHint().height());
        EXPECT_EQ(line->currentScale() < 1.0, c.shrunk) << c.width;
        EXPECT_EQ(line->currentScale() == 0.5, c.atMinimum) << c.width;
        EXPECT_EQ(line->isElided(), c.elided) << c.width;
    }
    EXPECT_TRUE(metric.detailLabel()->wordWrap());
}

// A compact metric gives a short window's list the room of about half its figure, and turns back.
TEST_F(MetricTest, ACompactMetricIsAboutHalfAsTallAndTurnsBack) {
    HeroMetric metric("138.2", QString("MB"), "Caption");
    // Measured before the change, as the bounds below are relative to the font in use.
    const int full = metric.valueLine()->sizeHint().height();
    metric.setCompact(true);
    EXPECT_TRUE(metric.isCompact());
    EXPECT_LT(metric.valueLine()->sizeHint().height(), full * 2 / 3);
    EXPECT_EQ(metric.value(), "138.2");
    metric.setCompact(false);
    // Equality rather than a range: switching back must restore the full height, with no rounding
    // left over from the compact form.
    EXPECT_EQ(metric.valueLine()->sizeHint().height(), full);
}

// The capitals are for the eye alone. The accessible name keeps the given spelling, since a screen
// reader may spell out words in capitals.
TEST_F(MetricTest, CardLabelShowsCapitalsButIsReadAsGiven) {
    CardLabel label("Caches", "folder.fill");
    EXPECT_EQ(label.shownText(), "CACHES");
    EXPECT_EQ(label.accessibleName(), "Caches");
    // Searches the direct children alone, so a QLabel nested deeper would not satisfy it.
    EXPECT_NE(label.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
}

// The two states differ in the third argument alone. With it the circle takes the accent colour
// even though the state's own colour is warning; without it the circle is warning.
TEST_F(MetricTest, HeroStateWithGradientSitsOnTheAccentCircle) {
    HeroState gradient("checkmark.seal.fill", PaletteColor::warning, true, "Done", "Message");
    HeroState tinted("checkmark.seal.fill", PaletteColor::warning, false, "Done", "Message");
    EXPECT_EQ(gradient.iconBadge()->circleColor(), Palette::accent(&gradient));
    EXPECT_EQ(tinted.iconBadge()->circleColor(), Palette::warning(&tinted));
    EXPECT_TRUE(tinted.messageLabel()->wordWrap());
    // The text column may be 420 wide and has 32 of padding on either side, so the card stops
    // growing at 484.
    EXPECT_EQ(tinted.card()->maximumWidth(), 420 + 2 * 32);
}

// The last two rows sit on the border: grey 0x80 is still light and 0x7F, one step darker, is
// already dark. Danger has a shade for each side, and a Tint must resolve to the same one as
// Palette.
TEST(PaletteTest, AppearanceFollowsTheWindowLightness) {
    QWidget widget;
    const struct {
        QColor window;
        Appearance appearance;
        QColor danger;
    } cases[] = {
        {QColor(0xF3F5F0), Appearance::light, QColor(0xC62828)},
        {QColor(0x0D100E), Appearance::dark, QColor(0xFF5F5F)},
        {QColor(0x808080), Appearance::light, QColor(0xC62828)},
        {QColor(0x7F7F7F), Appearance::dark, QColor(0xFF5F5F)},
    };
    for (const auto& c : cases) {
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        // The look is read from the widget's own palette, so windows with different palettes can
        // have different appearances at the same time.
        widget.setPalette(palette);
        EXPECT_EQ(Palette::appearanceOf(&widget), c.appearance) << c.window.name().toStdString();
        EXPECT_EQ(Palette::danger(&widget), c.danger);
        EXPECT_EQ(Tint(PaletteColor::danger).resolve(&widget), c.danger);
    }
    // A fixed colour comes back unchanged. The widget is dark at this point from the last row, so
    // no palette shade has been mixed in.
    EXPECT_EQ(Tint(QColor(0xA59A76)).resolve(&widget), QColor(0xA59A76));
    // Without a widget there is no palette to read, and the application's appearance stands in.
    EXPECT_EQ(Palette::appearanceOf(nullptr), Palette::applicationAppearance());
}

// A round trip: the palette built for an appearance must be recognised as that appearance when it
// is read back from a widget.
TEST(PaletteTest, QtPalettesCarryTheirAppearance) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget widget;
        widget.setPalette(Palette::qtPalette(appearance));
        EXPECT_EQ(Palette::appearanceOf(&widget), appearance);
        EXPECT_EQ(widget.palette().color(QPalette::Window), Palette::canvas(appearance));
    }
}

// At 100 the rings are 4.5 and 4.0 wide. The same shares of 16 would be 0.72 and 0.64, so both are
// raised to 1.0.
TEST(BrandMarkTest, RingsAreAtLeastOnePointWide) {
    EXPECT_DOUBLE_EQ(NovraBrandMark(16).outerRingWidth(), 1.0);
    EXPECT_DOUBLE_EQ(NovraBrandMark(16).innerRingWidth(), 1.0);
    EXPECT_DOUBLE_EQ(NovraBrandMark(100).outerRingWidth(), 4.5);
    EXPECT_DOUBLE_EQ(NovraBrandMark(100).innerRingWidth(), 4.0);
}

// The given size is the height, and the width follows from the leaf's shape: 13 for 16. A size of
// 0 gives a null image instead of an empty picture.
TEST(BrandMarkTest, TrayImageIsTheLeafInItsProportions) {
    const QImage image = menuBarLeafImage(16);
    EXPECT_EQ(image.size(), QSize(13, 16));
    EXPECT_GT(qAlpha(image.pixel(6, 8)), 0);  // the leaf's body is drawn
    EXPECT_TRUE(menuBarLeafImage(0).isNull());
    EXPECT_FALSE(trayLeafIcon(Qt::white).isNull());
}

TEST(GradientButtonTest, DisabledButtonsAreHalfOpaqueAndIgnorePresses) {
    // Held through the base class, so that one loop checks the plain and the destructive button by
    // the same rules.
    std::vector<std::unique_ptr<GradientButtonStyle>> buttons;
    buttons.push_back(std::make_unique<GradientButtonStyle>("Scan"));
    buttons.push_back(std::make_unique<DestructiveGradientButtonStyle>("Remove"));
    for (const auto& owner : buttons) {
        GradientButtonStyle* button = owner.get();
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->resize(button->sizeHint());
        button->setEnabled(false);
        // Read straight after setEnabled(), so the faded look may not wait for a repaint or an
        // animation.
        EXPECT_DOUBLE_EQ(button->drawnOpacity(), 0.5);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(clicked.count(), 0);
        button->setEnabled(true);
        EXPECT_DOUBLE_EQ(button->drawnOpacity(), 1.0);
        // The same click at the same place now counts, which shows that the 0 above came from the
        // disabled state and not from a missed target.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(clicked.count(), 1);
        // The capsule's corners are outside it.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(clicked.count(), 1);
    }
}

// Without an animation both the opacity and the scale must be at their end values as soon as the
// press returns, and back at 1.0 as soon as the release does.
TEST(GradientButtonTest, WithReduceMotionAPressShowsAtOnce) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "1");
    GradientButtonStyle button("Scan");
    button.resize(button.sizeHint());
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.9);
    EXPECT_DOUBLE_EQ(button.drawnScale(), 0.97);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(button.drawnScale(), 1.0);
}

// A translucent button looks as a button faded whole by an opacity effect, yet carries no effect, so the
// row around it can be drawn moving.
TEST(TranslucentButtonTest, LooksAsTheButtonFadedWholeWithoutAGraphicsEffect) {
    QWidget ours;
    QWidget faded;
    // Two pages of equal size each hold a button with the same text and icon. One fades itself,
    // the other is faded by Qt's effect and serves as the measure.
    auto* button = new TranslucentButton("Quit", &ours);
    makeBorderedButton(button, {}, QStringLiteral("xmark"));
    auto* reference = borderedButton("Quit", {}, QStringLiteral("xmark"));
    // borderedButton() is called without a parent, so the button is handed to its page here; it
    // has to be on the page to appear in the grab.
    reference->setParent(&faded);
    auto* effect = new QGraphicsOpacityEffect(reference);
    reference->setGraphicsEffect(effect);
    for (QWidget* page : {&ours, &faded}) page->resize(120, 40);
    // The same place and size on both pages, as the pictures are compared pixel by pixel.
    button->setGeometry(10, 5, 100, 30);
    reference->setGeometry(10, 5, 100, 30);
    // A partly faded button and both ends: 1.0 must look like a plain button and 0.0 must leave
    // nothing of it behind.
    for (const qreal opacity : {0.55, 1.0, 0.0}) {
        SCOPED_TRACE(opacity);
        button->setOpacity(opacity);
        effect->setOpacity(opacity);
        // Both pictures are brought to the same format, so that a pixel's four channels mean the
        // same thing in each.
        const QImage drawn = ours.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = faded.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), expected.size());
        // The largest difference in a single channel over the whole picture. An average would hide
        // a small spot that is quite wrong, such as the icon.
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Two steps out of 255 leave room for rounding, because the two ways of fading don't blend
        // in the same order.
        EXPECT_LE(worst, 2);
    }
    EXPECT_EQ(button->graphicsEffect(), nullptr);
}

// A new reading is in place at once while the old one fades out over it along the list spring; the same
// reading, or any reading with reduce motion, draws no move.
TEST(CardValueTest, ANewValueCrossFadesOnlyWithoutReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        QWidget tile;
        tile.resize(160, 60);
        auto* value = new CardValue("41", QStringLiteral("%"), Tint(PaletteColor::accent), &tile);
        value->setGeometry(8, 8, 144, 44);
        tile.show();
        // The same figure and unit again. This must not start a fade, or a tile that is refreshed
        // regularly would flicker without any news.
        value->setValue("41", QStringLiteral("%"));
        EXPECT_FALSE(test::drawsAMove(tile));
        value->setValue("57", QStringLiteral("%"));
        // Checked before any time has passed: the new reading counts from the call on, however
        // long the old one takes to fade.
        EXPECT_EQ(value->value(), "57");
        // An assertion, because the snapshot looked up below exists only while a move is drawn.
        ASSERT_EQ(test::drawsAMove(tile), !reduce);
        if (reduce) continue;
        auto* fade =
            tile.findChild<QWidget*>(QLatin1String(kMotionSnapshotName))->findChild<QVariantAnimation*>();
        ASSERT_NE(fade, nullptr);
        // Compared with a Spring built from the same two numbers, so the expected time follows the
        // spring's own calculation.
        EXPECT_EQ(fade->duration(), Spring(0.22, 1.0).durationMs());
        test::recordFrames(tile, QString::fromStdString(test::screenshotFolder() + "/motion/design"),
                           QStringLiteral("card-value-changes"));
    }
}

// Samples the hover animation at fixed times and compares it with the spring's formula, so the
// result doesn't depend on how fast the machine runs.
TEST(GlassCardTest, HoverGrowsTheCardAlongTheListSpring) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    InteractiveGlassCard card(18, 16);
    card.resize(200, 100);
    card.show();
    // The event is made and sent by hand, which keeps the test independent of where the real
    // pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.isHovering());
    EXPECT_TRUE(card.growsOnHover());
    auto* grow = card.findChild<QVariantAnimation*>();
    ASSERT_NE(grow, nullptr);
    ASSERT_EQ(grow->state(), QAbstractAnimation::Running);
    const Spring spring(0.22, 1.0);
    EXPECT_EQ(grow->duration(), spring.durationMs());
    // Paused so that the clock can't move it between setting a time and reading the progress.
    grow->pause();
    // The last sample is one millisecond short of the end, because an animation that is set to its
    // full duration stops and could not be resumed below.
    for (const int ms : {0, grow->duration() / 4, grow->duration() / 2, grow->duration() - 1}) {
        grow->setCurrentTime(ms);
        // The animation counts in milliseconds and the spring in seconds, hence the division by
        // 1000.
        EXPECT_NEAR(card.hoverProgress(), spring.valueAt(ms / 1000.0), 0.01) << ms;
    }
    // Back to the start before resuming, so that the recorded frames show the whole move.
    grow->setCurrentTime(0);
    grow->resume();
    test::recordFrames(card, QString::fromStdString(test::screenshotFolder() + "/motion/design"),
                       QStringLiteral("glass-card-hover"));
}

// Hovering still has to be visible without motion, so the progress jumps to 1.0 on entering and to
// 0.0 on leaving, while the growing is left out.
TEST(GlassCardTest, WithReduceMotionHoverShowsTheBorderAtOnceWithoutGrowing) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "1");
    InteractiveGlassCard card(18, 16);
    card.resize(200, 100);
    card.show();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.isHovering());
    EXPECT_DOUBLE_EQ(card.hoverProgress(), 1.0);
    EXPECT_FALSE(card.growsOnHover());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_DOUBLE_EQ(card.hoverProgress(), 0.0);
}

// Cards and bars keep a picture of what does not move; drawn again after a change of look, each equals one
// made with that look from the start.
TEST(GlassCardTest, ACardOrBarDrawnAgainAfterAChangeOfLookShowsTheNewLook) {
    // Starts from the application's palette and replaces two roles, enough to make the appearance
    // dark and leave the rest equal.
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, Palette::canvas(Appearance::dark));
    dark.setColor(QPalette::WindowText, Palette::primaryText(Appearance::dark));
    const auto card = [] { return std::make_unique<GlassCard>(18, 16); };
    const auto bar = [] { return std::make_unique<NovraProgressBar>(0.5, 8); };
    // Each row pairs a way to make a widget with a change of its look. The casts in the changes
    // rely on this pairing: rows that cast to GlassCard use the card factory.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<void(QWidget&)> change;
    } cases[] = {
        {"edge tint", card,
         [](QWidget& w) { static_cast<GlassCard&>(w).setEdgeTint(Tint(PaletteColor::danger)); }},
        {"clear material", card,
         [](QWidget& w) { static_cast<GlassCard&>(w).setMaterial(GlassCard::Material::clear); }},
        {"dark card", card, [&](QWidget& w) { w.setPalette(dark); }},
        {"taller card", card, [](QWidget& w) { w.resize(200, 140); }},
        {"dark bar", bar, [&](QWidget& w) { w.setPalette(dark); }},
        {"wider bar", bar, [](QWidget& w) { w.resize(260, 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> drawn = c.make();
        // Cards are 100 tall and bars 8, the same as for the fresh widget below, so that size
        // can't be the cause of a difference.
        drawn->resize(200, qobject_cast<GlassCard*>(drawn.get()) ? 100 : 8);
        // The first grab makes the widget draw, and so keep its picture, before the look changes.
        // Without it there would be nothing outdated to find.
        const QImage before = drawn->grab().toImage();
        c.change(*drawn);
        const QImage after = drawn->grab().toImage();
        const std::unique_ptr<QWidget> fresh = c.make();
        fresh->resize(200, qobject_cast<GlassCard*>(fresh.get()) ? 100 : 8);
        // Here the change comes before the first drawing, so the result can't contain anything
        // from the old look.
        c.change(*fresh);
        // Proves that the change can be seen at all; if it had no effect, the comparison below
        // would pass without testing anything.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, fresh->grab().toImage());
    }
}

TEST(SplashOverlayTest, CoversTheContentThenLetsClicksThroughFromTheStartOfTheFade) {
    QWidget window;
    window.resize(400, 300);
    auto* button = new QPushButton("Below", &window);
    button->setGeometry(150, 130, 100, 40);
    // A delay of zero lets the fade begin as soon as events are handled, so the test doesn't sit
    // through the usual splash time.
    auto* splash = new SplashOverlay(&window, std::chrono::milliseconds(0));
    // The overlay deletes itself after its fade, so the bare pointer must not be used by then. The
    // QPointer shows when that has happened.
    QPointer<SplashOverlay> watched(splash);
    QSignalSpy fading(splash, &SplashOverlay::fadeStarted);
    window.show();
    EXPECT_EQ(splash->geometry(), window.rect());
    // The point (200, 150) is the middle of the button below, which the overlay must hide from
    // clicks for now.
    EXPECT_NE(window.childAt(200, 150), button);

    // Runs the event loop until the fade starts. It is an assertion because the checks after it
    // describe the moment just after that signal.
    ASSERT_TRUE(fading.wait());
    EXPECT_FALSE(splash->isCovering());
    // childAt() passes over widgets that are transparent for mouse events, so it finds the button
    // although the overlay is still there and fading.
    EXPECT_EQ(window.childAt(200, 150), button);
    // The overlay goes away once its fade has run.
    QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 5000);
}

TEST(SplashOverlayTest, TheContentFadesInAlongASoftSpring) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    QWidget window;
    window.resize(400, 300);
    auto* splash = new SplashOverlay(&window);
    window.show();
    auto* appear = splash->findChild<QPropertyAnimation*>();
    ASSERT_NE(appear, nullptr);
    ASSERT_EQ(appear->state(), QAbstractAnimation::Running);
    EXPECT_EQ(appear->propertyName(), "opacity");
    EXPECT_EQ(appear->duration(), Spring(0.75, 0.68).durationMs());
    // Frozen, so that the opacity is read at chosen times and not wherever the clock has got to.
    appear->pause();
    appear->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(splash->contentOpacity(), 0.0);
    appear->setCurrentTime(appear->duration() / 3);
    // The duration is in milliseconds, so dividing by 3000.0 gives a third of it in seconds. This
    // spring can swing past its end, and as an opacity can't exceed 1 the expected value is
    // capped.
    EXPECT_NEAR(splash->contentOpacity(),
                std::min(1.0, Spring(0.75, 0.68).valueAt(appear->duration() / 3000.0)), 0.01);
    appear->setCurrentTime(0);
    appear->resume();
    test::recordFrames(window, QString::fromStdString(test::screenshotFolder() + "/motion/design"),
                       QStringLiteral("splash-appears"));
}

TEST(SplashOverlayTest, WithReduceMotionTheContentIsOpaqueAtOnceAndTheFadeStillRuns) {
    ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "1");
    QWidget window;
    auto* splash = new SplashOverlay(&window);
    // Checked before the window is shown: the first frame must already have the content at full
    // opacity.
    EXPECT_DOUBLE_EQ(splash->contentOpacity(), 1.0);
    EXPECT_FALSE(splash->spinner()->isTurning());
    window.show();
    EXPECT_FALSE(splash->spinner()->isTurning());
    QSignalSpy fading(splash, &SplashOverlay::fadeStarted);
    // dismiss() starts the fade within the call, so the signal is counted without running an event
    // loop, and clicks pass through from that moment.
    splash->dismiss();
    EXPECT_EQ(fading.count(), 1);
    EXPECT_TRUE(splash->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(AnnouncerTest, EachAnnouncementChangesTheStatusLabelAndRaisesAnAlert) {
    // Keeps the kind and the object of each event in order of arrival, since the order is part of
    // what is checked.
    std::vector<std::pair<QAccessible::Event, QObject*>> events;
    QWidget window;
    // The function passed in receives the events, so the test can read them without any assistive
    // technology running.
    AccessibleAnnouncer announcer(
        &window, [&events](QAccessibleEvent* event) { events.emplace_back(event->type(), event->object()); });
    announcer.announce("Cleanup complete");
    // The same words a second time. A label whose text doesn't change would give no sign of its
    // own, yet the message has to be heard again.
    announcer.announce("Cleanup complete");

    EXPECT_EQ(announcer.statusLabel()->text(), "Cleanup complete");
    EXPECT_EQ(window.findChild<QLabel*>("announcer"), announcer.statusLabel());
    const std::pair<QAccessible::Event, QObject*> alert{QAccessible::Alert, announcer.statusLabel()};
    const std::pair<QAccessible::Event, QObject*> nameChanged{QAccessible::NameChanged,
                                                              announcer.statusLabel()};
    // Two events for each announcement, the name change first and then the alert, so the label
    // already carries the new text when the alert points to it.
    EXPECT_EQ(events, (std::vector{nameChanged, alert, nameChanged, alert}));

    RecordingAnnouncer recording;
    // Called through the base class, the way code that knows just an Announcer would use it.
    Announcer& any = recording;
    any.announce("Scan complete");
    EXPECT_EQ(recording.announcements, QStringList{"Scan complete"});
}

TEST(SymbolIconTest, EveryMappedSymbolIsInTheInstalledTheme) {
    // The theme has to be in place before the lookups, which ask about the current icon theme.
    ensureIconTheme();
    for (const SymbolIconName& entry : symbolIconTable()) {
        if (*entry.themeName == '\0') continue;  // drawn by the application itself
        // Needs the icon theme to be installed on the machine that runs the test. A failure prints
        // the symbol along with the theme name that was not found.
        EXPECT_TRUE(QIcon::hasThemeIcon(entry.themeName)) << entry.symbol << " → " << entry.themeName;
        EXPECT_TRUE(themeHasSymbol(entry.symbol)) << entry.symbol;
    }
}

// Covers names that are in no table as well as symbols the application draws itself. None may
// count as a theme icon, and each must still give a visible picture rather than an empty one.
TEST(SymbolIconTest, UnknownSymbolsAndTheLeafAreDrawn) {
    for (const char* symbol :
         {"no.such.symbol", "exclamationmark.unknown", "leaf.fill", "sparkles", "brain"}) {
        EXPECT_FALSE(themeHasSymbol(symbol)) << symbol;
        const QImage image = symbolPixmap(symbol, 24, Qt::red).toImage();
        // Counts the pixels that aren't fully transparent. More than 10 rules out a blank picture
        // without tying the test to a shape.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        EXPECT_GT(inked, 10) << symbol;
    }
    // The lookup itself, without drawing: a mapped symbol gives its theme name and an unknown one
    // an empty string, not a substitute.
    EXPECT_EQ(freedesktopIconName("trash"), "user-trash-symbolic");
    EXPECT_TRUE(freedesktopIconName("no.such.symbol").isEmpty());
}

TEST(SymbolIconTest, PixmapsTakeTheirTint) {
    const QImage image = symbolPixmap("trash", 32, QColor(0x2E7D32)).toImage();
    // One fully opaque pixel of the exact colour is enough. Pixels at the edges are partly
    // transparent, so their colour may be off by rounding and they are left out; both loops end at
    // the first match.
    bool tinted = false;
    for (int y = 0; y < image.height() && !tinted; ++y) {
        for (int x = 0; x < image.width() && !tinted; ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            tinted = pixel.alpha() == 255 && pixel.rgb() == QColor(0x2E7D32).rgb();
        }
    }
    EXPECT_TRUE(tinted);
}

}  // namespace
}  // namespace novra
