#pragma once
// The error of scans that fail as a whole: a root folder that cannot be read. A stopped scan is no error:
// its ScanResult says so (app/engines/scan_control.h).

#include <stdexcept>
#include <string>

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

}  // namespace novra
