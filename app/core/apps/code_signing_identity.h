#pragma once
// Who signed an application and which application groups its signature grants. Signatures are kept as
// the file Contents/_CodeSignature/identity.json inside the bundle:
//   { "teamIdentifier": "ABCDE12345", "applicationGroups": ["group.com.example.tools"] }

#include <optional>
#include <string>
#include <vector>

namespace novra {

struct CodeSigningIdentity {
    std::optional<std::string> teamIdentifier;   // absent when missing, not text, or empty
    std::vector<std::string> applicationGroups;  // only those passing isSafeDottedIdentifier, in order

    friend bool operator==(const CodeSigningIdentity&, const CodeSigningIdentity&) = default;
};

// The identity of the bundle at `bundlePath`. Nothing when nothing exists at the path, or when the
// identity file exists but cannot be read or is not a JSON object. An unsigned bundle (no identity file)
// has an identity without team and groups. "applicationGroups" counts only as a list of texts; anything
// else gives no groups. Never throws.
std::optional<CodeSigningIdentity> readCodeSigningIdentity(const std::string& bundlePath);

}  // namespace novra
