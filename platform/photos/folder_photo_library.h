#pragma once
// The photo library of this system: the picture files below one folder (by default the desktop's Pictures
// folder, ~/Pictures in English). An asset's
// local identifier is its absolute path. Nothing is read or removed unless the user allowed it
// (PhotoLibraryAccess). Hidden files and folders and symbolic links are not part of the library.

#include <functional>
#include <optional>
#include <string>

#include "platform/photos/photo_library.h"
#include "platform/preferences/preference_store.h"

namespace novra {

class FolderPhotoLibrary : public PhotoLibrary {
public:
    // Moves one file to the Trash: the error text, or nothing when the file is gone.
    using TrashMover = std::function<std::optional<std::string>(const std::string& path)>;

    // `rootFolder` is an absolute path; a trailing "/" is ignored.
    FolderPhotoLibrary(PreferenceStore& preferences, std::string rootFolder, TrashMover moveToTrash);

    // The mover to use outside tests: the home Trash of this process.
    static TrashMover homeTrashMover();

    // The desktop's Pictures folder of the user whose home is `homeFolder`: as "user-dirs.dirs" in
    // `configHome` names it (`configHome` empty: homeFolder/.config), else `homeFolder` + "/Pictures".
    static std::string defaultRootFolder(const std::string& homeFolder, const std::string& configHome = {});
    // Decides by the extension, in any letter case: jpg, jpeg, jpe, png, gif, bmp, webp, tif, tiff, heic,
    // heif, avif.
    static bool isPhotoFileName(const std::string& name);

    const std::string& rootFolder() const { return root_; }

    // Oldest first by creation date (the EXIF date, else the earlier of the file's birth and modification
    // times), equal dates by path. Never favourites: folders have no such mark.
    std::vector<PhotoAsset> fetchImageAssets() const override;
    // Decoded upright (EXIF orientation applied), reduced while decoding where the format allows. A
    // picture stored without loss is read whole and its exact pixels go to its feature print.
    // This is the one place where the analysis opens a picture file to read it as a picture.
    std::unique_ptr<PhotoImage> requestImage(const PhotoAsset& asset, double targetSide) const override;
    // SHA-256 of the file's bytes, read again: the analysis asks only for files whose size another shares.
    std::optional<std::string> contentDigest(const PhotoAsset& asset) const override;
    std::map<std::string, std::string> assetFileNames(const std::vector<std::string>& ids) const override;
    // Each identifier that still names a picture file of the library goes to the Trash mover, one by one;
    // the others are ignored. Without the user's permission nothing is moved and every asset fails.
    PhotoDeletionResult deletePhotoAssets(const std::vector<std::string>& ids) override;

private:
    bool allowed() const;
    // The path when `id` names a regular picture file below the root (no hidden part, no "." or "..").
    std::optional<std::string> assetPath(const std::string& id) const;

    PreferenceStore& preferences_;
    std::string root_;
    TrashMover moveToTrash_;
};

}  // namespace novra
