#pragma once
// The user's well-known folders (Desktop, Documents, …) as the desktop names them: read from
// "user-dirs.dirs" in the configuration folder, else the usual English names under the home folder.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

enum class UserFolder { desktop, documents, downloads, pictures, videos, music };

inline constexpr std::array<UserFolder, 6> kAllUserFolders{UserFolder::desktop,   UserFolder::documents,
                                                           UserFolder::downloads, UserFolder::pictures,
                                                           UserFolder::videos,    UserFolder::music};

// The key of `folder` in "user-dirs.dirs" ("XDG_DOWNLOAD_DIR") and its English name ("Downloads").
std::string_view userFolderKey(UserFolder folder);
std::string_view userFolderEnglishName(UserFolder folder);

// The value of `folder` in the text of a "user-dirs.dirs" file: "$HOME/…" or an absolute path, with `home`
// put in for "$HOME". None when the key is missing, malformed, or names the home folder itself (which
// turns the folder off).
std::optional<std::string> userFolderFromDirsFile(std::string_view text, UserFolder folder,
                                                  const std::string& home);

// A base folder of the desktop's layout: `value` (an environment variable's, null when unset) when it is an
// absolute path, else home/`fallback`. configHomeFolder and dataHomeFolder apply it to this process's
// XDG_CONFIG_HOME (".config") and XDG_DATA_HOME (".local/share").
std::string baseFolder(const char* value, const std::string& home, std::string_view fallback);
std::string configHomeFolder(const std::string& home);
std::string dataHomeFolder(const std::string& home);

// The path of `folder` for the user whose home is `home`: from "<configHome>/user-dirs.dirs" when it names
// the folder, else home/<English name>. `configHome` empty means home/.config. The folder may not exist.
std::optional<std::string> userFolderPath(UserFolder folder, const std::string& home,
                                          std::string configHome = {});

}  // namespace novra
