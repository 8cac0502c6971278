// The old text format of property lists and the strings-file form, read by our own parser.

#include "fuzz/fuzz_support.h"
#include "platform/plist/text_property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)novra::plist::parseTextPropertyList(novra::fuzz::asText(data, size));
    return 0;
}
