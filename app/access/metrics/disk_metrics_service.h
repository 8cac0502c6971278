#pragma once
// Reads the size and the free space of one volume; every creator in the application measures "/".

#include <string>

#include "platform/sysinfo/volume_space.h"

namespace novra {

struct DiskMetricsService {
    std::string volumePath = "/";  // any path on the volume to measure

    // Both fields absent when the volume cannot be queried. Safe from any thread.
    DiskSnapshot snapshot() const { return readVolumeSpace(volumePath); }
};

}  // namespace novra
