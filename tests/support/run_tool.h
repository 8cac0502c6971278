#pragma once
// Runs another program for a test: fixed argv and environment, no shell, stdin fed from a string.

#include <string>
#include <vector>

namespace novra::test {

struct ToolRun {
    int exitCode = -1;   // -1 when the program could not be started or did not exit normally
    std::string output;  // standard output, and standard error unless it was discarded
};

// What becomes of the program's standard error.
enum class ErrorStream { mergedIntoOutput, discarded };

// `argv[0]` is the program's absolute path; `env` is its whole environment.
ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& input = {}, ErrorStream errors = ErrorStream::mergedIntoOutput);

}  // namespace novra::test
