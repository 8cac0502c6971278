#pragma once
// What the remover did with one candidate, and the handled item as the screens keep it.

#include <string>
#include <string_view>

#include "app/core/model/candidate.h"
#include "platform/time/date.h"

namespace novra {

struct OperationOutcome {
    enum class Kind { trashed, removedPermanently, skippedMissing, refusedProtected, failed };

    Kind kind = Kind::trashed;
    std::string text;  // the refusal or error text; empty for the other kinds

    static OperationOutcome trashed() { return {Kind::trashed, {}}; }
    static OperationOutcome removedPermanently() { return {Kind::removedPermanently, {}}; }
    static OperationOutcome skippedMissing() { return {Kind::skippedMissing, {}}; }
    static OperationOutcome refusedProtected(std::string reason) {
        return {Kind::refusedProtected, std::move(reason)};
    }
    static OperationOutcome failed(std::string error) { return {Kind::failed, std::move(error)}; }

    // The case name, which the history stores as the record's outcome ("trashed", "failed", ...).
    std::string_view caseName() const;
    bool hasText() const { return kind == Kind::refusedProtected || kind == Kind::failed; }

    friend bool operator==(const OperationOutcome& a, const OperationOutcome& b) {
        return a.kind == b.kind && (!a.hasText() || a.text == b.text);
    }
};

struct OperationResult {
    Candidate candidate;
    OperationOutcome outcome;
    Date finishedAt;
};

}  // namespace novra
