/*
 * Serves the pictures below one root folder as a photo library, with the path of a file as its
 * identifier. fetchImageAssets walks the tree and lists each picture once; the other calls take
 * those identifiers back to decode, digest, name or delete a picture. Since an identifier may be
 * stale or made up, they first pass it through assetPath, which accepts only a visible picture
 * name under the root that is a regular file now. Permission is asked for again in each of these
 * calls.
 */
#include "platform/photos/folder_photo_library.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/env/user_folders.h"
#include "platform/fs/entry_info.h"
#include "platform/photos/exact_pixels.h"
#include "platform/photos/exif_date.h"
#include "platform/photos/photo_library_access.h"
#include "platform/photos/qt_photo_image.h"
#include "platform/text/ascii_lowercase.h"
#include "platform/trash/trash_mover.h"

namespace novra {

namespace stdfs = std::filesystem;

namespace {

Date dateFromTimestamp(const struct statx_timestamp& stamp) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                           std::chrono::nanoseconds(stamp.tv_nsec)));
}

// The earlier of the file's birth time (where the file system keeps one) and its modification time: copying
// a picture gives it a new birth time, while most copies keep the modification time.
std::optional<Date> fileDate(const std::string& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    std::optional<Date> date;
    // The mask tells which times the file system really supplied; an unmarked field is no date.
    if (info.stx_mask & STATX_MTIME) date = dateFromTimestamp(info.stx_mtime);
    if (info.stx_mask & STATX_BTIME) {
        const Date birth = dateFromTimestamp(info.stx_btime);
        if (!date || birth < *date) date = birth;
    }
    return date;
}

// Width and height as shown, read from the header without decoding.
std::pair<std::int64_t, std::int64_t> pixelSize(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid()) return {0, 0};
    // The size read is the stored one, so a quarter turn swaps it: 4000 by 3000 is shown as 3000
    // by 4000. The 270 degree turn contains this bit too.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        return {size.height(), size.width()};
    return {size.width(), size.height()};
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// Where a file lives: its device and inode, and the mount it was reached through.
struct FilePlace {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::uint64_t> mount;
};

std::optional<FilePlace> filePlace(const std::string& path) {
    struct statx info {};
    // A final link is described itself, not its target, and looking at a path must not set off an
    // automount.
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO | STATX_MNT_ID,
              &info) != 0 ||
        !(info.stx_mask & STATX_INO))
        return std::nullopt;
    FilePlace place;
    // The major number fills the upper 32 bits, so different devices cannot get one value: 8:1
    // becomes 0x800000001.
    place.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    place.inode = info.stx_ino;
    if (info.stx_mask & STATX_MNT_ID) place.mount = info.stx_mnt_id;
    return place;
}

}  // namespace

