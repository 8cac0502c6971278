// A language's string table, and a translated text used as the format of an interface text.

#include <string>

#include "app/core/language/language_bundle.h"
#include "app/core/language/text_format.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = novra::fuzz::asText(data, size);
    const std::string folder = novra::fuzz::scratchFolder() + "/de.lproj";
    novra::fuzz::writeFile(folder + "/Localizable.json", text);
    if (const auto bundle = novra::LanguageBundle::load(folder)) {
        (void)bundle->text("Cancel");
        (void)bundle->text("%@ freed");
    }
    // A translation may say anything after "%"; the whole input stands in for one.
    (void)novra::formatText(text, {"name", 3, 18446744073709551615u, -1});
    return 0;
}
