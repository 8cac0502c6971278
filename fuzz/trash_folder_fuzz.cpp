// A Trash folder as another program or a damaged disk may leave it: the bytes describe a tree that is
// laid out on disk, then read as the maintenance screens read it.
//
// Layout: the first byte picks the shape (0: Trash/files is a folder; 1: files/ is a link to a folder;
// 2: files/ is a regular file; 3: the Trash itself is a link to a folder). Then records, each a kind
// byte (0 file, 1 folder that the next records go into, 2 symbolic link, 3 back up one level), and for
// the first three a name (a length byte and the bytes) and a payload (a length byte and the bytes):
// a file's content or a link's target ("/" when empty). Names lose "/" and NUL; "." and ".." are
// skipped; targets lose NUL.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/finders/trash/trash_scanner.h"
#include "fuzz/fuzz_support.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return position_ >= size_; }
    std::uint8_t byte() { return atEnd() ? 0 : data_[position_++]; }
    std::string text() {
        const std::size_t length = std::min<std::size_t>(byte(), size_ - std::min(position_, size_));
        std::string result(reinterpret_cast<const char*>(data_) + position_, length);
        position_ += length;
        return result;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

std::string entryName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

// Lays the records out below the open folder `top`; never follows a link it made, so nothing is written
// outside the scratch folder.
void layOut(Reader& input, int top) {
    constexpr std::size_t kMaxDepth = 24;
    constexpr int kMaxRecords = 96;
    std::vector<int> folders{top};
    for (int record = 0; record < kMaxRecords && !input.atEnd(); ++record) {
        const int kind = input.byte() % 4;
        if (kind == 3) {
            if (folders.size() > 1) {
                ::close(folders.back());
                folders.pop_back();
            }
            continue;
        }
        const std::string name = entryName(input.text());
        const std::string payload = input.text();
        if (name.empty() || name == "." || name == "..") continue;
        const int parent = folders.back();
        if (kind == 0) {
            const int fd =
                ::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                (void)!::write(fd, payload.data(), payload.size());
                ::close(fd);
            }
        } else if (kind == 1) {
            if (::mkdirat(parent, name.c_str(), 0700) != 0 || folders.size() > kMaxDepth) continue;
            const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) folders.push_back(fd);
        } else {
            // Any target, "/" included: the reading must never follow a link out of the Trash.
            std::string target = payload.empty() ? std::string("/") : payload;
            std::replace(target.begin(), target.end(), '\0', '_');
            (void)::symlinkat(target.c_str(), parent, name.c_str());
        }
    }
    for (std::size_t i = 1; i < folders.size(); ++i) ::close(folders[i]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string home = novra::fuzz::scratchFolder() + "/home";
    novra::fuzz::resetFolder(home);
    const novra::TrashFolder trash{.path = home + "/.local/share/Trash", .topDirectory = {}};
    const std::string elsewhere = home + "/elsewhere";
    std::filesystem::create_directories(elsewhere);

    Reader input(data, size);
    std::string items = trash.filesPath();
    switch (input.byte() % 4) {
        case 0:
            std::filesystem::create_directories(items);
            break;
        case 1:
            std::filesystem::create_directories(trash.path);
            std::filesystem::create_symlink(elsewhere, items);
            items = elsewhere;
            break;
        case 2:
            std::filesystem::create_directories(trash.path);
            novra::fuzz::writeFile(items, "not a folder");
            items.clear();
            break;
        case 3:
            std::filesystem::create_directories(elsewhere + "/files");
            std::filesystem::create_directories(home + "/.local/share");
            std::filesystem::create_symlink(elsewhere, trash.path);
            items = elsewhere + "/files";
            break;
    }
    if (!items.empty()) {
        const int top = ::open(items.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (top >= 0) {
            layOut(input, top);
            ::close(top);
        }
    }

    // A clock that never moves: the reading must not depend on how fast this machine is.
    const auto start = std::chrono::steady_clock::now();
    const novra::TrashScanner::Reading reading =
        novra::TrashScanner::trashCandidates(home, trash, [start] { return start; });
    (void)novra::TrashScanner::summary(reading);
    (void)novra::TrashScanner::itemPaths(trash);
    return 0;
}
