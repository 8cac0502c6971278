#pragma once
// The files that running processes hold open, read from their descriptor links: <procRoot>/<pid>/fd/<n>
// (/proc, or a fixture folder laid out the same way, whose links point at fixture files).

#include <string>
#include <vector>

#include "platform/fs/entry_info.h"

namespace novra {

class OpenFiles {
public:
    // The files behind every descriptor link this process may follow: those of the user's own
    // processes (another user's are refused by the kernel and passed over). Names that are not process
    // numbers, descriptors closed meanwhile and links to anything but a regular file are passed over; a
    // missing or unreadable `procRoot` gives an empty set.
    static OpenFiles read(const std::string& procRoot = "/proc");

    // Whether one of the files read is `file` (device and inode), or the file now at `path`, which is not
    // followed through a final link.
    bool contains(const fs::FileIdentity& file) const;
    bool holdsOpen(const std::string& path) const;

    bool empty() const { return files_.empty(); }

private:
    std::vector<fs::FileIdentity> files_;  // sorted, no repeats
};

}  // namespace novra
