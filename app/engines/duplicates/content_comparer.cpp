#include "app/engines/duplicates/content_comparer.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace novra {

struct ContentComparer::Class {
    std::vector<std::size_t> members;    // indices into the files given, ascending
    std::unique_ptr<Sha256State> state;  // the content digested so far, shared by the members
};

// One call's files, open, and its classes.
struct ContentComparer::Run {
    std::uint64_t size = 0;
    std::vector<std::unique_ptr<OpenListedFile>> open;
    std::vector<Class> classes;
    const WorkReport* report = nullptr;

    void done(std::uint64_t bytes) const {
        if (*report && bytes > 0) (*report)(bytes);
    }
};

ContentComparer::ContentComparer(std::size_t chunkSize, std::uint64_t endLength)
    : chunkSize_(std::max<std::size_t>(chunkSize, 1)), endLength_(endLength) {}

ContentComparer::~ContentComparer() = default;

std::uint8_t* ContentComparer::buffer(std::size_t index) {
    auto& pool = narrow_ ? narrowBuffers_ : wideBuffers_;
    while (pool.size() <= index) pool.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(stepSize()));
    return pool[index].get();
}

std::size_t ContentComparer::stepSize() const {
    return narrow_ ? std::max<std::size_t>(chunkSize_ / 4, 1) : chunkSize_;
}

std::optional<std::vector<ContentComparer::Identical>> ContentComparer::compare(
    const std::vector<File>& files, std::stop_token stop, const WorkReport& report) {
    std::vector<Identical> identical;
    if (files.empty()) return identical;
    Run run;
    run.size = files.front().listed.size;
    run.report = &report;
    const std::uint64_t size = run.size;

    std::vector<std::size_t> readable;
    for (std::size_t i = 0; i < files.size(); ++i) {
        run.open.push_back(std::make_unique<OpenListedFile>(files[i].path, files[i].listed));
        if (run.open[i]->fd() < 0) {
            run.done(size);
            continue;
        }
        // Read-ahead advice pays only for files read in several chunks; for small files it is one more call.
        if (size > chunkSize_) ::posix_fadvise(run.open[i]->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        readable.push_back(i);
    }
    if (readable.size() >= 2) {
        run.classes.push_back({std::move(readable), std::make_unique<Sha256State>()});
    } else {
        run.done(size * readable.size());
    }

    // Many files side by side read smaller chunks, so that their buffers stay within a few MiB. Each pool
    // of buffers is kept for the next call: fresh large allocations cost page faults.
    narrow_ = files.size() > 4;
    const std::size_t step = stepSize();
    // `unread` is what each file still has to read after this chunk, in the order the ranges are read.
    auto splitBy = [&](std::uint64_t offset, std::size_t n, std::uint64_t unread, bool digest) {
        std::vector<Class> next;
        for (Class& group : run.classes) {
            // The group parts by this chunk's bytes; each part keeps the buffer of its first member.
            struct Part {
                std::vector<std::size_t> members;
                std::size_t bufferIndex;
            };
            std::vector<Part> parts;
            std::size_t freeBuffer = 0;
            for (std::size_t member : group.members) {
                std::uint8_t* data = buffer(freeBuffer);
                if (!readFully(run.open[member]->fd(), data, n, offset)) {
                    run.done(n + unread);
                    continue;
                }
                run.done(n);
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
                    run.done(unread);
                }
            }
            // Every part but the last continues from a copy of the shared state; the last takes the original.
            for (std::size_t k = 0; k < kept.size(); ++k) {
                Class child{std::move(kept[k]->members), nullptr};
                if (k + 1 < kept.size()) {
                    child.state = std::make_unique<Sha256State>();
                    child.state->copyFrom(*group.state);
                } else {
                    child.state = std::move(group.state);
                }
                if (digest) child.state->update(buffer(kept[k]->bufferIndex), n);
                next.push_back(std::move(child));
            }
        }
        run.classes = std::move(next);
    };

    // Ranges in reading order: the head, the tail, the middle. The digest takes content in file order, so
    // the tail is digested last, read again from one file of each class that is left.
    const std::uint64_t head = std::min(size, endLength_);
    const std::uint64_t tail = size > endLength_ ? std::min(size - endLength_, endLength_) : 0;
    struct Range {
        std::uint64_t begin;
        std::uint64_t end;
        bool digest;
    };
    const Range ranges[] = {{0, head, true}, {size - tail, size, false}, {head, size - tail, true}};
    std::uint64_t unreadAfterRange = size;
    for (const Range& range : ranges) {
        unreadAfterRange -= range.end - range.begin;
        for (std::uint64_t offset = range.begin; !run.classes.empty() && offset < range.end;) {
            if (stop.stop_requested()) return std::nullopt;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(step, range.end - offset));
            splitBy(offset, n, unreadAfterRange + (range.end - offset - n), range.digest);
            offset += n;
        }
    }

    for (Class& group : run.classes) {
        std::erase_if(group.members,
                      [&](std::size_t member) { return !run.open[member]->keepsListedSize(); });
        if (group.members.size() < 2) continue;
        bool digested = true;
        for (std::uint64_t offset = size - tail; digested && offset < size;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(step, size - offset));
            digested = readFully(run.open[group.members.front()]->fd(), buffer(0), n, offset) &&
                       group.state->update(buffer(0), n);
            offset += n;
        }
        if (!digested) continue;
        if (std::optional<Sha256Digest> digest = group.state->finish())
            identical.push_back({*digest, std::move(group.members)});
    }
    std::sort(identical.begin(), identical.end(),
              [](const Identical& a, const Identical& b) { return a.members.front() < b.members.front(); });
    return identical;
}

}  // namespace novra
