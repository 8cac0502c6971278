#pragma once
// The folder-choosing panel a grant asks the user through: one folder, directories only, no new folders,
// with a message that says why; a request may also let the user pick one file. The desktop implementation is
// a modal dialog; tests script the answers.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace novra {

struct FolderPickRequest {
    std::string startFolder;  // the folder the panel opens at
    std::string message;      // already in the interface language
    bool filesToo = false;    // a file may be chosen as well as a folder

    friend bool operator==(const FolderPickRequest&, const FolderPickRequest&) = default;
};

// Called on the main thread; blocks until the user closes the panel.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The chosen folder as an absolute path, or none when the user cancelled.
    virtual std::optional<std::string> chooseFolder(const FolderPickRequest& request) = 0;
};

// Answers each request with the next scripted answer (a cancel once the script is used up) and keeps
// every request it was given.
class ScriptedFolderPicker : public FolderPicker {
public:
    ScriptedFolderPicker() = default;
    explicit ScriptedFolderPicker(std::deque<std::optional<std::string>> answers)
        : answers_(std::move(answers)) {}

    void add(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
    const std::vector<FolderPickRequest>& requests() const { return requests_; }

    std::optional<std::string> chooseFolder(const FolderPickRequest& request) override {
        requests_.push_back(request);
        if (answers_.empty()) return std::nullopt;
        std::optional<std::string> answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<FolderPickRequest> requests_;
};

}  // namespace novra
