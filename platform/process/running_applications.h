#pragma once
// The processes of one user as the desktop launched them, read from /proc: for each, its executable, the
// systemd unit the desktop started it in ("app-gnome-org.example.Editor-4242.scope") and the Flatpak
// sandbox it runs in. Which application a process belongs to is decided with the index of the desktop's
// applications (app/core/apps); this layer only reads and parses.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace novra {

// One process of the user.
struct UserProcess {
    pid_t pid = 0;
    pid_t parent = 0;
    // Clock ticks after boot at which the process started ("<pid>/stat" field 22): the lowest is the
    // oldest process of an instance.
    std::uint64_t startTicks = 0;
    // "<pid>/exe" with " (deleted)" after a replaced executable dropped.
    std::string executable;
    // The deepest "app-…" unit of "<pid>/cgroup" ("app-gnome-org.example.Editor-4242.scope"); empty when
    // the process runs in none.
    std::string unit;
    // From "<pid>/root/.flatpak-info": the sandboxed application's id and the sandbox instance; empty
    // outside a sandbox.
    std::string flatpakApplication;
    std::string flatpakInstance;

    friend bool operator==(const UserProcess&, const UserProcess&) = default;
};

// The running processes of user `uid` (real user id, "<procRoot>/<pid>/status") below `procRoot`, in pid
// order. Zombies, kernel threads (no executable) and processes that end or cannot be read while listing
// are skipped; an unreadable `procRoot` gives none.
std::vector<UserProcess> userProcesses(const std::string& procRoot, uid_t uid);

// The same listing for a loop that asks again and again. The executable of every process is read at each
// listing; the rest of a process only when it is new: another process folder under its pid (a pid
// reused) or another executable (the process replaced its program). One listing at a time.
class UserProcessReader {
public:
    explicit UserProcessReader(std::string procRoot) : procRoot_(std::move(procRoot)) {}
    const std::string& procRoot() const { return procRoot_; }
    std::vector<UserProcess> read(uid_t uid);

private:
    struct Known {
        ino_t folder = 0;  // of <procRoot>/<pid>, as listed
        uid_t uid = 0;
        UserProcess process;
    };

    std::string procRoot_;
    std::unordered_map<pid_t, Known> known_;
    std::unordered_map<pid_t, Known> nextKnown_;  // reused between listings
};

// The deepest "app-….scope" or "app-….service" unit of a cgroup text ("0::/user.slice/…/app.slice/
// app-gnome-org.example.Editor-4242.scope"); empty when the text names none.
std::string applicationUnitOfCgroup(std::string_view cgroupText);

// The application ids a desktop's unit name can stand for, most likely first. The convention is
// "app-[<launcher>-]<id>[@<instance>|-<random>].scope|.service" with the id escaped as systemd escapes
// ("\x2d" for "-"); a Flatpak is "app-flatpak-<id>-<n>.scope". Without an escaped dash the launcher
// cannot be told from the id, so both readings are given. None for a name of another form.
std::vector<std::string> applicationIdsOfUnit(std::string_view unit);

// What a sandbox's "/.flatpak-info" says: the application id ("[Application] name=") and the instance
// ("[Instance] instance-id="). None without an application id, or when it is not a plain id.
struct FlatpakSandbox {
    std::string application;
    std::string instance;
    friend bool operator==(const FlatpakSandbox&, const FlatpakSandbox&) = default;
};
std::optional<FlatpakSandbox> parseFlatpakInfo(std::string_view text);

// `executable` without " (deleted)" at its end.
std::string_view withoutDeletedMark(std::string_view executable);

}  // namespace novra
