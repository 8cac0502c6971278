#pragma once
// Shows a file or folder selected in the desktop's file manager ("Reveal in Finder"), through the
// freedesktop file-manager interface on the session bus. Nothing is awaited and no answer is read: a
// desktop without a file manager on the bus simply shows nothing. Tests record instead.

#include <QDBusMessage>
#include <string>
#include <vector>

namespace novra {

class ItemRevealer {
public:
    virtual ~ItemRevealer() = default;
    // Asks for a window that selects `path` (absolute); returns at once.
    virtual void reveal(const std::string& path) = 0;
};

class FileManagerRevealer : public ItemRevealer {
public:
    void reveal(const std::string& path) override;

    // org.freedesktop.FileManager1.ShowItems with the file URI of `path` and an empty start-up id.
    static QDBusMessage showItemsMessage(const std::string& path);
};

// Keeps the revealed paths, for tests.
class RecordingItemRevealer : public ItemRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

}  // namespace novra
