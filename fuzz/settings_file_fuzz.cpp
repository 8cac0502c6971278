// A settings file in a strict format, as the broken-settings finder judges it: the XML check on the
// whole document and on the same bytes fed in two pieces, and the property list reader.

#include "fuzz/fuzz_support.h"
#include "platform/plist/property_list.h"
#include "platform/xml/well_formed_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = novra::fuzz::asText(data, size);
    (void)novra::xml::checkWellFormed(text);
    novra::xml::WellFormedCheck pieces;
    pieces.feed(text.substr(0, size / 2));
    pieces.feed(text.substr(size / 2));
    (void)pieces.finish();
    (void)novra::plist::parsePropertyList(text);
    return 0;
}
