/*
 * Cuts paths at each slash into views that point into the caller's text, which must outlive the
 * results.
 */
#include "app/core/safety/safety_text.h"

namespace novra::safety_text {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // An empty path gets one pass that adds nothing: end is 0, then start becomes 1.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

LeadingComponents leadingComponents(std::string_view path) {
    LeadingComponents result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (result.count < result.first.size())
                result.first[result.count] = path.substr(start, end - start);
            // Counts on past the array: "/a/b/c/d/e/f" gives 6 with five pieces stored.
            ++result.count;
        }
        start = end + 1;
    }
    return result;
}

}  // namespace novra::safety_text
