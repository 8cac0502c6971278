/*
 * Joins a system error, its path and an optional detail into one exception message.
 */
#include "platform/trash/trash_error.h"

#include <cerrno>

namespace novra {

// The base class copies `path` into the message before path_ takes it over.
TrashError::TrashError(std::error_code code, std::string path, const std::string& detail)
    : std::runtime_error((detail.empty() ? code.message() : detail) + ": " + path),
      code_(code),
      path_(std::move(path)) {}

// Call it before anything else can overwrite errno.
TrashError TrashError::fromErrno(std::string path, const std::string& detail) {
    return TrashError(std::error_code(errno, std::generic_category()), std::move(path), detail);
}

}  // namespace novra
