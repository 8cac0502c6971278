#pragma once
// Small helpers the system readers share: paths below a root folder, whole-file reads of kernel files
// (which report a size of 0, so they are read to their end) and number parsing that never throws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra::sysinfo {

// `relative` (no leading "/") below `root`; "/" and "" both mean the real root.
std::string underRoot(std::string_view root, std::string_view relative);

// The whole content of the file at `path`, at most `limit` bytes; nothing when it cannot be opened or read.
std::optional<std::string> readTextFile(const std::string& path, std::size_t limit = std::size_t{1} << 20);

// The first line of the file at `path` without its line end and trailing blanks (sysfs attribute files);
// nothing when it cannot be read.
std::optional<std::string> readFirstLine(const std::string& path);

// One read of the file `relative` of the open folder `dirFd` into `buffer`: the byte count, or nothing
// when it cannot be opened or read. For kernel files that give their whole text to one read of a large
// enough buffer (a process's statistics line), which saves a second read per file.
std::optional<std::size_t> readFileAt(int dirFd, const char* relative, char* buffer, std::size_t capacity);

// Skips leading blanks, then takes the decimal digits that follow; nothing (and `text` unchanged but
// for the blanks) when no digit follows or the number does not fit in 64 bits.
std::optional<std::uint64_t> takeUnsigned(std::string_view& text);

// The whole of `text`, blanks around it ignored, as a signed decimal integer; nothing otherwise.
std::optional<std::int64_t> parseInteger(std::string_view text);

// Splits off the next line of `text` (without its line feed); false when `text` is exhausted.
bool nextLine(std::string_view& text, std::string_view& line);

}  // namespace novra::sysinfo
