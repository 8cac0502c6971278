#include "bench/dupes_command.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/core/home/real_home.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/duplicates/duplicate_finder.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// `text` as a JSON string. Bytes that are not UTF-8 are passed through as they are, so that a reader
// decoding with surrogate escapes gets the path's own bytes back.
void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The processor time (user and system, all threads) the process has spent so far.
double dupesProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int runDupesCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: novra-bench dupes DIR\n");
        return 2;
    }
    std::error_code error;
    std::string root = std::filesystem::absolute(arguments[0], error).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (error) {
        std::fprintf(stderr, "novra-bench dupes: %s\n", error.message().c_str());
        return 1;
    }

    // The search's own processor time, from building its inputs on, without starting the process and
    // loading its libraries.
    const double processorAtStart = dupesProcessorSeconds();
    // The inputs the duplicate screen gives the finder, without the user's exceptions: a benchmark run
    // should not depend on the preferences of whoever runs it.
    const MemoryPreferenceStore noExceptions;
    DuplicateFinder finder(DuplicateScanFilter{fs::standardizePath(realHomeDirectoryPath()),
                                               PathPolicy::forCurrentRun(noExceptions)});
    const auto start = std::chrono::steady_clock::now();
    DuplicateFinder::Result result;
    try {
        result = finder.findDuplicates(root).value;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "novra-bench dupes: %s\n", failure.what());
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double processorSeconds = dupesProcessorSeconds() - processorAtStart;

    // Written by hand: the peers print their groups as plain lines, and a document tree of tens of thousands
    // of paths would cost more than printing them.
    std::string out = "{\"groups\":[";
    for (std::size_t g = 0; g < result.groups.size(); ++g) {
        out += g == 0 ? "[" : ",[";
        for (std::size_t f = 0; f < result.groups[g].files.size(); ++f) {
            if (f > 0) out += ',';
            appendJsonString(out, result.groups[g].files[f].url);
        }
        out += ']';
    }
    out += "],\"digests\":[";
    for (std::size_t g = 0; g < result.groups.size(); ++g) {
        if (g > 0) out += ',';
        appendJsonString(out, result.groups[g].hexHash);
    }
    out += "],\"seconds\":" + std::to_string(seconds.count()) +
           ",\"processorSeconds\":" + std::to_string(processorSeconds) + "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace novra
