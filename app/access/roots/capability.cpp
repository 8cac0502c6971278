/*
 * Gives a capability its user-facing texts and converts it to and from JSON. Texts are chosen as
 * English keys and then localized on each call. In JSON a capability is an object with one case
 * name as its key and an object as its value, which holds the granted root under "_0" when there
 * is one. The decoder accepts what the encoder writes and throws `CapabilityDecodingError` for the
 * malformed shapes it checks.
 */
#include "app/access/roots/capability.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "app/core/language/localized.h"

namespace novra {

namespace {

// Both views point at string literals, so they stay valid after `textsOf` returns.
struct CapabilityTexts {
    std::string_view title;
    std::string_view explanation;
};

// Chooses by kind first; only `root` leaves the first switch and is then told apart by its folder.
// A root capability without a folder would get the Applications texts.
CapabilityTexts textsOf(const Capability& capability) {
    switch (capability.kind()) {
        case Capability::Kind::container:
            return {"No permission needed", "Works right away — nothing to grant."};
        case Capability::Kind::home:
            return {
                "Home folder",
                "Caches and leftovers live inside your Home folder. Some protected locations may still need "
                "additional macOS permissions."};
        case Capability::Kind::fullDisk:
            return {"Full Disk Access",
                    "Lets Novra read system folders that the sandbox hides. Optional — everything else keeps "
                    "working without it."};
        case Capability::Kind::root:
            break;
    }
    switch (capability.grantedRoot().value_or(GrantedRoot::applications)) {
        case GrantedRoot::applications:
            return {"Applications folder",
                    "Needed to list installed apps, uninstall them, and find outdated browser versions."};
        case GrantedRoot::homebrew:
            return {
                "Homebrew folder",
                "Lets Novra reclaim Homebrew downloads and outdated versions without running any command."};
        case GrantedRoot::externalVolumes:
            return {"External volumes",
                    "Needed to empty the Trash of external disks and measure what they hold."};
    }
    // Reached only by a value outside the listed roots; both texts are then empty.
    return {};
}

// Indexed by the numeric value of `Capability::Kind` when encoding and cast back from the index
// when decoding, so the order must match that enum. The strings are the stored form: renaming one
// makes earlier documents undecodable.
constexpr std::string_view kCaseKeys[] = {"container", "home", "root", "fullDisk"};

}  // namespace

std::string Capability::title() const { return localized(textsOf(*this).title); }

std::string Capability::explanation() const { return localized(textsOf(*this).explanation); }

nlohmann::json encodeCapability(const Capability& capability) {
    const std::string key(kCaseKeys[static_cast<std::size_t>(capability.kind())]);
    nlohmann::json value = nlohmann::json::object();
    if (auto root = capability.grantedRoot()) value["_0"] = std::string(rawValue(*root));
    // A braced pair that starts with a string becomes an object member, not an array: the home
    // capability gives {"home": {}}.
    return nlohmann::json{{key, value}};
}

// Unknown keys beside the case name are ignored, but two case names, as in {"home": {}, "root":
// {}}, count as 2 and are rejected, as is none.
Capability decodeCapability(const nlohmann::json& document) {
    if (!document.is_object()) throw CapabilityDecodingError("Expected an object naming one case.");
    std::optional<Capability::Kind> kind;
    const nlohmann::json* value = nullptr;
    int found = 0;
    for (std::size_t index = 0; index < std::size(kCaseKeys); ++index) {
        const auto entry = document.find(std::string(kCaseKeys[index]));
        if (entry == document.end()) continue;
        ++found;
        kind = static_cast<Capability::Kind>(index);
        // Points into `document`, which outlives this call, so nothing is copied.
        value = &*entry;
    }
    // Must come before `kind` and `value` are dereferenced: exactly one match guarantees that both
    // are set.
    if (found != 1) throw CapabilityDecodingError("Invalid number of keys found, expected one.");
    if (!value->is_object()) throw CapabilityDecodingError("Expected an object under the case's key.");
    switch (*kind) {
        case Capability::Kind::container:
            return Capability::container();
        case Capability::Kind::home:
            return Capability::home();
        case Capability::Kind::fullDisk:
            return Capability::fullDisk();
        case Capability::Kind::root:
            break;
    }
    const auto raw = value->find("_0");
    // Checking the type first keeps the string conversions below from throwing the JSON library's
    // own error.
    if (raw == value->end() || !raw->is_string())
        throw CapabilityDecodingError("No value associated with key _0.");
    const std::optional<GrantedRoot> root = grantedRootFromRawValue(raw->get<std::string>());
    if (!root) {
        throw CapabilityDecodingError("Cannot initialize GrantedRoot from invalid String value " +
                                      raw->get<std::string>());
    }
    return Capability::root(*root);
}

}  // namespace novra
