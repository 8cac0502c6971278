#pragma once
// The errors thrown by the Trash operations: the system error that stopped them and the path it is about,
// and the refusal of a move by its caller's check.

#include <stdexcept>
#include <string>
#include <system_error>

namespace novra {

class TrashError : public std::runtime_error {
public:
    // what() reads "<detail or the code's message>: <path>".
    TrashError(std::error_code code, std::string path, const std::string& detail = {});

    const std::error_code& code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }

    // The error for the current errno.
    static TrashError fromErrno(std::string path, const std::string& detail = {});

private:
    std::error_code code_;
    std::string path_;
};

// A move the caller's check refused once the item's real place was known; what() is the caller's reason,
// unchanged. Nothing was moved.
class TrashMoveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace novra
