#include "app/engines/scan_errors.h"

#include <utility>

namespace novra {

namespace {

std::string describe(FileReadError::Code code, const std::string& path) {
    return (code == FileReadError::Code::noSuchFile ? "no such folder: " : "no permission to read: ") + path;
}

}  // namespace

FileReadError::FileReadError(Code code, std::string path)
    : std::runtime_error(describe(code, path)), code_(code), path_(std::move(path)) {}

}  // namespace novra
