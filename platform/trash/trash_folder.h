#pragma once
// Where trashed items go: the freedesktop Trash folders (the home Trash and the Trash of other volumes),
// each with "files/" for the items and "info/" for one "<name>.trashinfo" per item.

#include <string>
#include <string_view>

namespace novra {

struct TrashFolder {
    // The Trash folder itself, e.g. "/home/ana/.local/share/Trash".
    std::string path;
    // Empty for the home Trash. For the Trash of another volume, that volume's top folder: the original
    // paths written into its .trashinfo files are relative to it.
    std::string topDirectory;

    std::string filesPath() const { return path + "/files"; }
    std::string infoPath() const { return path + "/info"; }
    // The .trashinfo file of the item called `name` in files/.
    std::string infoFilePath(std::string_view name) const;

    bool operator==(const TrashFolder&) const = default;
};

// The home Trash of this process: "$XDG_DATA_HOME/Trash", or "<home>/.local/share/Trash" when
// XDG_DATA_HOME is unset, empty or relative. The home is $HOME, else the password database's entry.
// Names the folder only; nothing is created or checked.
TrashFolder homeTrashFolder();

// The same rule with the home folder and the value of XDG_DATA_HOME (null when unset) given.
TrashFolder homeTrashFolder(std::string_view home, const char* xdgDataHome);

// True when `path`'s parent folder is exactly `trash`'s files/ folder: both are compared after resolving
// their symbolic links, so a path reached through a link to the Trash counts. The item itself need not
// exist; a last component of "." or "..", or a parent or files/ folder that cannot be resolved, gives false.
bool isDirectlyInTrash(std::string_view path, const TrashFolder& trash);

// The content of an item's .trashinfo file: the "[Trash Info]" group with Path= (the original path,
// percent-encoded as a URL path with "/" kept) and DeletionDate= (YYYY-MM-DDThh:mm:ss, local time).
std::string trashInfoText(std::string_view originalPath, std::string_view deletionDate);

// Percent-encodes every byte but ASCII letters, digits, "-_.!~*'()" and "/", with upper-case hex digits.
std::string percentEncodePath(std::string_view path);

}  // namespace novra
