#include "app/engines/duplicates/content_comparer.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace novra {

namespace {

// A digest update a step leaves for later, so that the updates of two runs can be fed two at a time.
struct PendingUpdate {
    Sha256State* state;
    const std::uint8_t* data;
    std::size_t size;
};

}  // namespace

// The read buffers of one run, kept from call to call: fresh large allocations cost page faults.
struct ContentComparer::Buffers {
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
};

struct ContentComparer::Class {
    std::vector<std::size_t> members;    // indices into the files given, ascending
    std::unique_ptr<Sha256State> state;  // the content digested so far, shared by the members
};

// One call's files, open, its classes and how far their reading has come. The ranges are read in this
// order: the head, the tail, the middle; the digest takes content in file order, so where there is a middle
// the tail is digested last, read again from one file of each class that is left.
class ContentComparer::Run {
public:
    Run(const std::vector<File>& files, std::size_t chunkSize, std::uint64_t endLength, Buffers& buffers,
        const WorkReport& report)
        : report_(report), buffers_(buffers), step_(stepFor(chunkSize)) {
        size_ = files.empty() ? 0 : files.front().listed.size;
        std::vector<std::size_t> readable;
        for (std::size_t i = 0; i < files.size(); ++i) {
            open_.push_back(std::make_unique<OpenListedFile>(files[i].path, files[i].listed));
            if (open_[i]->fd() < 0) {
                done(size_);
                continue;
            }
            // Read-ahead advice pays only for files read in several chunks; for small files it is one more
            // call.
            if (size_ > chunkSize) ::posix_fadvise(open_[i]->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
            readable.push_back(i);
        }
        endedAtSize_.assign(files.size(), false);
        if (readable.size() >= 2) {
            classes_.push_back({std::move(readable), std::make_unique<Sha256State>()});
        } else {
            done(size_ * readable.size());
        }
        const std::uint64_t head = std::min(size_, endLength);
        const std::uint64_t tail = size_ > endLength ? std::min(size_ - endLength, endLength) : 0;
        // Without a middle the tail follows the head directly and is digested as it is compared.
        const bool noMiddle = head == size_ - tail;
        ranges_ = {{{0, head, true}, {size_ - tail, size_, noMiddle}, {head, size_ - tail, true}}};
        tailBegin_ = noMiddle ? size_ : size_ - tail;
        skipEmptyRanges();
    }

    bool finished() const { return phase_ == Phase::finished; }

    // Reads the next chunk and leaves the digest updates it calls for in `updates`.
    void step(std::vector<PendingUpdate>& updates) {
        if (phase_ == Phase::comparing) {
            const Range& range = ranges_[range_];
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(step_, range.end - offset_));
            // The last bytes of the file read last: that read also tells whether the file still ends there.
            const bool last = unreadAfterRange_ == 0 && offset_ + n == size_;
            splitBy(n, unreadAfterRange_ + (range.end - offset_ - n), range.digest, last, updates);
            offset_ += n;
            if (offset_ >= range.end || classes_.empty()) {
                ++range_;
                skipEmptyRanges();
            }
            return;
        }
        if (phase_ == Phase::digestingTail) digestTail(updates);
    }

    // The classes whose every member kept its size and whose digest is complete, in the order of their
    // first members.
    std::vector<Identical> result() {
        std::vector<Identical> identical;
        for (Class& group : classes_) {
            if (group.members.size() < 2) continue;
            if (std::optional<Sha256Digest> digest = group.state->finish())
                identical.push_back({*digest, std::move(group.members)});
        }
        std::sort(identical.begin(), identical.end(), [](const Identical& a, const Identical& b) {
            return a.members.front() < b.members.front();
        });
        return identical;
    }

private:
    struct Range {
        std::uint64_t begin;
        std::uint64_t end;
        bool digest;
    };
    enum class Phase { comparing, digestingTail, finished };

    void done(std::uint64_t bytes) const {
        if (report_ && bytes > 0) report_(bytes);
    }

