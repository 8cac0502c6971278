/*
 * Finds the session bus address from the environment or from a socket on disk, without connecting
 * to anything.
 */
#include "platform/desktop/session_bus_address.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace novra {

std::optional<QString> sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as unset.
    if (address && *address) return QString::fromLocal8Bit(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    // Only a socket counts, so a plain file named "bus" gives none. With /run/user/1000 the answer
    // is unix:path=/run/user/1000/bus.
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
    return QStringLiteral("unix:path=") + QString::fromLocal8Bit(socket.c_str());
}

}  // namespace novra
