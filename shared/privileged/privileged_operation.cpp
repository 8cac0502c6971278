/*
 * Maps each operation to its wire text and its success sentence, and finds an operation by
 * comparing a text with the wire texts in turn. Both directions use rawValue, so they cannot
 * disagree, but an operation must also be listed in kAllPrivilegedOperations to be found.
 */
#include "shared/privileged/privileged_operation.h"

namespace novra {

std::string_view rawValue(PrivilegedOperation operation) {
    switch (operation) {
        case PrivilegedOperation::purgeMemory:
            return "memory.purge";
        case PrivilegedOperation::flushDNS:
            return "dns.flush";
        case PrivilegedOperation::refreshNetworkStack:
            return "network.refresh";
        case PrivilegedOperation::rebuildSpotlightIndex:
            return "spotlight.reindex";
    }
    // Reached only when no case matches. An operation listed without its own case would yield this
    // empty text and so match a request that named no operation.
    return {};
}

std::optional<PrivilegedOperation> privilegedOperationFromRawValue(std::string_view text) {
    for (PrivilegedOperation operation : kAllPrivilegedOperations) {
        if (rawValue(operation) == text) return operation;
    }
    return std::nullopt;
}

std::string_view successMessage(PrivilegedOperation operation) {
    switch (operation) {
        case PrivilegedOperation::purgeMemory:
            return "Pressão de memória liberada.";
        case PrivilegedOperation::flushDNS:
            return "Cache de DNS limpo.";
        case PrivilegedOperation::refreshNetworkStack:
            return "Pilha de rede atualizada.";
        case PrivilegedOperation::rebuildSpotlightIndex:
            return "Reindexação do Spotlight iniciada.";
    }
    return {};
}

}  // namespace novra
