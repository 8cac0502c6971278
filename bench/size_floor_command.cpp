/*
 * Adds up allocated file sizes with several threads that share one stack of folder paths. Each
 * thread takes a path, reads that folder without holding the lock, then locks again to add its sum
 * and push the subfolders it found. The walk ends when the stack is empty and no thread is busy,
 * since only a busy thread can push more paths. Files with several links wait in a map per thread
 * and are merged by inode at the end.
 */
#include "bench/size_floor_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace novra {

namespace {

constexpr std::size_t kFloorBufferSize = 64 * 1024;
constexpr int kFloorStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned kFloorFileFields = STATX_BLOCKS | STATX_NLINK | STATX_INO;

// While the threads run, `lock` guards every field but `device`, which is set before they start.
// `busy` counts folders taken from `pending` whose subfolders are not pushed yet.
struct FloorWalk {
    dev_t device = 0;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::string> pending;
    int busy = 0;
    std::int64_t total = 0;
    std::unordered_map<std::uint64_t, std::int64_t> linked;
};

void floorWalk(FloorWalk& walk) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(kFloorBufferSize);
    std::unordered_map<std::uint64_t, std::int64_t> linked;
    std::vector<std::string> found;
    std::int64_t sum = 0;
    std::unique_lock guard(walk.lock);
    for (;;) {
        walk.wake.wait(guard, [&] { return !walk.pending.empty() || walk.busy == 0; });
        if (walk.pending.empty()) break;
        const std::string folder = std::move(walk.pending.back());
        walk.pending.pop_back();
        // Raised under the same lock as the pop, so no waiting thread can see an empty stack and
        // zero busy while this folder may still yield subfolders.
        ++walk.busy;
        guard.unlock();

        sum = 0;
        found.clear();
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            for (;;) {
                const long filled = ::syscall(SYS_getdents64, fd, buffer.get(), kFloorBufferSize);
                if (filled <= 0) break;
                for (long offset = 0; offset < filled;) {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + offset);
                    offset += entry->d_reclen;
                    const char* name = entry->d_name;
                    // Queuing "." would make the walk read the same folder again without end.
                    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                    struct statx info;
                    if (entry->d_type == DT_REG) {
                        if (::statx(fd, name, kFloorStatFlags, kFloorFileFields, &info) != 0) continue;
                        // statx counts blocks of 512 bytes: 8 blocks are 4096 bytes.
                        const auto allocated = static_cast<std::int64_t>(info.stx_blocks) * 512;
                        if (info.stx_nlink < 2) {
                            sum += allocated;
                        } else {
                            // A second link met by this thread overwrites the same entry instead
                            // of adding to the sum. The inode alone is enough as a key because the
                            // walk stays on one device.
                            linked[info.stx_ino] = allocated;
                        }
                    } else if (entry->d_type == DT_DIR) {
                        if (::statx(fd, name, kFloorStatFlags, STATX_TYPE, &info) != 0 ||
                            makedev(info.stx_dev_major, info.stx_dev_minor) != walk.device)
                            continue;
                        found.push_back(folder + '/' + name);
                    }
                }
            }
            ::close(fd);
        }

        guard.lock();
        walk.total += sum;
        for (auto& child : found) walk.pending.push_back(std::move(child));
        --walk.busy;
        // Sleepers need waking only for new folders or for the end; without the second case they
        // would wait forever.
        if (!found.empty() || walk.busy == 0) walk.wake.notify_all();
    }
    // The wait returned with the lock held, so this merge is guarded; try_emplace keeps one size
    // for a file that two threads met.
    for (const auto& [inode, size] : linked) walk.linked.try_emplace(inode, size);
}

}  // namespace

int runSizeFloorCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() > 2) {
        std::fprintf(stderr, "usage: novra-bench size-floor DIR [THREADS]\n");
        return 2;
    }
    const int threads = arguments.size() == 2 ? std::atoi(arguments[1].c_str()) : 8;
    if (threads < 1 || threads > 64) {
        std::fprintf(stderr, "novra-bench size-floor: THREADS must be 1 to 64\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    struct stat info;
    if (::stat(arguments[0].c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::printf("{\"bytes\": null}\n");
        return 1;
    }
    FloorWalk walk;
    walk.device = info.st_dev;
    walk.pending.push_back(arguments[0]);
    {
        // The calling thread walks too, so 8 threads means 7 helpers. The end of this block joins
        // them before `walk` is read without the lock.
        std::vector<std::jthread> helpers;
        for (int i = 1; i < threads; ++i) helpers.emplace_back([&walk] { floorWalk(walk); });
        floorWalk(walk);
    }
    std::int64_t bytes = walk.total;
    for (const auto& [inode, size] : walk.linked) bytes += size;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("{\"bytes\": %lld, \"seconds\": %.6f, \"threads\": %d}\n", static_cast<long long>(bytes),
                seconds.count(), threads);
    return 0;
}

}  // namespace novra
