#pragma once
// How the helper daemon starts its threads: as std::thread does, unless a test swaps in a starter that
// fails the way a system with no thread left to give makes std::thread fail.

#include <functional>
#include <thread>
#include <utility>

namespace novra {

using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// Runs `body` on a new thread through `starter`, or as a std::thread when it is empty. Throws what
// std::thread throws when no thread can be started (std::system_error), or std::bad_alloc.
inline std::thread startThread(const ThreadStarter& starter, std::function<void()> body) {
    if (starter) return starter(std::move(body));
    return std::thread(std::move(body));
}

}  // namespace novra
