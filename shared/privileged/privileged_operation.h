#pragma once
// The four maintenance operations the privileged helper offers, named on the wire by their raw values.

#include <array>
#include <optional>
#include <string_view>

namespace novra {

enum class PrivilegedOperation { purgeMemory, flushDNS, refreshNetworkStack, rebuildSpotlightIndex };

inline constexpr std::array<PrivilegedOperation, 4> kAllPrivilegedOperations = {
    PrivilegedOperation::purgeMemory, PrivilegedOperation::flushDNS, PrivilegedOperation::refreshNetworkStack,
    PrivilegedOperation::rebuildSpotlightIndex};

// "memory.purge", "dns.flush", "network.refresh", "spotlight.reindex".
std::string_view rawValue(PrivilegedOperation operation);

// The operation whose raw value is exactly `text` (case-sensitive); none for any other text.
std::optional<PrivilegedOperation> privilegedOperationFromRawValue(std::string_view text);

// The fixed sentence the helper answers when the operation succeeded (not localized).
std::string_view successMessage(PrivilegedOperation operation);

}  // namespace novra
