#include "app/core/removal/trash_providing.h"

namespace novra {

void SystemTrashProvider::trashItem(const std::string& path) const { (void)mover_.moveToTrash(path); }

}  // namespace novra
