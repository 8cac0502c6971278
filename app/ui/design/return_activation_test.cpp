// Return and Enter on a focused button of the design system click it, as Space does; a disabled
// button, a modified key or a dialog's push button without auto-default are left alone.

#include "app/ui/design/return_activation.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/text_buttons.h"

namespace novra {
namespace {

// One kind of button under test: `make` builds a fresh one for each case, and `name` becomes part
// of the test's name.
struct ButtonCase {
    const char* name;
    std::function<QAbstractButton*()> make;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const ButtonCase& button, std::ostream* out) { *out << button.name; }

// Holds factories, not buttons: the array is initialised before main(), when there is no
// QApplication yet and a widget cannot be built.
const ButtonCase kButtons[] = {
    {"gradient", [] { return new GradientButtonStyle("Clean Up"); }},
    {"destructive gradient", [] { return new DestructiveGradientButtonStyle("Empty Trash"); }},
    {"bordered", [] { return borderedButton("Review all paths"); }},
    {"accent link", [] { return new AccentLinkButton("Back", "chevron.left"); }},
    {"plain",
     [] {
         auto* button = new QPushButton("Skip");
         makePlainButton(button, "2px 4px");
         return button;
     }},
    {"bulk selection", [] { return new BulkSelectionButton(BulkSelectionButton::Scope::all); }},
};

class ReturnActivationTest : public ::testing::TestWithParam<ButtonCase> {
protected:
    void SetUp() override {
        // A plain QWidget window, so the filter's exception for push buttons in a dialog does not
        // apply. The layout hands the button to the window, which deletes it.
        auto* layout = new QVBoxLayout(&window);
        button = GetParam().make();
        layout->addWidget(button);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        button->setFocus();
        // A fatal failure in SetUp() skips the test body, so no case counts clicks on a button
        // without focus.
        ASSERT_TRUE(button->hasFocus());
    }

    QWidget window;
    QAbstractButton* button = nullptr;
};

TEST_P(ReturnActivationTest, ReturnAndEnterClickTheFocusedButtonOnce) {
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    // Sent with the modifier a real keypad Enter has, which the filter must ignore. The spy keeps
    // adding up, hence 1, 2, 3.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 2);
    // Space keeps working as before.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
}

TEST_P(ReturnActivationTest, ADisabledButtonOrAModifiedKeyDoesNothing) {
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(button, Qt::Key_Return, Qt::AltModifier);
    // Disabled only after the modified keys, so those are refused for their modifiers alone and
    // the last press for the disabled state.
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(DesignButtons, ReturnActivationTest, ::testing::ValuesIn(kButtons),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores: "bulk
                             // selection" becomes "bulk_selection".
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == ' ') c = '_';
                             }
                             return name;
                         });

// In a plain dialog a push button taken out of auto-default keeps the dialog's rules (Return is the
// dialog's), while a bulk-selection button still answers Return.
TEST(ReturnActivationInDialogTest, ADialogsPushButtonsKeepTheDialogsRules) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* confirm = new DestructiveGradientButtonStyle("Empty Trash");
    // With auto-default on, QPushButton itself would click on Return while focused, and a count of
    // 0 could not show that the filter stood aside.
    confirm->setAutoDefault(false);
    auto* bulk = new BulkSelectionButton(BulkSelectionButton::Scope::all);
    layout->addWidget(confirm);
    layout->addWidget(bulk);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy confirmClicks(confirm, &QAbstractButton::clicked);
    QSignalSpy bulkClicks(bulk, &QAbstractButton::clicked);

    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Return);
    EXPECT_EQ(confirmClicks.count(), 0);
    bulk->setFocus();
    QTest::keyClick(bulk, Qt::Key_Return);
    EXPECT_EQ(bulkClicks.count(), 1);
    // Counted again to show that the Return sent to the other button did not press this one too.
    EXPECT_EQ(confirmClicks.count(), 0);
}

}  // namespace
}  // namespace novra
