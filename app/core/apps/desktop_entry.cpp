/*
 * Reads a desktop entry into groups of raw key values and works out which program its command
 * runs. DesktopEntry::parse checks the bytes, then fills groups_ line by line and gives up at the
 * first line that breaks a rule; afterwards groups_ is only read. Escapes stay in the stored
 * values until string or localeString replaces them. A command goes through string, then
 * splitExecArguments, then resolveProgram, in that order, since the splitter has backslash rules
 * of its own. Failure is an empty optional, with no reason given.
 */
#include "app/core/apps/desktop_entry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/fs/path_rules.h"

namespace novra {
namespace {

// The header spells the same text as the default group of rawValue, on which string, localeString
// and boolean rely. Change both together, or the parser would demand one group and the lookups
// read another.
constexpr std::string_view kMainGroup = "Desktop Entry";

// The lead byte gives the length and the top bits, and each following byte adds six more: E2 82 AC
// starts as 0x2, becomes 0x82 and ends as 0x20AC.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            return false;
        }
        // Must come before the loop, which reads text[i + k] with no bound of its own.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        // The smallest value that needs this length: E0 80 AF decodes to 0x2F, below 0x800, and is
        // refused as overlong. Surrogates and values past 0x10FFFF also fit the bit patterns, so
        // they are ruled out here.
        const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // '\r' comes off the end only, which lets files with CRLF line ends parse like those with LF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// "Name" or "Name[de_DE@euro]": the base is key characters, the locale any printable ASCII but ']'.
bool isValidKey(std::string_view key) {
    const std::size_t open = key.find('[');
    const std::string_view base = key.substr(0, open);
    if (base.empty()) return false;
    for (const char c : base) {
        if (!isKeyCharacter(c)) return false;
    }
    if (open == std::string_view::npos) return true;
    // The brackets must hold something: in "Name[]" open is 4 and the size 6, so open + 2 reaches
    // the size.
    if (key.back() != ']' || open + 2 >= key.size()) return false;
    for (const char c : key.substr(open + 1, key.size() - open - 2)) {
        // Bytes past 0x7F fail whether char is signed or not: as negative numbers they are below '
        // ', as positive ones above '~'.
        if (c <= ' ' || c > '~' || c == '[' || c == ']') return false;
    }
    return true;
}

std::string unescaped(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has no partner and is kept, which also keeps value[++i]
        // below in range.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                result += ' ';
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case '\\':
                result += '\\';
                break;
            default:
                // An unknown escape stays whole, so \q keeps both characters. splitExecArguments
                // depends on this for \" and \$, which it undoes itself inside quotes.
                result += '\\';
                result += value[i];
        }
    }
    return result;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link counts as its target. Directories usually carry
    // execute bits too, hence the test for a regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

// Compares whole components, so "/a/..b" passes and "/a/../b" does not. start may equal the size
// once, for the empty piece after a trailing '/'.
bool climbs(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The field codes of an unquoted argument replaced; none for an unknown code.
std::optional<std::string> withoutFieldCodes(std::string_view argument) {
    // "--open=%f" gives "--open=", "100%%" gives "100%", and "%U" gives an empty string, which
    // splitExecArguments then drops.
    std::string result;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            result += argument[i];
            continue;
        }
        if (i + 1 == argument.size()) return std::nullopt;
        const char code = argument[++i];
        if (code == '%') {
            result += '%';
        } else if (std::string_view("fFuUickdDnNvm").find(code) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    return result;
}

}  // namespace

EntryLocale EntryLocale::parse(std::string_view name) {
    EntryLocale locale;
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return locale;
    // The modifier comes off before the encoding: "de_DE.UTF-8@euro" yields euro, then
    // "de_DE.UTF-8" is cut at the dot and split into de and DE. Cutting at the dot first would
    // lose the modifier.
    const std::size_t at = name.find('@');
    if (at != std::string_view::npos) {
        locale.modifier = std::string(name.substr(at + 1));
        name = name.substr(0, at);
    }
    name = name.substr(0, name.find('.'));
    const std::size_t underscore = name.find('_');
    locale.language = std::string(name.substr(0, underscore));
    if (underscore != std::string_view::npos) locale.country = std::string(name.substr(underscore + 1));
    if (locale.language.empty()) locale = {};
    return locale;
}

EntryLocale EntryLocale::fromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable with a value decides even when it names no language: with LC_ALL=C
        // the locale is empty and LANG is not looked at.
        if (value != nullptr && value[0] != '\0') return parse(value);
    }
    return {};
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    DesktopEntry entry;
    // The map of the group being read, null until the first header. It stays valid while groups
    // are added, because inserting into a std::map does not move its other elements.
    std::map<std::string, std::string, std::less<>>* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) return std::nullopt;
            const std::string name(line.substr(1, line.size() - 2));
            for (const char c : name) {
                // Without the cast, a signed char would make the bytes of non-ASCII letters
                // negative, and they would be refused as control characters.
                if (c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    return std::nullopt;
            }
            if (current == nullptr && name != kMainGroup) return std::nullopt;
            const auto [it, inserted] = entry.groups_.try_emplace(name);
            if (!inserted) return std::nullopt;
            current = &it->second;
            continue;
        }
        // Only the first '=' splits: "Exec=env A=1 tool" has the key Exec and the value "env A=1
        // tool".
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (!isValidKey(key)) return std::nullopt;
        if (!current->try_emplace(std::string(key), std::string(trimmed(line.substr(equals + 1)))).second) {
            return std::nullopt;
        }
    }
    if (current == nullptr) return std::nullopt;
    return entry;
}

