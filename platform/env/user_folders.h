#pragma once
// The user's well-known folders (Desktop, Documents, …) as the desktop names them: read from
// "user-dirs.dirs" in the configuration folder, else the usual English names under the home folder. And the
// base folders of the desktop's layout ($XDG_CACHE_HOME, …), judged where they really lead: a base folder
// that leads to the root, the home, above it or into one of the user folders would make the user's own
// files caches, settings or logs, so it counts as unset.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

enum class UserFolder { desktop, documents, downloads, pictures, videos, music, templates, publicShare };

// The folders of the user's own documents and media, which the screens look in.
inline constexpr std::array<UserFolder, 6> kAllUserFolders{UserFolder::desktop,   UserFolder::documents,
                                                           UserFolder::downloads, UserFolder::pictures,
                                                           UserFolder::videos,    UserFolder::music};
// Those and Templates and Public: no base folder may lead into any of them.
inline constexpr std::array<UserFolder, 8> kEveryUserFolder{
    UserFolder::desktop, UserFolder::documents, UserFolder::downloads, UserFolder::pictures,
    UserFolder::videos,  UserFolder::music,     UserFolder::templates, UserFolder::publicShare};

// The key of `folder` in "user-dirs.dirs" ("XDG_DOWNLOAD_DIR") and its English name ("Downloads").
std::string_view userFolderKey(UserFolder folder);
std::string_view userFolderEnglishName(UserFolder folder);

// The value of `folder` in the text of a "user-dirs.dirs" file: "$HOME/…" or an absolute path, with `home`
// put in for "$HOME", normalised (no "." or "..", no doubled or trailing "/"). The last well-formed line of
// the key decides. None when the key is missing or malformed, or when its value holds a NUL byte, climbs
// out of "$HOME" through "..", or leads to "/", the home folder or a folder above it (links resolved: this
// asks the file system, and a bind mount of one of those counts as one of them); the folder then counts as
// unset. A folder elsewhere (another disk's) stays the user's choice.
std::optional<std::string> userFolderFromDirsFile(std::string_view text, UserFolder folder,
                                                  const std::string& home);

// The path of `folder` for the user whose home is `home`: from "<configHome>/user-dirs.dirs" when it gives
// the folder a usable value, else home/<English name>. `configHome` empty means home/.config; one that is
// no usable base folder (see baseFolder) is not read. The folder may not exist. None only for an empty home.
std::optional<std::string> userFolderPath(UserFolder folder, const std::string& home,
                                          std::string configHome = {});

// The value of an environment variable, none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// This process's environment.
std::optional<std::string> processEnvironmentValue(const std::string& name);

// Where the user folders of `home` really lead, the set base folders are judged against: each folder of
// kEveryUserFolder at its English name in the home and where the "user-dirs.dirs" of each of
// `configHomes` puts it, links resolved.
std::vector<std::string> userFolderPlaces(const std::string& home,
                                          const std::vector<std::string>& configHomes);

// `folder` (absolute) judged as a base folder of `home`: where it really leads (links resolved, no "." or
// ".."; written from the home when it lies in it), or none when that is "/", the home, a folder above it,
// one of `userFolderPlaces`, a folder inside one or a folder holding one. A bind mount of the home, of a
// folder above it or of a user folder counts as that folder.
std::optional<std::string> judgedBaseFolder(std::string_view folder, const std::string& home,
                                            const std::vector<std::string>& userFolderPlaces);

// A base folder of the desktop's layout: `value` (an environment variable's, null when unset) when it is an
// absolute path that judgedBaseFolder accepts, else home/`fallback` when that one is accepted, else none:
// nothing is to be read there.
std::optional<std::string> baseFolder(const char* value, const std::string& home, std::string_view fallback,
                                      const std::vector<std::string>& userFolderPlaces);

enum class BaseFolder { cache, config, data, state };
// "XDG_CACHE_HOME" and ".cache", and so on; baseFolderNamed gives none for another variable.
std::string_view baseFolderVariable(BaseFolder folder);
std::string_view baseFolderDefault(BaseFolder folder);
std::optional<BaseFolder> baseFolderNamed(std::string_view variable);

// The base folder `folder` of `home` as `environment` sets it, judged against the user folders that the
// "user-dirs.dirs" of home/.config and of $XDG_CONFIG_HOME name. Every reader of the base folders takes
// them from here.
std::optional<std::string> baseFolder(BaseFolder folder, const std::string& home,
                                      const EnvironmentLookup& environment = processEnvironmentValue);
// The same for XDG_CONFIG_HOME and XDG_DATA_HOME of this process; "" when there is none.
std::string configHomeFolder(const std::string& home);
std::string dataHomeFolder(const std::string& home);

}  // namespace novra
