#pragma once
// The original path a Trash item's .trashinfo file names: where the item was before it went to the Trash.
// The file is outside input (any program, or a damaged disk, may have written it): a value that cannot be
// read cleanly is absent.

#include <optional>
#include <string>
#include <string_view>

namespace novra {

// The Path= value of the "[Trash Info]" group of `text`, percent-decoded: an absolute path as it is, a
// relative one below `topDirectory` (the volume's top folder; none for the home Trash, where a relative
// path is absent). Absent when the group or the key is missing, an escape is malformed, or the path is
// empty or holds a NUL or a line break.
std::optional<std::string> trashInfoOriginalPath(std::string_view text, std::string_view topDirectory = {});

// The original path of the item at `itemPath`, which stands directly in a Trash's files/ folder (a Trash
// folder is called "Trash", ".Trash-<uid>", or "<uid>" inside ".Trash"), read from that Trash's
// info/<name>.trashinfo (a regular file, not followed through a link, at most 64 KiB).
// A volume Trash (".Trash-<uid>" or ".Trash/<uid>") resolves relative paths below its volume's top folder.
// Absent when `itemPath` is not in a files/ folder or the file cannot be read or parsed.
std::optional<std::string> readTrashItemOriginalPath(std::string_view itemPath);

}  // namespace novra
