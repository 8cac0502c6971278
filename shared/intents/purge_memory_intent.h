#pragma once
// The "free inactive memory" intent as every deliverable declares it: its title (an English text each
// deliverable looks up in its own language), that running it brings the application forward, and the
// name it has on the command line. Each deliverable answers it in its own way.

#include <string_view>

namespace novra {

struct PurgeMemoryIntent {
    PurgeMemoryIntent() = delete;

    static constexpr std::string_view kTitle = "Free Inactive Memory";
    static constexpr bool kOpensAppWhenRun = true;
    // `novra --intent free-inactive-memory`
    static constexpr std::string_view kCommandLineName = "free-inactive-memory";
};

}  // namespace novra