// Trailing slashes are cut, so "/a/b//" becomes "/a/b" and assetPath can add exactly one; a root
// of "/" stays.
FolderPhotoLibrary::FolderPhotoLibrary(PreferenceStore& preferences, std::string rootFolder,
                                       TrashMover moveToTrash)
    : preferences_(preferences), root_(std::move(rootFolder)), moveToTrash_(std::move(moveToTrash)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Turns the exceptions of the Trash into the mover's own convention: an error text on failure,
// nothing on success.
FolderPhotoLibrary::TrashMover FolderPhotoLibrary::homeTrashMover() {
    return [](const std::string& path) -> std::optional<std::string> {
        try {
            ::novra::TrashMover().moveToTrash(path);
            return std::nullopt;
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    };
}

std::string FolderPhotoLibrary::defaultRootFolder(const std::string& homeFolder,
                                                  const std::string& configHome) {
    std::string home = homeFolder;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (std::optional<std::string> pictures = userFolderPath(UserFolder::pictures, home, configHome))
        return *pictures;
    return home + "/Pictures";
}

bool FolderPhotoLibrary::isPhotoFileName(const std::string& name) {
    static constexpr std::array<std::string_view, 12> kExtensions{
        "jpg", "jpeg", "jpe", "png", "gif", "bmp", "webp", "tif", "tiff", "heic", "heif", "avif"};
    const auto dot = name.rfind('.');
    // A name without a dot has no extension, and in ".jpg" the dot only marks a hidden file.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string extension = asciiLowercased(std::string_view(name).substr(dot + 1));
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

bool FolderPhotoLibrary::allowed() const {
    return PhotoLibraryAccess::allowsReading(PhotoLibraryAccess(preferences_).currentStatus());
}

// Checks an identifier and returns it unchanged as the path to use, or nothing. The checks on its
// text come first, so the file system is asked only about names that could belong to the library.
std::optional<std::string> FolderPhotoLibrary::assetPath(const std::string& id) const {
    if (root_.empty() || root_.front() != '/') return std::nullopt;
    // The slash belongs to the prefix, so "/a/Pictures2/x.jpg" is not taken to lie in
    // "/a/Pictures". A root of "/" already has it.
    const std::string prefix = root_ == "/" ? root_ : root_ + "/";
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    // Every component below the root must be a plain, visible name: no "", ".", ".." or hidden part.
    std::size_t start = prefix.size();
    while (true) {
        const std::size_t end = id.find('/', start);
        // With the root "/p", "/p/2023/../x.jpg" gives "2023" and then "..", which is refused
        // because it begins with a dot.
        const std::string part = id.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || isHidden(part)) return std::nullopt;
        if (end == std::string::npos) {
            if (!isPhotoFileName(part)) return std::nullopt;
            break;
        }
        start = end + 1;
    }
    struct stat info {};
    // lstat does not follow a link in the last place, which agrees with the walk in
    // fetchImageAssets: a link is not a picture there either.
    if (lstat(id.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return id;
}

std::vector<PhotoAsset> FolderPhotoLibrary::fetchImageAssets() const {
    if (!allowed()) return {};
    std::vector<PhotoAsset> assets;
    // One file is one picture, however many names lead to it: hard links, and a folder mounted a second
    // time inside the library (a bind mount shows the same device and inode). Its name is the one reached
    // through the library's own mount, else the first in path order, so removing it frees the file's bytes
    // and its Trash is the library's.
    const std::optional<std::uint64_t> rootMount = [this]() -> std::optional<std::uint64_t> {
        const std::optional<FilePlace> place = filePlace(root_);
        return place ? place->mount : std::nullopt;
    }();
    // Whether `path` should replace the name kept so far. When just one of them is on the root's
    // mount, that one wins; otherwise the path that sorts first does, so the choice does not hang
    // on the order of the walk.
    const auto preferred = [&](const std::string& path, const FilePlace& place, const std::string& other,
                               const FilePlace& otherPlace) {
        const bool home = rootMount && place.mount == rootMount;
        const bool otherHome = rootMount && otherPlace.mount == rootMount;
        if (home != otherHome) return home;
        return path < other;
    };
    // Device and inode lead to the picture's index in `assets` and the place of the name it is
    // kept under. The indexes hold because the list only grows during the walk and is sorted after
    // it.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<std::size_t, FilePlace>> seenFiles;
    std::error_code error;
    stdfs::recursive_directory_iterator walker(root_, stdfs::directory_options::skip_permission_denied,
                                               error);
    // increment puts a failure in `error`, where ++ would throw; the loop then ends.
    for (const stdfs::recursive_directory_iterator end; !error && walker != end; walker.increment(error)) {
        const stdfs::directory_entry& entry = *walker;
        const std::string name = entry.path().filename().string();
        std::error_code statusError;
        const stdfs::file_status status = entry.symlink_status(statusError);
        if (isHidden(name)) {
            // Without this the next step would go down into the hidden folder and list its
            // pictures.
            if (stdfs::is_directory(status)) walker.disable_recursion_pending();
            continue;
        }
        if (statusError || !stdfs::is_regular_file(status) || !isPhotoFileName(name)) continue;

        const std::string path = entry.path().string();
        const std::optional<FilePlace> place = filePlace(path);
        if (!place) continue;
        const auto [seen, isNew] =
            seenFiles.try_emplace({place->device, place->inode}, assets.size(), *place);
        if (!isNew) {
            // Another name for a listed picture: only the identifier can change, as its date and
            // size belong to the same file. The place changes along with it, for the next
            // comparison.
            PhotoAsset& known = assets[seen->second.first];
            if (preferred(path, *place, known.localIdentifier, seen->second.second)) {
                known.localIdentifier = path;
                seen->second.second = *place;
            }
            continue;
        }
        // The camera's own date comes first; the times of the file stand in when there is none.
        std::optional<Date> date = exifCreationDate(path);
        if (!date) date = fileDate(path);
        const auto [width, height] = pixelSize(path);
        std::error_code sizeError;
        const std::uintmax_t bytes = entry.file_size(sizeError);
        assets.push_back(
            PhotoAsset{path, date, width, height, false, sizeError ? 0 : static_cast<std::int64_t>(bytes)});
    }
    // Oldest first, with undated pictures at the end, as they count as Date::max(). Equal dates
    // are ordered by path, so the same files come out in the same order.
    std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
        const Date aDate = a.creationDate.value_or(Date::max());
        const Date bDate = b.creationDate.value_or(Date::max());
        if (aDate != bDate) return aDate < bDate;
        return a.localIdentifier < b.localIdentifier;
    });
    return assets;
}

std::unique_ptr<PhotoImage> FolderPhotoLibrary::requestImage(const PhotoAsset& asset,
                                                             double targetSide) const {
    // Written this way round so that NaN is refused too: it fails every comparison.
    if (!(targetSide >= 1) || !allowed()) return nullptr;
    const std::optional<std::string> path = assetPath(asset.localIdentifier);
    if (!path) return nullptr;
    // The limit comes before the cast, because converting a double that int cannot hold is
    // undefined.
    const int side = static_cast<int>(std::min(targetSide, 65536.0));

    // The picture is decoded from the file opened here, and that open file's identity goes with it.
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    std::error_code statError;
    const std::optional<fs::EntryInfo> opened = fs::openEntryInfo(file.handle(), statError);
    // assetPath looked at the path before the open, and the name may have passed to something else
    // since; this looks at what was really opened.
    if (!opened || !opened->isRegularFile()) return nullptr;
    // peek leaves the position at the start, so the reader still gets the whole file. Sixteen
    // bytes reach to the end of a WebP file's first chunk name.
    const QByteArray head = file.peek(16);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // A picture stored without loss is read at full size: its exact pixels go with the thumbnail.
    const bool lossless = ExactPixels::storedWithoutLoss(reader.format(), head);
    const QSize stored = reader.size();
    // Scaling while decoding saves memory and time. For a side of 256, 10000 by 10 would come out
    // as 256 by 0, so each side is raised to at least 1. The box is square, so a later quarter
    // turn still fits.
    if (!lossless && stored.isValid() && (stored.width() > side || stored.height() > side))
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    // Must come before the scaling below, which would leave only the thumbnail's pixels to digest.
    std::shared_ptr<const ExactPixels> exact = lossless ? ExactPixels::fromImage(image) : nullptr;
    // Still needed for pictures read at full size and for those whose size the header did not
    // tell. Smaller ones are not enlarged.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return nullptr;
    return std::make_unique<QtPhotoImage>(std::move(image), opened->entryIdentity(), std::move(exact));
}

std::optional<std::string> FolderPhotoLibrary::contentDigest(const PhotoAsset& asset) const {
    if (!allowed()) return std::nullopt;
    const std::optional<std::string> path = assetPath(asset.localIdentifier);
    if (!path) return std::nullopt;
    QFile file(QString::fromStdString(*path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Covers the bytes of the file, metadata included, so two files with equal pixels can differ
    // here. The result is the 32 raw bytes, not hexadecimal text.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return std::nullopt;
    return hash.result().toStdString();
}

std::map<std::string, std::string> FolderPhotoLibrary::assetFileNames(
    const std::vector<std::string>& ids) const {
    std::map<std::string, std::string> names;
    if (!allowed()) return names;
    // An identifier that assetPath refuses gets no entry, so the result can be smaller than the
    // list.
    for (const std::string& id : ids)
        if (const auto path = assetPath(id)) names[id] = path->substr(path->rfind('/') + 1);
    return names;
}

// Treats each identifier by itself, so one failure does not stop the rest. One that no longer
// names a picture is passed over and appears in neither list.
PhotoDeletionResult FolderPhotoLibrary::deletePhotoAssets(const std::vector<std::string>& ids) {
    PhotoDeletionResult result;
    const bool permitted = allowed();
    for (const std::string& id : ids) {
        const std::optional<std::string> path = assetPath(id);
        if (!path) continue;
        if (!permitted) {
            result.failures.emplace_back(id, "Novra is not allowed to change the photo library.");
            continue;
        }
        if (!moveToTrash_) {
            result.failures.emplace_back(id, "The Trash is not available.");
            continue;
        }
        // Any text returned counts as a failure, even an empty one; only nothing means that the
        // file was moved.
        if (std::optional<std::string> error = moveToTrash_(*path))
            result.failures.emplace_back(id, std::move(*error));
        else
            result.deletedIDs.push_back(id);
    }
    return result;
}

}  // namespace novra
