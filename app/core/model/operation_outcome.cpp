/*
 * Maps each outcome kind to its fixed name.
 */
#include "app/core/model/operation_outcome.h"

namespace novra {

std::string_view OperationOutcome::caseName() const {
    switch (kind) {
        case Kind::trashed:
            return "trashed";
        case Kind::removedPermanently:
            return "removedPermanently";
        case Kind::skippedMissing:
            return "skippedMissing";
        case Kind::refusedProtected:
            return "refusedProtected";
        case Kind::failed:
            return "failed";
    }
    // A value outside the enumerators reads as "failed", so an unknown outcome is not reported as
    // a removal.
    return "failed";
}

}  // namespace novra