    std::uint8_t* buffer(std::size_t index) {
        auto& pool = buffers_.chunks;
        // One byte more than a step: the last read of a file asks for one byte past its listed end.
        while (pool.size() <= index)
            pool.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(step_ + 1));
        return pool[index].get();
    }

    // Moves to the next range with bytes to read, or on to the tail's digests when none is left.
    void skipEmptyRanges() {
        while (range_ < ranges_.size() && !classes_.empty() && ranges_[range_].begin >= ranges_[range_].end)
            ++range_;
        if (range_ < ranges_.size() && !classes_.empty()) {
            offset_ = ranges_[range_].begin;
            unreadAfterRange_ = 0;
            for (std::size_t later = range_ + 1; later < ranges_.size(); ++later)
                unreadAfterRange_ += ranges_[later].end - ranges_[later].begin;
            return;
        }
        // Every member still has to have the size it was listed with (known already where its last read
        // found the end there).
        for (Class& group : classes_) {
            std::erase_if(group.members, [&](std::size_t member) {
                return !endedAtSize_[member] && !open_[member]->keepsListedSize();
            });
        }
        std::erase_if(classes_, [](const Class& group) { return group.members.size() < 2; });
        offset_ = tailBegin_;
        phase_ = classes_.empty() || tailBegin_ >= size_ ? Phase::finished : Phase::digestingTail;
    }

    // Splits every class by the next `n` bytes of its members at `offset_`; `unread` is what each file still
    // has to read after this chunk. When the chunk is the `last` of the files, a member that does not end
    // right after it leaves the comparison.
    void splitBy(std::size_t n, std::uint64_t unread, bool digest, bool last,
                 std::vector<PendingUpdate>& updates) {
        std::vector<Class> next;
        std::size_t freeBuffer = 0;  // buffers of this step are not reused before its updates are fed
        for (Class& group : classes_) {
            // The group parts by this chunk's bytes; each part keeps the buffer of its first member.
            struct Part {
                std::vector<std::size_t> members;
                std::size_t bufferIndex;
            };
            std::vector<Part> parts;
            const std::size_t firstBuffer = freeBuffer;
            for (std::size_t member : group.members) {
                std::uint8_t* data = buffer(freeBuffer);
                const bool read = last ? readToEnd(open_[member]->fd(), data, n, offset_)
                                       : readFully(open_[member]->fd(), data, n, offset_);
                if (!read) {
                    done(n + unread);
                    continue;
                }
                if (last) endedAtSize_[member] = true;
                done(n);
                auto same = std::find_if(parts.begin(), parts.end(), [&](const Part& part) {
                    return std::memcmp(buffer(part.bufferIndex), data, n) == 0;
                });
                if (same != parts.end()) {
                    same->members.push_back(member);
                } else {
                    parts.push_back({{member}, freeBuffer++});
                }
            }
            std::vector<Part*> kept;
            for (Part& part : parts) {
                if (part.members.size() >= 2) {
                    kept.push_back(&part);
                } else {
                    done(unread);
                }
            }
            // Buffers of parts that ended here may be taken again by the next class of this step.
            std::size_t highest = firstBuffer;
            for (const Part* part : kept) highest = std::max(highest, part->bufferIndex + 1);
            freeBuffer = kept.empty() ? firstBuffer : highest;
            // Every part but the last continues from a copy of the shared state; the last takes the original.
            for (std::size_t k = 0; k < kept.size(); ++k) {
                Class child{std::move(kept[k]->members), nullptr};
                if (k + 1 < kept.size()) {
                    child.state = std::make_unique<Sha256State>();
                    child.state->copyFrom(*group.state);
                } else {
                    child.state = std::move(group.state);
                }
                if (digest) updates.push_back({child.state.get(), buffer(kept[k]->bufferIndex), n});
                next.push_back(std::move(child));
            }
        }
        classes_ = std::move(next);
    }

    // Digests the next chunk of the tail of each class, read again from its first member.
    void digestTail(std::vector<PendingUpdate>& updates) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(step_, size_ - offset_));
        std::size_t index = 0;
        std::vector<Class> kept;
        for (Class& group : classes_) {
            std::uint8_t* data = buffer(index);
            if (!readFully(open_[group.members.front()]->fd(), data, n, offset_)) continue;
            updates.push_back({group.state.get(), data, n});
            kept.push_back(std::move(group));
            ++index;
        }
        classes_ = std::move(kept);
        offset_ += n;
        if (offset_ >= size_ || classes_.empty()) phase_ = Phase::finished;
    }

    // Files are read in quarter chunks: the chunks of a step (every member of both runs of a pair) are read,
    // compared and digested while they are still in the processor's cache.
    static std::size_t stepFor(std::size_t chunkSize) { return std::max<std::size_t>(chunkSize / 4, 1); }

    const WorkReport& report_;
    Buffers& buffers_;
    std::size_t step_;
    std::uint64_t size_ = 0;
    std::vector<std::unique_ptr<OpenListedFile>> open_;
    std::vector<bool> endedAtSize_;  // per file: its last read found its end at the listed size
    std::vector<Class> classes_;
    std::array<Range, 3> ranges_{};
    std::size_t range_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t unreadAfterRange_ = 0;
    std::uint64_t tailBegin_ = 0;
    Phase phase_ = Phase::comparing;
};

namespace {

// Feeds the updates two at a time, so that two digests advance together.
void feed(const std::vector<PendingUpdate>& updates) {
    std::size_t i = 0;
    for (; i + 1 < updates.size(); i += 2) {
        Sha256State::updatePair(*updates[i].state, updates[i].data, updates[i].size, *updates[i + 1].state,
                                updates[i + 1].data, updates[i + 1].size);
    }
    if (i < updates.size()) updates[i].state->update(updates[i].data, updates[i].size);
}

}  // namespace

ContentComparer::ContentComparer(std::size_t chunkSize, std::uint64_t endLength)
    : chunkSize_(std::max<std::size_t>(chunkSize, 1)),
      endLength_(endLength),
      buffers_{std::make_unique<Buffers>(), std::make_unique<Buffers>()} {}

ContentComparer::~ContentComparer() = default;

std::optional<std::vector<ContentComparer::Identical>> ContentComparer::compare(
    const std::vector<File>& files, std::stop_token stop, const WorkReport& report) {
    auto both = comparePair(files, {}, stop, report);
    if (!both) return std::nullopt;
    return std::move(both->first);
}

std::optional<std::pair<std::vector<ContentComparer::Identical>, std::vector<ContentComparer::Identical>>>
ContentComparer::comparePair(const std::vector<File>& first, const std::vector<File>& second,
                             std::stop_token stop, const WorkReport& report) {
    Run a(first, chunkSize_, endLength_, *buffers_[0], report);
    Run b(second, chunkSize_, endLength_, *buffers_[1], report);
    std::vector<PendingUpdate> updates;
    while (!a.finished() || !b.finished()) {
        if (stop.stop_requested()) return std::nullopt;
        updates.clear();
        if (!a.finished()) a.step(updates);
        if (!b.finished()) b.step(updates);
        feed(updates);
    }
    return std::make_pair(a.result(), b.result());
}

}  // namespace novra
