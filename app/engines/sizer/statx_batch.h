#pragma once
// The status of many entries of one folder for the price of one system call: the names are handed to the
// kernel together through an io_uring of the calling thread, whose single kernel worker asks for them one
// after another while the thread waits, so a walk keeps the number of threads it was granted. Where no
// ring can be had (an old kernel, io_uring disabled or filtered), each entry gets its own statx.

#include <sys/stat.h>

#include <cstddef>

namespace novra {

class StatxBatch {
public:
    static constexpr std::size_t kCapacity = 128;
    // Fewer entries than this are asked one by one: handing them to the ring's worker and back costs more.
    static constexpr std::size_t kRingMinimum = 16;

    // Whether threads may use a ring (the default); with false every entry gets its own statx.
    static void allowRing(bool allowed);

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    // Adds the entry `name` of the folder that run() will be given; the text must stay as it is until then.
    void add(const char* name) { names_[count_++] = name; }

    // Asks for the status (statx with `flags` and `mask`) of every added entry relative to the folder
    // descriptor `folder`, then calls `done(const char* name, const struct statx* info)` once per entry in
    // the order they were added, with its status or with null when it could not be had, and empties the
    // batch. `ring`: whether this batch may go through the thread's ring (making one costs a few
    // milliseconds the first time on each thread, so short walks pass false).
    template <typename Done>
    void run(int folder, int flags, unsigned mask, bool ring, Done&& done) {
        const std::size_t count = count_;
        const struct statx* statuses = ask(folder, flags, mask, ring);
        for (std::size_t i = 0; i < count; ++i) done(names_[i], known_[i] ? &statuses[i] : nullptr);
    }

private:
    // Asks for every added entry and empties the batch; the answers are valid until this thread's next ask.
    const struct statx* ask(int folder, int flags, unsigned mask, bool ring);

    const char* names_[kCapacity] = {};
    bool known_[kCapacity] = {};
    std::size_t count_ = 0;
};

}  // namespace novra
