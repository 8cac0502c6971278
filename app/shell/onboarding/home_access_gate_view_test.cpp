// The home-access gate inside the sandbox: its wording for a first and a lost grant, the wrong-folder
// warning, and the grant through the scripted panel; each wording is also written as a screenshot.

#include "app/shell/onboarding/home_access_gate_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <filesystem>

#include "app/shell/onboarding/onboarding_test_machine.h"
#include "app/ui/design/spring.h"
#include "tests/support/motion_probe.h"

namespace novra {
namespace {

using State = FolderGrantState;
using test::OnboardingMachine;

// The texts' keys, and what the English table shows for them.
constexpr const char* kFirstGrantKey =
    "macOS keeps apps out of your files until you allow it. Pick your Home folder once and Novra can scan "
    "everything inside it, from now on.";
constexpr const char* kFirstGrant =
    "The system keeps apps out of your files until you allow it. Pick your Home folder once and Novra can "
    "scan everything inside it, from now on.";
constexpr const char* kLostGrantKey =
    "The access you granted before no longer works — this usually happens after the folder is moved or the "
    "permission is revoked by macOS. Granting it again takes one click.";
constexpr const char* kLostGrant =
    "The access you granted before no longer works — this usually happens after the folder is moved or the "
    "permission is revoked by the system. Granting it again takes one click.";

struct GateReading {
    QString message;
    bool warning;
};

GateReading read(HomeAccessGateView& gate) {
    QApplication::processEvents();
    QWidget* warning = gate.findChild<QWidget*>("access.wrongFolder");
    return {gate.findChild<QLabel*>("homeAccessGate.message")->text(),
            warning && warning->isVisibleTo(&gate)};
}

void pressContinue(HomeAccessGateView& gate) {
    QPushButton* button = gate.findChild<QPushButton*>("homeAccessGate.continue");
    ASSERT_NE(button, nullptr);
    button->click();
}

TEST(HomeAccessGateViewTest, ShowsTheWordingOfEachStateAndTheWrongFolderWarning) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    test::ScreenScope screen;
    OnboardingMachine machine;
    ASSERT_EQ(machine.homeAccess->state(), State::needsGrant);
    HomeAccessGateView gate(*machine.homeAccess);
    screen.show(&gate);

    GateReading shown = read(gate);
    EXPECT_EQ(shown.message, kFirstGrant);
    EXPECT_FALSE(shown.warning);
    EXPECT_EQ(gate.findChild<QLabel*>("homeAccessGate.title")->text(), "Novra needs to see your Home folder");
    EXPECT_TRUE(test::saveScreenshot(&gate, "gate-first-grant"));

    // "Documents" is not the home folder: the gate stays with its wording and adds the warning.
    machine.picker.add(machine.home + "/Documents");
    pressContinue(gate);
    ASSERT_EQ(machine.picker.requests().size(), 1u);
    EXPECT_EQ(machine.picker.requests()[0].startFolder, machine.home) << "the panel opens at the home folder";
    shown = read(gate);
    EXPECT_EQ(machine.homeAccess->state(), State::needsGrant);
    EXPECT_EQ(shown.message, kFirstGrant);
    EXPECT_TRUE(shown.warning);
    EXPECT_TRUE(test::saveScreenshot(&gate, "gate-first-grant-wrong-folder"));

    // The home folder grants access; a cancelled panel before it changes nothing but clears the warning.
    pressContinue(gate);
    EXPECT_FALSE(read(gate).warning);
    machine.picker.add(machine.home);
    pressContinue(gate);
    EXPECT_EQ(machine.homeAccess->state(), State::granted);

    // The granted folder goes away while the application runs: when the window becomes active again
    // the grant expires and the gate tells of a lost grant.
    std::filesystem::rename(machine.home, machine.home + ".moved");
    machine.homeAccess->revalidate();
    ASSERT_EQ(machine.homeAccess->state(), State::expired);
    shown = read(gate);
    EXPECT_EQ(shown.message, kLostGrant);
    EXPECT_FALSE(shown.warning);
    EXPECT_TRUE(test::saveScreenshot(&gate, "gate-lost-grant"));

    machine.picker.add(machine.home + ".moved");
    pressContinue(gate);
    shown = read(gate);
    EXPECT_EQ(shown.message, kLostGrant);
    EXPECT_TRUE(shown.warning);
    EXPECT_TRUE(test::saveScreenshot(&gate, "gate-lost-grant-wrong-folder"));
}

// A change of the grant's state shows its wording at once and cross-fades the column along the list
// spring; with reduce motion nothing moves.
TEST(HomeAccessGateViewTest, ANewStateCrossFadesOnlyWithoutReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
        test::ScreenScope screen;  // which turns motion off
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        OnboardingMachine machine;
        machine.picker.add(machine.home);
        ASSERT_TRUE(machine.homeAccess->requestGrant());
        HomeAccessGateView gate(*machine.homeAccess);
        screen.show(&gate);
        EXPECT_FALSE(test::drawsAMove(gate));

        std::filesystem::rename(machine.home, machine.home + ".moved");
        machine.homeAccess->revalidate();
        ASSERT_EQ(machine.homeAccess->state(), State::expired);
        EXPECT_EQ(gate.findChild<QLabel*>("homeAccessGate.message")->text(), kLostGrant);
        EXPECT_EQ(test::drawsAMove(gate), !reduce);
        if (reduce) continue;
        auto* before = gate.findChild<QWidget*>(QLatin1String(kMotionSnapshotName));
        ASSERT_NE(before, nullptr);
        auto* fade = before->findChild<QVariantAnimation*>();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), Spring::listChange().durationMs());
        test::recordFrames(gate, QString::fromStdString(test::screenshotFolder() + "/motion/gate"),
                           QStringLiteral("state-changes"));
    }
}

TEST(HomeAccessGateViewTest, AStoredGrantThatNoLongerResolvesShowsTheLostGrantWordingAtLaunch) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    test::ScreenScope screen(AppLanguage::ar, Appearance::dark);
    OnboardingMachine machine;
    machine.picker.add(machine.home);
    ASSERT_TRUE(machine.homeAccess->requestGrant());
    std::filesystem::rename(machine.home, machine.home + ".gone");

    machine.build();  // the next launch
    ASSERT_EQ(machine.homeAccess->state(), State::expired);
    {
        HomeAccessGateView gate(*machine.homeAccess);
        screen.show(&gate);
        EXPECT_EQ(read(gate).message, QString::fromStdString(localized(kLostGrantKey)));
        EXPECT_NE(read(gate).message, kLostGrant) << "the Arabic table translates it";
        EXPECT_TRUE(test::saveScreenshot(&gate, "gate-ar-dark-lost-grant"));
    }

    // The launch after that has nothing stored and asks for a first grant.
    machine.build();
    ASSERT_EQ(machine.homeAccess->state(), State::needsGrant);
    HomeAccessGateView gate(*machine.homeAccess);
    screen.show(&gate);
    EXPECT_EQ(read(gate).message, QString::fromStdString(localized(kFirstGrantKey)));
    EXPECT_TRUE(test::saveScreenshot(&gate, "gate-ar-dark-first-grant"));
}

}  // namespace
}  // namespace novra
