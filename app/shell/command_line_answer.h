#pragma once
// What `novra` answers on the terminal before it looks for a display or another instance: its usage
// for `--help` or `-h`, a refusal for a link that no route of the shell knows (any argument with a
// scheme, "novra://nonsense" or "https://…"), so such a link never starts or raises a window in silence,
// and the usage with status 2 for any other argument that is neither a link nor an option ("/home").

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace novra {

// For `arguments` after the program name: the usage on `out` and 0, an unknown link's refusal with the
// known links (or, for an argument that is no link, the usage) on `err` and 2, or none when the
// application should start.
std::optional<int> answerCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                                     std::ostream& err);

// The same for `main`'s arguments, on the standard streams.
std::optional<int> answerCommandLine(int argc, char** argv);

}  // namespace novra
