// A .trashinfo file as any program or a damaged disk may leave it: the bytes are its text, read for the
// original path with and without a volume's top folder.

#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/trash/trash_info.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view top : {std::string_view(), std::string_view("/media/usb")}) {
        if (const std::optional<std::string> path = novra::trashInfoOriginalPath(text, top)) {
            // What comes out is a whole absolute path: no NUL, no line break.
            if (path->empty() || path->front() != '/' ||
                path->find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
