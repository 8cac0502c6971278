#pragma once
// Walks everything below a folder, depth first, each folder's entries sorted by name (byte order). Symbolic
// links are returned as links and never followed; a folder that cannot be read is reported and skipped.
// Folders are read through open descriptors, at most kMaxOpenFolders at a time however deep the tree.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fs/entry_info.h"

namespace novra::fs {

class DirectoryEnumerator {
public:
    struct Options {
        bool skipHidden = false;           // names starting with "." are neither returned nor entered
        bool skipPackageContents = false;  // packages (hasPackageExtension) are returned but not entered
    };

    struct Entry {
        std::string path;
        int level = 0;  // 1 for a direct child of the root
        EntryInfo info;

        std::string_view name() const;
    };

    // Called with the path of a folder that could not be opened or read, or of an entry that could not be
    // examined; the walk goes on without it. The root itself is reported the same way.
    using ErrorHandler = std::function<void(const std::string& path, std::error_code error)>;

    static constexpr std::size_t kMaxOpenFolders = 32;

    // The root is not reached through a final symbolic link: a link as root is reported, nothing is returned.
    explicit DirectoryEnumerator(std::string rootPath);
    DirectoryEnumerator(std::string rootPath, Options options, ErrorHandler onError = {});
    ~DirectoryEnumerator();
    DirectoryEnumerator(const DirectoryEnumerator&) = delete;
    DirectoryEnumerator& operator=(const DirectoryEnumerator&) = delete;

    // The next entry, or nullptr when the walk is over. The entry stays valid until the next call.
    const Entry* next();

    // The folder just returned by next() is not entered.
    void skipDescendants();

    // The level of the entry just returned; 0 before the first and after the last.
    int level() const { return current_.level; }

private:
    struct Child {
        std::uint32_t nameOffset = 0;
        std::uint32_t nameLength = 0;
        EntryInfo info;
    };
    // One folder on the way down. Frames are reused as the walk goes up and down, buffers and all.
    struct Frame {
        int fd = -1;  // -1 closed to stay within the cap (reopened on demand), kLost when it cannot be
        std::string path;
        std::string name;  // within the parent frame, to reopen it
        FileIdentity identity;
        std::string names;  // the children's names, back to back
        std::vector<Child> children;
        std::size_t nextChild = 0;
    };
    static constexpr int kLost = -2;

    void openRoot();
    void descendIntoCurrent();
    bool pushFrame(int fd, std::string_view path, std::string_view name);
    void popFrame();
    int descriptorOf(std::size_t index);
    void closeOldestBeyondCap();
    void report(const std::string& path, std::error_code error) const;

    std::string root_;
    Options options_;
    ErrorHandler onError_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    std::size_t openCount_ = 0;
    bool started_ = false;
    bool descendPending_ = false;
    Entry current_;
};

}  // namespace novra::fs
