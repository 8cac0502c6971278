/*
 * Chooses the home folder and looks up the user folders beneath it. The argumentless
 * realHomeDirectoryPath gathers the inputs, the three-argument one decides between them, and
 * userFolderURL hands the result to both the config lookup and the folder lookup.
 */
#include "app/core/home/real_home.h"

#include "platform/env/sandbox.h"

namespace novra {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string realHomeDirectoryPath(bool sandboxed, const std::optional<std::string>& passwordDatabaseHome,
                                  const std::string& processHome) {
    if (sandboxed && passwordDatabaseHome && !passwordDatabaseHome->empty())
        return withoutTrailingSlash(*passwordDatabaseHome);
    return withoutTrailingSlash(processHome);
}

std::string realHomeDirectoryPath() {
    bool sandboxed = isSandboxed();
    // Outside a sandbox the password database is not asked at all, since the rule would ignore its
    // answer.
    return realHomeDirectoryPath(sandboxed, sandboxed ? passwordDatabaseHomeDirectory() : std::nullopt,
                                 processHomeDirectory());
}

std::string realHomeDirectoryURL() { return realHomeDirectoryPath(); }

std::optional<std::string> userFolderURL(UserFolder folder) {
    const std::string home = realHomeDirectoryPath();
    return userFolderPath(folder, home, configHomeFolder(home));
}

std::optional<std::string> downloadsFolderURL() { return userFolderURL(UserFolder::downloads); }

}  // namespace novra
