/*
 * Stores a flag and announces real changes, updating the value first so that listeners asking back
 * see it.
 */
#include "app/shell/quick_clean_request.h"

namespace novra {

void QuickCleanRequest::setRequested(bool requested) {
    if (requested == requested_) return;
    requested_ = requested;
    emit changed(requested);
}

}  // namespace novra
