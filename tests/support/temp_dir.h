#pragma once
// A temporary folder for one test, removed with everything in it when the object goes away.

#include <string>

namespace novra::test {

class TempDir {
public:
    // Made private to the current user (mode 0700), below $TMPDIR or /tmp.
    TempDir();
    // The same below `parent`, for fixtures that must lie in a given place (a home below /var/tmp).
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `relative` joined to the folder, without checking that it exists.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Lets other users through and list the folder (mode 0755), for fixtures that a child running as
    // `nobody` must reach (see run_as_nobody.h). Throws std::runtime_error when a folder above it does
    // not let others through, since then no mode of this one would help.
    void allowOthers() const;

private:
    std::string path_;
};

}  // namespace novra::test
