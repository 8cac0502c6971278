// A stand-in for a system tool in the tests: appends one JSON line about how it was started to RECORD,
// then acts as MODE says:
//   RECORD exit N         exits with status N
//   RECORD sleep          sleeps a minute (ends on SIGTERM)
//   RECORD ignore-term    ignores SIGTERM and sleeps a minute
//   RECORD exclusive LOCK holds an exclusive lock on the file LOCK for a third of a second and exits 0;
//                         its record says whether it got the lock at once ("alone")

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

extern char** environ;

namespace {

bool isDevNull(int fd) {
    struct stat info {
    }, null{};
    return ::fstat(fd, &info) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == null.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    const std::string mode = argv[2];
    // Before the record is written: once it exists, the test may already be stopping the tool.
    if (mode == "ignore-term") ::signal(SIGTERM, SIG_IGN);
    nlohmann::json record;
    if (mode == "exclusive" && argc == 4) {
        // Left open until the tool ends: the lock lasts as long as the run.
        const int lock = ::open(argv[3], O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        record["alone"] = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    }
    record["pid"] = ::getpid();
    record["argv"] = nlohmann::json::array();
    for (int index = 0; index < argc; ++index) record["argv"].push_back(argv[index]);
    record["env"] = nlohmann::json::array();
    for (char** variable = environ; *variable != nullptr; ++variable) record["env"].push_back(*variable);
    record["stdioOnDevNull"] = isDevNull(0) && isDevNull(1) && isDevNull(2);
    int open = 0;
    for (int fd = 3; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) ++open;
    }
    record["inheritedDescriptors"] = open;
    char cwd[4096] = {};
    record["cwd"] = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    {
        std::ofstream out(argv[1], std::ios::app);
        out << record.dump() << "\n";
    }

    if (mode == "exit" && argc == 4) return std::atoi(argv[3]);
    if (mode == "exclusive") {
        ::usleep(330'000);
        return 0;
    }
    if (mode == "sleep" || mode == "ignore-term") {
        for (int second = 0; second < 60; ++second) ::sleep(1);
        return 0;
    }
    return 100;
}
