#pragma once
// The error of scans that fail as a whole: a root folder that cannot be read. A stopped scan is no error:
// its ScanResult says so (app/engines/scan_control.h). Also how the folders a scan could not read are named
// to the user.

#include <stdexcept>
#include <string>
#include <vector>

namespace novra {

class FileReadError : public std::runtime_error {
public:
    // The values are the ones the stored and displayed error codes use.
    enum class Code { noPermission = 257, noSuchFile = 260 };

    FileReadError(Code code, std::string path);

    Code code() const { return code_; }
    // The root folder the scan was asked about, as given.
    const std::string& path() const { return path_; }

private:
    Code code_;
    std::string path_;
};

// The folders a scan could not read, for a sentence in the interface language: each path isolated left to
// right, `home` written "~", the first two named and the rest counted ("~/a and /b", "~/a, ~/b and 3 more").
std::string unreadableFoldersSummary(const std::vector<std::string>& folders, const std::string& home);

}  // namespace novra
