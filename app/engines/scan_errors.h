#pragma once
// The errors of scans that either finish or fail as a whole: a root folder that cannot be read, and a stop
// requested before the result was complete (such a scan returns nothing rather than part of an answer).

#include <exception>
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

class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "the operation was cancelled"; }
};

}  // namespace novra
