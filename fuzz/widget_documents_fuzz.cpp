// The three widget documents the application writes into the shared group file and the widgets read:
// the snapshot, the free-space history and the facts. The file is outside input for both readers.

#include <string_view>

#include "fuzz/fuzz_support.h"
#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "shared/widget_data/widget_snapshot.h"

namespace {

// Decodes `text` as `Document`, and what decoded is written again and read back, so the writer is fed
// every value the reader accepts.
template <class Document>
void readAndRewrite(std::string_view text) {
    const auto document = Document::decode(text);
    if (!document) return;
    if (const auto encoded = document->encode()) (void)Document::decode(*encoded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = novra::fuzz::asText(data, size);
    readAndRewrite<novra::WidgetSnapshot>(text);
    readAndRewrite<novra::WidgetFreeSpaceHistory>(text);
    readAndRewrite<novra::WidgetFacts>(text);
    return 0;
}
