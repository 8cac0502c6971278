#include "app/engines/sizer/statx_batch.h"

#include <linux/io_uring.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace novra {

namespace {

std::atomic<bool> statxBatchRingAllowed{true};

constexpr unsigned kStatxRingEntries = 2 * StatxBatch::kCapacity;
constexpr int kStatxNotAnswered = 1;  // no status here is positive: 0 is success, errors are negative

// One thread's ring, made on its first batch and closed with the thread. A thread whose ring cannot be made
// (or broke) gets no other and asks entry by entry from then on.
class StatxRing {
public:
    StatxRing() = default;
    StatxRing(const StatxRing&) = delete;
    StatxRing& operator=(const StatxRing&) = delete;
    ~StatxRing() { close(); }

    // The ring of this thread in this process, or null when there is none to be had.
    static StatxRing* forThisThread() {
        thread_local StatxRing ring;
        if (ring.owner_ != 0 && ring.owner_ != ::getpid()) ring.reset();  // inherited across a fork: not ours
        if (ring.fd_ < 0 && !ring.failed_) ring.open();
        return ring.fd_ >= 0 ? &ring : nullptr;
    }

    // Answers `count` entries of `folder`: `answers[i]` gets 0 with `statuses[i]` filled, a negative error,
    // or kStatxNotAnswered when the ring broke before the entry was asked (the ring is then closed).
    void ask(int folder, const char* const* names, std::size_t count, int flags, unsigned mask,
             struct statx* statuses, int* answers) {
        unsigned tail = *sqTail_;
        for (std::size_t i = 0; i < count; ++i, ++tail) {
            answers[i] = kStatxNotAnswered;
            const unsigned slot = tail & *sqMask_;
            io_uring_sqe& request = sqes_[slot];
            std::memset(&request, 0, sizeof request);
            request.opcode = IORING_OP_STATX;
            request.fd = folder;
            request.addr = reinterpret_cast<std::uintptr_t>(names[i]);
            request.len = mask;
            request.off = reinterpret_cast<std::uintptr_t>(&statuses[i]);
            request.statx_flags = static_cast<std::uint32_t>(flags);
            request.user_data = i;
            sqArray_[slot] = slot;
        }
        std::atomic_ref(*sqTail_).store(tail, std::memory_order_release);

        std::size_t submitted = 0;
        std::size_t answered = 0;
        bool broken = false;
        while (answered < count) {
            if (!broken) {
                // The kernel waits only when it took every request, so the wait can never outlast them.
                const long taken = ::syscall(__NR_io_uring_enter, fd_, count - submitted, count - answered,
                                             IORING_ENTER_GETEVENTS, nullptr, 0);
                if (taken > 0) {
                    submitted += static_cast<std::size_t>(taken);
                } else if ((taken == 0 && submitted < count) || (taken < 0 && errno != EINTR)) {
                    broken = true;
                }
            }
            answered += reap(answers, count);
            if (broken && answered >= submitted) break;
            if (broken) ::sched_yield();  // requests in the kernel's hands finish on their own
        }
        if (broken) {
            close();
            failed_ = true;
        }
    }

private:
    void open() {
        owner_ = ::getpid();
        io_uring_params params{};
        const long fd = ::syscall(__NR_io_uring_setup, kStatxRingEntries, &params);
        if (fd < 0) {
            failed_ = true;
            return;
        }
        fd_ = static_cast<int>(fd);
        // One kernel worker per ring: the thread waits while it works, so a walk never runs more threads
        // than it was granted. A kernel that cannot promise that gets no ring.
        unsigned workers[2] = {1, 1};
        const bool capped =
            ::syscall(__NR_io_uring_register, fd_, IORING_REGISTER_IOWQ_MAX_WORKERS, workers, 2) == 0;
        sqSize_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        cqSize_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        sqesSize_ = params.sq_entries * sizeof(io_uring_sqe);
        sq_ = map(sqSize_, IORING_OFF_SQ_RING);
        cq_ = map(cqSize_, IORING_OFF_CQ_RING);
        void* sqes = map(sqesSize_, IORING_OFF_SQES);
        if (!capped || !sq_ || !cq_ || !sqes || params.sq_entries < StatxBatch::kCapacity ||
            params.cq_entries < StatxBatch::kCapacity) {
            if (sqes) ::munmap(sqes, sqesSize_);
            close();
            failed_ = true;
            return;
        }
        sqes_ = static_cast<io_uring_sqe*>(sqes);
        sqTail_ = reinterpret_cast<unsigned*>(sq_ + params.sq_off.tail);
        sqMask_ = reinterpret_cast<unsigned*>(sq_ + params.sq_off.ring_mask);
        sqArray_ = reinterpret_cast<unsigned*>(sq_ + params.sq_off.array);
        cqHead_ = reinterpret_cast<unsigned*>(cq_ + params.cq_off.head);
        cqTail_ = reinterpret_cast<unsigned*>(cq_ + params.cq_off.tail);
        cqMask_ = reinterpret_cast<unsigned*>(cq_ + params.cq_off.ring_mask);
        cqes_ = reinterpret_cast<io_uring_cqe*>(cq_ + params.cq_off.cqes);
    }

