#pragma once
// One area of access that features depend on: the application's own data, the home folder, a granted
// root, or Full Disk Access. Each has a short title and a one-line explanation in the interface language;
// the capability broker answers whether one is usable now.

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/access/roots/granted_root.h"

namespace novra {

class Capability {
public:
    // In declaration order; the order is part of the hash.
    enum class Kind { container, home, root, fullDisk };

    static Capability container() { return Capability(Kind::container, std::nullopt); }
    static Capability home() { return Capability(Kind::home, std::nullopt); }
    static Capability root(GrantedRoot root) { return Capability(Kind::root, root); }
    static Capability fullDisk() { return Capability(Kind::fullDisk, std::nullopt); }

    Kind kind() const { return kind_; }
    // The root of a `root` capability; none for the others.
    std::optional<GrantedRoot> grantedRoot() const { return root_; }

    // Looked up in the interface language on every call.
    std::string title() const;
    std::string explanation() const;

    friend bool operator==(const Capability&, const Capability&) = default;

private:
    Capability(Kind kind, std::optional<GrantedRoot> root) : kind_(kind), root_(root) {}
    Kind kind_;
    std::optional<GrantedRoot> root_;
};

// Raised when a document is not a capability.
class CapabilityDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keyed form: one key naming the case, holding {} for a plain case and {"_0": "<root raw value>"}
// for a root, e.g. {"root": {"_0": "externalVolumes"}}.
nlohmann::json encodeCapability(const Capability& capability);
// Throws CapabilityDecodingError; for any number of known keys but one its text is
// "Invalid number of keys found, expected one.".
Capability decodeCapability(const nlohmann::json& document);

}  // namespace novra

template <>
struct std::hash<novra::Capability> {
    std::size_t operator()(const novra::Capability& capability) const noexcept {
        std::size_t h = static_cast<std::size_t>(capability.kind());
        if (auto root = capability.grantedRoot()) {
            h = h * 31 + std::hash<std::string_view>{}(novra::rawValue(*root));
        }
        return h;
    }
};
