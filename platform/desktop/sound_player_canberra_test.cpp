/*
 * Checks the event names against the installed freedesktop sound theme, the player's silence when
 * it has no output or driver, and the detection of a sound device or server. Detection is tested
 * by steering the two environment variables and building a runtime folder step by step. The
 * machine's own /dev/snd cannot be hidden, so its answer is measured first and used as the
 * baseline.
 */
#include "platform/desktop/sound_player_canberra.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(CanberraSoundPlayerTest, EverySoundIsADistinctEventOfTheFreedesktopTheme) {
    std::set<std::string> events;
    for (SystemSound sound : kAllSystemSounds) {
        SCOPED_TRACE(std::string(rawValue(sound)));
        std::string event = canberraEventID(sound);
        events.insert(event);
        EXPECT_TRUE(std::filesystem::exists("/usr/share/sounds/freedesktop/stereo/" + event + ".oga"));
    }
    // The set drops duplicates, so equal sizes mean that no two sounds share an event.
    EXPECT_EQ(events.size(), kAllSystemSounds.size());
}

TEST(CanberraSoundPlayerTest, WithoutSoundOutputOrADriverStaysSilent) {
    CanberraSoundPlayer noOutput(/*soundOutputPresent=*/false);
    EXPECT_FALSE(noOutput.isAvailable());
    for (SystemSound sound : kAllSystemSounds) noOutput.play(sound);

    // A driver that does not exist makes opening the context fail even on a machine with working
    // sound.
    test::ScopedEnvironment driver("CANBERRA_DRIVER", "no-such-driver");
    CanberraSoundPlayer noDriver(/*soundOutputPresent=*/true);
    EXPECT_FALSE(noDriver.isAvailable());
    noDriver.play(SystemSound::succeeded);
}

TEST(CanberraSoundPlayerTest, SoundOutputIsASoundDeviceOrAServerSocket) {
    test::TempDir runtime;
    test::ScopedEnvironment server("PULSE_SERVER", std::nullopt);
    test::ScopedEnvironment folder("XDG_RUNTIME_DIR", runtime.path());
    const bool device = hasSoundOutput();  // only /dev/snd can answer now

    ASSERT_EQ(::mkdir((runtime / "pulse").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((runtime / "pulse/native").c_str(), 0600), 0);  // not a socket
    // Something exists at the right path but is not a socket, so the answer must not move from the
    // baseline.
    EXPECT_EQ(hasSoundOutput(), device);
    // bind fails when the path already exists, so the fifo has to go first.
    ASSERT_EQ(::unlink((runtime / "pulse/native").c_str()), 0);

    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = runtime / "pulse/native";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket alone is enough, so this holds with or without a device.
    EXPECT_TRUE(hasSoundOutput());
    ::close(fd);

    // These override the guards above until the end of the test and are undone before them, in
    // reverse order. With no runtime folder, PULSE_SERVER alone must suffice where there is no
    // device.
    test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    test::ScopedEnvironment remote("PULSE_SERVER", "tcp:sound.example:4713");
    EXPECT_TRUE(hasSoundOutput());
}

// Whatever this machine has (a sound server, a device or neither), playing returns at once.
TEST(CanberraSoundPlayerTest, PlaysEverySoundOnThisMachine) {
    CanberraSoundPlayer player;
    for (SystemSound sound : kAllSystemSounds) player.play(sound);
}

}  // namespace
}  // namespace novra
