#pragma once
// Reads what the tests' stand-in tool wrote about each of its runs (testing/fake_tool.cpp).

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace novra::test {

// One JSON object a run, in the order of the runs; empty when the tool never ran.
inline std::vector<nlohmann::json> fakeToolRuns(const std::string& recordPath) {
    std::vector<nlohmann::json> runs;
    std::ifstream in(recordPath);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) runs.push_back(nlohmann::json::parse(line));
    }
    return runs;
}

}  // namespace novra::test
