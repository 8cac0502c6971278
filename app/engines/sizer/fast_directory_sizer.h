#pragma once
// How many bytes the regular files below a folder occupy on disk, read as fast as the disk allows: folders
// are read in bulk through descriptors by the calling thread plus helpers borrowed from HelperPool, a
// hard-linked file counts once, the walk stays on the folder's file system, and media libraries are left out.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace novra {

struct DirectorySizeResult {
    // Allocated bytes of the regular files below the folder; absent when the folder was not measured
    // (a media library, not a readable and searchable folder, or a cancelled walk).
    std::optional<std::int64_t> bytes;
    // The folder is a media library, or at least one media library below it was left out.
    bool skippedMediaLibrary = false;

    friend bool operator==(const DirectorySizeResult&, const DirectorySizeResult&) = default;
};

// The real home folder against which every walker recognises media libraries: computed once per process
// (realHomeDirectoryPath, so the password database's entry when sandboxed), without a trailing "/".
const std::string& sizerHomePath();

class FastDirectorySizer {
public:
    using ProgressCallback = std::function<void(std::int64_t bytes)>;

    // Measures the folder `url` (standardised, links in it not resolved; a final link is followed).
    // Only regular files count, each by its allocated size (blocks × 512), a file with several links
    // once; folders' own allocation, links, devices and other entries count nothing and links are never
    // followed. Folders on another device and media libraries (isMediaLibraryPath against `homePath`,
    // normally sizerHomePath()) are left out; so is the entry whose path equals the standardised
    // `excluding`, with everything below it (the root itself is never compared). A subfolder that cannot
    // be read counts as empty.
    //
    // Blocks until the walk is over; the calling thread walks too. `onProgress` is called on the calling
    // thread with the running total of files with one link, no sooner than 0.1 s after the start and
    // then at most once per 0.1 s; no call marks the end; it must not throw. When `stop` is requested, every
    // thread finishes the folder in hand and the result has absent bytes and skippedMediaLibrary off. Never
    // throws.
    static DirectorySizeResult measureDirectorySize(std::string_view url,
                                                    const std::optional<std::string>& excluding,
                                                    std::string_view homePath,
                                                    const ProgressCallback& onProgress = {},
                                                    std::stop_token stop = {});

    // The device of `path` (following a final link) when it is a folder this process may read and search;
    // absent otherwise.
    static std::optional<dev_t> readableDirectoryDevice(const std::string& path);

    // The throttle of the progress callback, used by the calling thread only.
    class WalkObserver {
    public:
        using Clock = std::chrono::steady_clock;
        static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

        explicit WalkObserver(const ProgressCallback* onProgress, Clock::time_point start = Clock::now())
            : onProgress_(onProgress), lastReport_(start) {}

        bool wantsReports() const { return onProgress_ && *onProgress_; }
        // Calls back with `bytes` when at least kInterval has passed since the last call (or the start).
        void report(std::int64_t bytes) { report(bytes, Clock::now()); }
        void report(std::int64_t bytes, Clock::time_point now);

    private:
        const ProgressCallback* onProgress_;
        Clock::time_point lastReport_;
    };
};

}  // namespace novra
