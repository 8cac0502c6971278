#pragma once
// Reads a small file whole, as the system reads its documents (property lists, catalogs, preferences,
// string tables, receipts, /proc tables): one open without blocking, so a named pipe put in a file's place
// cannot stall the read, and only regular files.

#include <optional>
#include <string>
#include <system_error>

namespace novra::fs {

// The content of the regular file at `path` (a final symbolic link is followed). None when it cannot be
// opened, is no regular file or a read fails; `error` then says why (no_such_file_or_directory when
// nothing is there, invalid_argument when it is no regular file) and is cleared on success.
std::optional<std::string> readWholeFile(const std::string& path, std::error_code& error);
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace novra::fs
