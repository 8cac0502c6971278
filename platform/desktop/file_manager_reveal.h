#pragma once
// Shows a file, selected, in the desktop's file manager: "org.freedesktop.FileManager1.ShowItems" on the
// session bus, else the file's folder opened by the desktop. The call is asynchronous: a slow or missing
// file manager never blocks the caller.

#include <string>
#include <vector>

namespace novra {

class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // Asks for `path` to be shown; what happens to a path that no longer exists is the file manager's.
    virtual void reveal(const std::string& path) = 0;
};

class FileManagerRevealer : public FileRevealer {
public:
    static constexpr const char* kServiceName = "org.freedesktop.FileManager1";
    static constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";

    void reveal(const std::string& path) override;
};

// Keeps what it was asked to show, for tests.
class RecordingFileRevealer : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

}  // namespace novra