std::optional<std::string> DesktopEntry::rawValue(std::string_view key, std::string_view group) const {
    const auto found = groups_.find(group);
    if (found == groups_.end()) return std::nullopt;
    const auto value = found->second.find(key);
    if (value == found->second.end()) return std::nullopt;
    return value->second;
}

std::optional<std::string> DesktopEntry::string(std::string_view key) const {
    const std::optional<std::string> raw = rawValue(key);
    if (!raw) return std::nullopt;
    return unescaped(*raw);
}

std::optional<std::string> DesktopEntry::localeString(std::string_view key, const EntryLocale& locale) const {
    // Ordered from most to least specific: de_AT@euro gives de_AT@euro, de_AT, de@euro and de. The
    // first key present wins, even if its value is empty.
    std::vector<std::string> suffixes;
    if (!locale.language.empty()) {
        const std::string& lang = locale.language;
        if (!locale.country.empty() && !locale.modifier.empty()) {
            suffixes.push_back(lang + "_" + locale.country + "@" + locale.modifier);
        }
        if (!locale.country.empty()) suffixes.push_back(lang + "_" + locale.country);
        if (!locale.modifier.empty()) suffixes.push_back(lang + "@" + locale.modifier);
        suffixes.push_back(lang);
    }
    for (const std::string& suffix : suffixes) {
        if (auto value = string(std::string(key) + "[" + suffix + "]")) return value;
    }
    return string(key);
}

std::optional<bool> DesktopEntry::boolean(std::string_view key) const {
    const std::optional<std::string> raw = rawValue(key);
    if (!raw) return std::nullopt;
    if (*raw == "true" || *raw == "1") return true;
    if (*raw == "false" || *raw == "0") return false;
    return std::nullopt;
}

bool DesktopEntry::hasGroup(std::string_view group) const { return groups_.contains(group); }

std::optional<std::vector<std::string>> splitExecArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t' || exec[i] == '\n') {
            ++i;
            continue;
        }
        // Quoted text does not pass through withoutFieldCodes, so a '%' inside it stays. An empty
        // pair of quotes yields an empty argument, while an unquoted word that comes out empty is
        // dropped.
        if (exec[i] == '"') {
            std::string argument;
            bool closed = false;
            for (++i; i < exec.size(); ++i) {
                if (exec[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (exec[i] == '\\' && i + 1 < exec.size() &&
                    std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                argument += exec[i];
            }
            if (!closed) return std::nullopt;
            arguments.push_back(std::move(argument));
            continue;
        }
        std::size_t end = i;
        while (end < exec.size() && exec[end] != ' ' && exec[end] != '\t' && exec[end] != '\n' &&
               exec[end] != '"') {
            ++end;
        }
        const std::string_view word = exec.substr(i, end - i);
        i = end;
        std::optional<std::string> argument = withoutFieldCodes(word);
        if (!argument) return std::nullopt;
        if (!argument->empty()) arguments.push_back(std::move(*argument));
    }
    if (arguments.empty()) return std::nullopt;
    return arguments;
}

std::optional<std::string> resolveProgram(std::string_view name, const std::vector<std::string>& searchPath) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        // climbs must see the name as written, before it is normalised: removing ".." by text
        // alone can lead to a different file when a folder is a symbolic link. An absolute path is
        // returned without a check that it exists.
        if (name.front() != '/' || climbs(name)) return std::nullopt;
        return fs::standardizePath(name);
    }
    for (const std::string& folder : searchPath) {
        if (folder.empty() || folder.front() != '/') continue;
        const std::string candidate = fs::appendingPathComponent(fs::standardizePath(folder), name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> installedTryExecProgram(std::string_view name,
                                                   const std::vector<std::string>& searchPath) {
    std::optional<std::string> program = resolveProgram(name, searchPath);
    // Matters for absolute names, which resolveProgram does not check on disk; a bare name has
    // already passed this test.
    if (program && !isExecutableFile(*program)) program.reset();
    return program;
}

std::optional<std::string> resolveProgram(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& searchPath) {
    std::size_t first = 0;
    if (!arguments.empty() && (arguments[0] == "env" || arguments[0] == "/usr/bin/env")) {
        first = 1;
        // The search for '=' must stay ahead of front(): a match proves that the argument is not
        // empty.
        while (first < arguments.size() && arguments[first].find('=') != std::string::npos &&
               arguments[first].front() != '-') {
            ++first;
        }
    }
    if (first >= arguments.size()) return std::nullopt;
    return resolveProgram(arguments[first], searchPath);
}

}  // namespace novra
