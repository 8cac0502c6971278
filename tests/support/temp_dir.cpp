/*
 * Creates a uniquely named folder, keeps its canonical path, and on destruction gives the owner
 * access to the whole tree again before deleting it. Construction and allowOthers report failure
 * by throwing, while the clean-up works with error codes and ignores them, since it runs in a
 * destructor.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace novra::test {

namespace {

// Folders a test made unreadable must be opened up again before they can be removed.
void makeRemovable(const std::filesystem::path& dir) {
    std::error_code ec;
    // Must come before the listing: a folder of mode 0000 can be neither read nor emptied by its
    // owner.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // is_directory follows links, so links are ruled out apart; otherwise folders outside the
        // test's own tree would have their mode changed.
        if (it->is_directory(ec) && !it->is_symlink(ec)) makeRemovable(it->path());
    }
}

}  // namespace

namespace {

std::string defaultParent() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

}  // namespace

TempDir::TempDir() : TempDir(defaultParent()) {}

TempDir::TempDir(const std::string& parent) {
    std::string pattern = parent + "/novra-test-XXXXXX";
    // mkdtemp replaces the six X in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    // With links resolved, the walk in allowOthers meets the folders that really lie above.
    path_ = std::filesystem::canonical(pattern).string();
}

TempDir::~TempDir() {
    makeRemovable(path_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::allowOthers() const {
    if (chmod(path_.c_str(), 0755) != 0)
        throw std::runtime_error("chmod 0755 failed for " + path_ + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    // Others need the search bit on every folder above, the root included: for /tmp/a the loop
    // checks /tmp, then /.
    for (auto folder = std::filesystem::path(path_).parent_path();; folder = folder.parent_path()) {
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
            throw std::runtime_error(folder.string() +
                                     " does not let other users through; set TMPDIR to a "
                                     "folder whose whole chain does (e.g. /tmp)");
        if (folder == folder.root_path()) break;
    }
}

}  // namespace novra::test
