#pragma once
// Keeps folder measurements for five minutes so the disk analyzer does not walk the same folder again
// while the user browses, and forgets the ones a removal made wrong. Lives in memory only; one call at a
// time, from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/time/date.h"

namespace novra {

class DirectorySizeCache {
public:
    using Clock = std::function<Date()>;

    struct Entry {
        std::int64_t bytes = 0;
        bool skippedMediaLibraries = false;
        Date measuredAt{};
    };

    // A result is fresh while younger than this; one stored "in the future" (the clock was set back) is.
    static constexpr std::chrono::seconds kTimeToLive{300};

    // `now` tells the time of stores and lookups; the system clock unless a test gives its own.
    explicit DirectorySizeCache(Clock now = {});
    DirectorySizeCache(const DirectorySizeCache&) = delete;
    DirectorySizeCache& operator=(const DirectorySizeCache&) = delete;

    // The stored result for the folder (always with bytes), or none when there is none or it has expired;
    // an expired entry is removed.
    std::optional<DirectorySizeResult> lookup(const std::string& url);

    // Keeps the result for the folder, replacing an older one. A result without bytes is not kept and
    // leaves an existing entry alone.
    void store(const DirectorySizeResult& result, const std::string& url);

    // Keeps the results of folders below `folder` that one walk of it measured (their paths standardised,
    // as the walk reached them, with no link below `folder`): asks the file system for `folder`'s key only.
    // A result without bytes is not kept; a path not below `folder` is kept as store() keeps it.
    void storeBelow(const std::string& folder, const ChildFolderSizes& results);

    // Forgets what a change at `path` (in key form) made wrong: the entries of that folder, of every folder
    // inside it and of every folder that contains it. Siblings and unrelated folders stay; expiry is not
    // checked here.
    void invalidate(const std::string& path);

    // Forgets every entry (a measurement the user asked to make afresh).
    void clear();

    // The key of a folder: its path standardised, then with symbolic links resolved, so every way to the
    // same folder shares one entry. Asks the file system.
    static std::string key(const std::string& url);

private:
    Clock now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> storage_;
};

}  // namespace novra
