#pragma once
// Builds small file trees for tests inside one folder: files of a given size, content or times,
// folders, symbolic links, hard links and sparse files, plus helpers to read a file and set modes.
//
// Paths given to the builder are relative to its root; each call creates the missing parent folders
// (mode 0755), returns the absolute path it made, and throws std::runtime_error naming the path when
// the file system refuses. Modes are applied exactly, whatever the umask.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date.h"

namespace novra::test {

struct FileOptions {
    // Bytes actually written, so the file is allocated on disk (see FixtureTree::sparseFile otherwise).
    std::uint64_t size = 0;
    // Repeated to fill `size`; must not be empty.
    std::string pattern = "x";
    mode_t mode = 0644;
    // Left as the file system set them when absent.
    std::optional<Date> modified = std::nullopt;
    std::optional<Date> accessed = std::nullopt;
};

class FixtureTree {
public:
    explicit FixtureTree(std::string root);

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    std::string file(const std::string& relative, const FileOptions& options = {}) const;
    std::string fileWithContent(const std::string& relative, std::string_view content,
                                mode_t mode = 0644) const;
    std::string folder(const std::string& relative, mode_t mode = 0755) const;
    // `target` is stored as given: relative, absolute or dangling.
    std::string symlink(const std::string& relative, const std::string& target) const;
    // A second name for the existing entry `existingRelative`.
    std::string hardLink(const std::string& relative, const std::string& existingRelative) const;
    // `apparentSize` bytes of zeros with nothing allocated (file systems without holes allocate anyway).
    std::string sparseFile(const std::string& relative, std::uint64_t apparentSize) const;

private:
    void makeParents(const std::string& relative) const;
    std::string root_;
};

// Sets the modification time and, when given, the access time (else it is left alone). A final
// symbolic link gets its own times, not its target's.
void setTimes(const std::string& path, Date modified, std::optional<Date> accessed = std::nullopt);
// chmod, exactly `mode`; follows a final symbolic link.
void setPermissions(const std::string& path, mode_t mode);
// The whole content of a file.
std::string readFileContent(const std::string& path);
// Writes `content` to the file at the absolute `path`, replacing it, after creating the missing parent
// folders; throws std::runtime_error naming the path when the file system refuses.
void writeFile(const std::string& path, std::string_view content = "x");

}  // namespace novra::test
