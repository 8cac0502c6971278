#pragma once
// What the fuzz targets share: quiet logs, and scratch files for the readers that take a path rather than
// bytes. Header-only; each target is one executable.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/log/logger.h"

namespace novra::fuzz {

// The readers log what they reject; millions of inputs must not reach the system log.
class DiscardingLogSink : public LogSink {
public:
    void write(const LogEntry&) override {}
};

inline void quietLogs() { setLogSink(std::make_shared<DiscardingLogSink>()); }

// A private folder of this process below $TMPDIR (else /tmp), made on first use and removed at exit.
inline const std::string& scratchFolder() {
    // Never destroyed, so that the exit handler still has the name.
    static const std::string* const folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/novra-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("novra fuzz: mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Empties `folder` (links are removed, never followed) and makes it again.
inline void resetFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
}

// `bytes` as the whole content of `path`, parent folders made. A failure here is the harness's, not the
// reader's: stop loudly rather than fuzz nothing.
inline void writeFile(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    std::size_t written = 0;
    while (fd >= 0 && written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    if (fd < 0 || written != bytes.size()) {
        std::perror(("novra fuzz: writing " + path).c_str());
        std::abort();
    }
    ::close(fd);
}

}  // namespace novra::fuzz
