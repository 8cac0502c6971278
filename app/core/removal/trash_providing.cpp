#include "app/core/removal/trash_providing.h"

#include <chrono>

namespace novra {

void SystemTrashProvider::trashItem(const std::string& path, const MoveApproval& approve) const {
    (void)mover_.moveToTrash(path, std::chrono::system_clock::now(), approve);
}

}  // namespace novra
