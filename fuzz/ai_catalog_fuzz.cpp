// The AI-tool catalog document: decoding with its rule check, and the promise that an accepted document
// survives a write and a read unchanged.

#include <cstdlib>

#include "app/core/ai_catalog/ai_data_catalog.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using novra::AIDataCatalog;
    AIDataCatalog catalog;
    try {
        catalog = AIDataCatalog::decode(novra::fuzz::asText(data, size));
    } catch (const AIDataCatalog::LoadError&) {
        return 0;
    }
    if (AIDataCatalog::decode(catalog.encode()) != catalog) std::abort();
    for (const novra::AIToolSpec& tool : catalog.tools) (void)std::hash<novra::AIToolSpec>{}(tool);
    return 0;
}
