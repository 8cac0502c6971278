#pragma once
// Reads a small file whole, as the system reads its documents (property lists, catalogs, preferences,
// string tables, receipts, /proc tables): one open without blocking, so a named pipe put in a file's place
// cannot stall the read, and only regular files.

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

namespace novra::fs {

// The content of the regular file at `path` (a final symbolic link is followed). None when it cannot be
// opened, is no regular file, holds more than `maxBytes` or a read fails; `error` then says why
// (no_such_file_or_directory when nothing is there, invalid_argument when it is no regular file,
// file_too_large when it holds more than `maxBytes`, not_enough_memory when its content could not be
// held) and is cleared on success. Memory is set aside as the content arrives, never by the size the
// file claims, and no allocation error escapes.
std::optional<std::string> readWholeFile(const std::string& path, std::error_code& error,
                                         std::size_t maxBytes);
std::optional<std::string> readWholeFile(const std::string& path, std::error_code& error);
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace novra::fs
