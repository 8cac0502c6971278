/*
 * Walks a folder tree one entry per next() call, with an explicit stack of frames in place of
 * recursion. Each frame holds one folder's full, sorted listing and a cursor into it, so its
 * entries can still be returned after its descriptor is closed. Entering a returned folder is put
 * off until the following next() call, which leaves the caller room to call skipDescendants() in
 * between. To limit open descriptors, shallow frames are closed as the walk deepens and reopened
 * only when a subfolder must be opened from them.
 */
#include "platform/fs/directory_enumerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"

namespace novra::fs {

namespace {

bool identityOf(int fd, FileIdentity& identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    identity = {st.st_dev, st.st_ino};
    return true;
}

}  // namespace

// The result is a view into `path`, so it goes stale as soon as `path` changes.
std::string_view DirectoryEnumerator::Entry::name() const {
    std::string_view view = path;
    size_t slash = view.rfind('/');
    return slash == std::string_view::npos ? view : view.substr(slash + 1);
}

DirectoryEnumerator::DirectoryEnumerator(std::string rootPath)
    : DirectoryEnumerator(std::move(rootPath), Options{}) {}

DirectoryEnumerator::DirectoryEnumerator(std::string rootPath, Options options, ErrorHandler onError)
    : root_(std::move(rootPath)), options_(options), onError_(std::move(onError)) {
    // A trailing slash would make the kernel follow a final link despite O_NOFOLLOW.
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

DirectoryEnumerator::~DirectoryEnumerator() {
    while (depth_ > 0) popFrame();
}

const DirectoryEnumerator::Entry* DirectoryEnumerator::next() {
    if (!started_) {
        started_ = true;
        openRoot();
    } else if (descendPending_) {
        descendPending_ = false;
        descendIntoCurrent();
    }
    // An exhausted frame is popped and its parent resumes at its own cursor, already past the
    // folder just finished.
    while (depth_ > 0) {
        Frame& frame = frames_[depth_ - 1];
        if (frame.nextChild < frame.children.size()) {
            const Child& child = frame.children[frame.nextChild++];
            std::string_view name(frame.names.data() + child.nameOffset, child.nameLength);
            current_.path.assign(frame.path);
            // Under the root "/" the child is "/etc", not "//etc".
            if (frame.path != "/") current_.path += '/';
            current_.path += name;
            // The root's frame is at index 0, so its children are returned with depth_ 1 and get
            // level 1.
            current_.level = static_cast<int>(depth_);
            current_.info = child.info;
            descendPending_ =
                child.info.isDirectory() && !(options_.skipPackageContents && hasPackageExtension(name));
            return &current_;
        }
        popFrame();
    }
    // Later calls find no frame and no pending descent, so they return nullptr again.
    current_.level = 0;
    return nullptr;
}

void DirectoryEnumerator::skipDescendants() { descendPending_ = false; }

void DirectoryEnumerator::openRoot() {
    std::error_code error;
    int fd = openDirectoryAt(AT_FDCWD, root_.c_str(), error);
    if (fd < 0) {
        report(root_, error);
        return;
    }
    pushFrame(fd, root_, root_);
}

void DirectoryEnumerator::descendIntoCurrent() {
    int parentFd = descriptorOf(depth_ - 1);
    if (parentFd < 0) return;
    std::string name(current_.name());
    std::error_code error;
    int fd = openDirectoryAt(parentFd, name.c_str(), error);
    if (fd < 0) {
        report(current_.path, error);
        return;
    }
    pushFrame(fd, current_.path, name);
}

// Takes ownership of `fd`, closing it on failure. `path` and `name` must not point into frames_,
// which may reallocate here.
bool DirectoryEnumerator::pushFrame(int fd, std::string_view path, std::string_view name) {
    FileIdentity identity;
    if (!identityOf(fd, identity)) {
        report(std::string(path), std::error_code(errno, std::generic_category()));
        ::close(fd);
        return false;
    }
    // Popped frames stay in the vector, so it grows only when the walk goes deeper than ever
    // before.
    if (frames_.size() == depth_) frames_.emplace_back();
    Frame& frame = frames_[depth_++];
    frame.fd = fd;
    ++openCount_;
    frame.path.assign(path);
    frame.name.assign(name);
    frame.identity = identity;
    frame.names.clear();
    frame.children.clear();
    frame.nextChild = 0;

    std::error_code error;
    bool complete = readDirectoryAt(
        fd, options_.skipHidden,
        [&frame](std::string_view childName, const EntryInfo& info) {
            Child child;
            // Offsets survive reallocation of `names`, where pointers would not. Reading "b" then
            // "ab" gives "bab" with offsets 0 and 1; sorting moves only the Child records, putting
            // offset 1 first.
            child.nameOffset = static_cast<std::uint32_t>(frame.names.size());
            child.nameLength = static_cast<std::uint32_t>(childName.size());
            child.info = info;
            frame.names.append(childName);
            frame.children.push_back(child);
        },
        [this, &frame](std::string_view childName, std::error_code childError) {
            report(frame.path + "/" + std::string(childName), childError);
        },
        error);
    // Children delivered before the failure are kept and still walked.
    if (!complete) report(frame.path, error);

    const char* names = frame.names.data();
    std::sort(frame.children.begin(), frame.children.end(), [names](const Child& a, const Child& b) {
        return std::string_view(names + a.nameOffset, a.nameLength) <
               std::string_view(names + b.nameOffset, b.nameLength);
    });
    closeOldestBeyondCap();
    return true;
}

void DirectoryEnumerator::popFrame() {
    Frame& frame = frames_[--depth_];
    if (frame.fd >= 0) {
        ::close(frame.fd);
        --openCount_;
    }
    // Also clears kLost, so a reused slot carries no state over.
    frame.fd = -1;
}

// The descriptor of frame `index`, reopening it (and closed frames below it) one component at a time from
// the nearest open ancestor, each checked to be the same folder as before.
int DirectoryEnumerator::descriptorOf(std::size_t index) {
    if (frames_[index].fd >= 0 || frames_[index].fd == kLost) return frames_[index].fd;
    // After a descent to depth 40, frames 0 to 7 are closed. Back at depth 8, entering another
    // subfolder moves start from 7 to 0 and reopens all eight.
    std::size_t start = index;
    while (start > 0 && frames_[start - 1].fd < 0) --start;
    for (std::size_t i = start; i <= index; ++i) {
        Frame& frame = frames_[i];
        if (frame.fd == kLost) return kLost;
        std::error_code error;
        int fd = i == 0 ? openDirectoryAt(AT_FDCWD, frame.path.c_str(), error)
                        : openDirectoryAt(frames_[i - 1].fd, frame.name.c_str(), error);
        FileIdentity identity;
        // A name may now lead to another folder; device and inode must match those recorded when
        // the frame was pushed.
        if (fd >= 0 && (!identityOf(fd, identity) || identity != frame.identity)) {
            ::close(fd);
            fd = -1;
            error = std::make_error_code(std::errc::no_such_file_or_directory);  // replaced while walked
        }
        if (fd < 0) {
            report(frame.path, error);
            // Marking the frames lost makes later descents from them return quietly, so the
            // failure is reported once. Their remaining listed children are still returned.
            for (std::size_t j = i; j <= index; ++j) frames_[j].fd = kLost;
            return kLost;
        }
        frame.fd = fd;
        ++openCount_;
        // Closing starts at the shallowest frame, so the one just reopened stays open as parent
        // for the next step.
        closeOldestBeyondCap();
    }
    return frames_[index].fd;
}

// Closes the shallowest open folders; the deepest ones are the ones the walk needs next.
void DirectoryEnumerator::closeOldestBeyondCap() {
    for (std::size_t i = 0; openCount_ > kMaxOpenFolders && i < depth_; ++i) {
        if (frames_[i].fd >= 0) {
            ::close(frames_[i].fd);
            frames_[i].fd = -1;
            --openCount_;
        }
    }
}

void DirectoryEnumerator::report(const std::string& path, std::error_code error) const {
    if (onError_) onError_(path, error);
}

}  // namespace novra::fs
