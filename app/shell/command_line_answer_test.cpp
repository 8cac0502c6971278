// What `novra` answers on the terminal before any window: the usage, a refusal of a link no route
// knows, and nothing for what starts the application.

#include "app/shell/command_line_answer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace novra {
namespace {

TEST(CommandLineAnswerTest, AnswersHelpAndUnknownLinksAndLetsTheRestStart) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<int> status;
        std::string outHas;
        std::string errHas;
    };
    const Case cases[] = {
        {{"--help"}, 0, "novra --intent free-inactive-memory", ""},
        {{"novra://clean", "-h"}, 0, "novra://quickclean", ""},
        {{"novra://nonsense"}, 2, "", "Unknown link: “novra://nonsense”"},
        {{"https://example.com/clean"}, 2, "", "novra://preview"},
        {{"UITestMode", "novra:quick clean"}, 2, "", "Unknown link"},
        {{}, std::nullopt, "", ""},
        {{"novra://clean"}, std::nullopt, "", ""},
        {{"NOVRA://QuickClean/"}, std::nullopt, "", ""},
        {{"-platform", "offscreen", "UITestMode"}, std::nullopt, "", ""},
        {{"--style=fusion", "-reverse", "novra://preview"}, std::nullopt, "", ""},
        // Anything else that is neither a link nor an option gets the usage, and no start.
        {{"/home"}, 2, "", "novra [LINK]"},
        {{"~"}, 2, "", "novra [LINK]"},
        {{""}, 2, "", "novra://preview"},
        {{"-platform", "offscreen", "Downloads"}, 2, "", "Usage:"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const std::string shown = c.arguments.empty() ? std::string("(none)") : std::string(c.arguments[0]);
        EXPECT_EQ(answerCommandLine(c.arguments, out, err), c.status) << shown;
        EXPECT_NE(out.str().find(c.outHas), std::string::npos) << shown << ": " << out.str();
        EXPECT_NE(err.str().find(c.errHas), std::string::npos) << shown << ": " << err.str();
        if (c.status != 0) {
            EXPECT_TRUE(out.str().empty()) << shown;
        }
        if (c.status != 2) {
            EXPECT_TRUE(err.str().empty()) << shown;
        }
    }
}

}  // namespace
}  // namespace novra
