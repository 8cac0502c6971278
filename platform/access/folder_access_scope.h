#pragma once
// Holding access to a granted folder. There is no per-folder access token on this platform, so starting
// access checks that the process can list and enter the folder, and stopping has nothing to release;
// the grant objects still balance every start with one stop, which the recording fake checks.

#include <set>
#include <string>
#include <vector>

namespace novra {

class FolderAccessScope {
public:
    virtual ~FolderAccessScope() = default;
    // Whether the folder at `path` may be used from now on; false when access is refused.
    virtual bool startAccessing(const std::string& path) = 0;
    virtual void stopAccessing(const std::string& path) = 0;
};

// Grants access to an existing folder (a final link followed) that this process may read and search.
class ReadableFolderScope : public FolderAccessScope {
public:
    bool startAccessing(const std::string& path) override;
    void stopAccessing(const std::string& path) override;
};

// Keeps every call in order as "start <path>" or "stop <path>" and refuses the paths it was told to.
class RecordingFolderAccessScope : public FolderAccessScope {
public:
    void refuse(const std::string& path) { refused_.insert(path); }
    void allow(const std::string& path) { refused_.erase(path); }
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    bool startAccessing(const std::string& path) override {
        calls_.push_back("start " + path);
        return refused_.count(path) == 0;
    }
    void stopAccessing(const std::string& path) override { calls_.push_back("stop " + path); }

private:
    std::set<std::string> refused_;
    std::vector<std::string> calls_;
};

}  // namespace novra
