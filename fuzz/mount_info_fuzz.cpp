// The mount table (/proc/self/mountinfo), whose mount points name the volumes whose Trash folders are
// looked at: a volume's label can put any text into it.

#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/volume_trash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> mountPoints = novra::parseMountPoints(novra::fuzz::asText(data, size));
    for (const std::string& mountPoint : mountPoints)
        (void)novra::mountPointContaining(mountPoint + "/file", mountPoints);
    // Only mount points below the scratch folder are looked at on disk.
    (void)novra::otherVolumeTrashes(mountPoints, {novra::fuzz::scratchFolder() + "/media"}, ::getuid());
    return 0;
}
