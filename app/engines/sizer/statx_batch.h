#pragma once
// The status of many entries of one folder for the price of one system call: the names are handed to the
// kernel together through an io_uring of the calling thread, whose single kernel worker asks for them one
// after another while the thread waits, so a walk keeps the number of threads it was granted. Where no
// ring can be had (an old kernel, io_uring disabled or filtered), each entry gets its own statx.

#include <sys/stat.h>

#include <cstddef>
#include <functional>

namespace novra {

class StatxBatch {
public:
    static constexpr std::size_t kCapacity = 128;

    // Whether threads may use a ring (the default); with false every entry gets its own statx.
    static void allowRing(bool allowed);

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    // Adds the entry `name` of the folder that run() will be given; the text must stay as it is until then.
    void add(const char* name) { names_[count_++] = name; }

    // Asks for the status (statx with `flags` and `mask`) of every added entry relative to the folder
    // descriptor `folder`, then calls `done` once per entry in the order they were added, with its status or
    // with null when it could not be had, and empties the batch.
    void run(int folder, int flags, unsigned mask,
             const std::function<void(const char* name, const struct statx* info)>& done);

private:
    const char* names_[kCapacity] = {};
    std::size_t count_ = 0;
};

}  // namespace novra