    char* map(std::size_t size, std::uint64_t offset) const {
        void* area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_,
                            static_cast<off_t>(offset));
        return area == MAP_FAILED ? nullptr : static_cast<char*>(area);
    }

    std::size_t reap(int* answers, std::size_t count) {
        unsigned head = *cqHead_;
        const unsigned tail = std::atomic_ref(*cqTail_).load(std::memory_order_acquire);
        std::size_t found = 0;
        for (; head != tail; ++head) {
            const io_uring_cqe& answer = cqes_[head & *cqMask_];
            if (answer.user_data < count) answers[answer.user_data] = answer.res;
            ++found;
        }
        std::atomic_ref(*cqHead_).store(head, std::memory_order_release);
        return found;
    }

    void close() {
        if (sqes_) ::munmap(sqes_, sqesSize_);
        if (sq_) ::munmap(sq_, sqSize_);
        if (cq_) ::munmap(cq_, cqSize_);
        if (fd_ >= 0) ::close(fd_);
        sqes_ = nullptr;
        sq_ = cq_ = nullptr;
        fd_ = -1;
    }

    // A ring inherited across a fork is shared with the parent: left alone, never used, never unmapped
    // (the parent's thread still uses it through the same pages).
    void reset() {
        sqes_ = nullptr;
        sq_ = cq_ = nullptr;
        fd_ = -1;
        failed_ = false;
        owner_ = 0;
    }

    int fd_ = -1;
    bool failed_ = false;
    pid_t owner_ = 0;
    char* sq_ = nullptr;
    char* cq_ = nullptr;
    io_uring_sqe* sqes_ = nullptr;
    std::size_t sqSize_ = 0;
    std::size_t cqSize_ = 0;
    std::size_t sqesSize_ = 0;
    unsigned* sqTail_ = nullptr;
    unsigned* sqMask_ = nullptr;
    unsigned* sqArray_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned* cqMask_ = nullptr;
    io_uring_cqe* cqes_ = nullptr;
};

}  // namespace

void StatxBatch::allowRing(bool allowed) { statxBatchRingAllowed.store(allowed, std::memory_order_relaxed); }

const struct statx* StatxBatch::ask(int folder, int flags, unsigned mask, bool ring) {
    thread_local struct statx statuses[kCapacity];
    int answers[kCapacity];
    const std::size_t count = count_;
    count_ = 0;
    if (count == 0) return statuses;
    StatxRing* threadRing =
        ring && count >= kRingMinimum && statxBatchRingAllowed.load(std::memory_order_relaxed)
            ? StatxRing::forThisThread()
            : nullptr;
    if (threadRing) {
        threadRing->ask(folder, names_, count, flags, mask, statuses, answers);
    } else {
        std::fill(answers, answers + count, kStatxNotAnswered);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // An entry the ring did not answer, or answered with an error, is asked directly: the error it
        // gives then is the file system's own.
        known_[i] = answers[i] == 0 || ::statx(folder, names_[i], flags, mask, &statuses[i]) == 0;
    }
    return statuses;
}

}  // namespace novra
