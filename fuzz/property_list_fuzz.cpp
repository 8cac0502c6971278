// Property lists as files hold them: binary, XML or the old text format, told apart by their first bytes.

#include "fuzz/fuzz_support.h"
#include "platform/plist/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)novra::plist::parsePropertyList(novra::fuzz::asText(data, size));
    return 0;
}
