// A user service's unit file (~/.config/systemd/user/*.service), whose program the orphan finder checks:
// any program can write one.

#include <string>

#include "app/finders/orphans/orphan_finder.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> program =
        novra::OrphanFinder::serviceProgram(novra::fuzz::asText(data, size));
    if (program && program->empty()) __builtin_trap();
    return 0;
}
