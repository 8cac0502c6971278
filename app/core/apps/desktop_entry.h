#pragma once
// A desktop entry file ("*.desktop") as the freedesktop Desktop Entry format defines it: groups of
// "Key=Value" lines, keys localised as "Name[de_DE@euro]", string escapes and the quoting and field codes of
// "Exec". A file is outside input: whatever does not follow the format makes the whole entry absent.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

// The parts of a locale name "lang_COUNTRY.ENCODING@MODIFIER"; the encoding plays no part in matching.
struct EntryLocale {
    std::string language;
    std::string country;
    std::string modifier;

    // From a value of LC_ALL, LC_MESSAGES or LANG; "C", "POSIX" and an empty text give no language.
    static EntryLocale parse(std::string_view name);
    // LC_ALL, else LC_MESSAGES, else LANG, the first that is set and not empty.
    static EntryLocale fromEnvironment();
};

class DesktopEntry {
public:
    // None when the text is no desktop entry: not UTF-8, a line that is neither a comment, a blank, a group
    // header nor "Key=Value" (key of ASCII letters, digits and '-', with an optional "[locale]"), a key or
    // group given twice, a key before the first group, or a first group other than "Desktop Entry".
    static std::optional<DesktopEntry> parse(std::string_view text);

    // The raw value of `key` in `group` (no locale, no escapes removed); none when absent.
    std::optional<std::string> rawValue(std::string_view key, std::string_view group = "Desktop Entry") const;
    // The value of a string key of the "Desktop Entry" group with its escapes (\s \n \t \r \\) replaced.
    std::optional<std::string> string(std::string_view key) const;
    // The value best matching `locale`: key[lang_COUNTRY@MODIFIER], key[lang_COUNTRY], key[lang@MODIFIER],
    // key[lang], then the key without locale (the forms the locale lacks are skipped), escapes replaced.
    std::optional<std::string> localeString(std::string_view key, const EntryLocale& locale) const;
    // "true" or "false" (the older "1" and "0" too); none for anything else or when absent.
    std::optional<bool> boolean(std::string_view key) const;

    // Whether the "Desktop Entry" group has `group` besides it (an action such as "Desktop Action New").
    bool hasGroup(std::string_view group) const;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> groups_;
};

// The arguments of an "Exec" value (escapes already replaced by DesktopEntry::string): split at spaces,
// double-quoted arguments taken whole with \" \` \$ \\ inside them; the field codes %f %F %u %U %i %c %k
// and the deprecated %d %D %n %N %v %m left out (an argument that is only a field code goes), "%%" is
// "%". None for an unterminated quote, an unknown field code, a lone '%' or no arguments at all.
std::optional<std::vector<std::string>> splitExecArguments(std::string_view exec);

// The program a command runs: an "env" in front, with its "NAME=value" assignments, is skipped; a name
// with a '/' must be absolute and is taken as it is (lexically normalised; none when it climbs with
// ".."), a bare name is looked up in `searchPath` for an executable regular file. None when not found.
std::optional<std::string> resolveProgram(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& searchPath);
// The same for one program name.
std::optional<std::string> resolveProgram(std::string_view name, const std::vector<std::string>& searchPath);
// The program a "TryExec" value names when it is installed: an absolute path to an executable regular file,
// or a name found in `searchPath`; none otherwise (the entry is then not shown).
std::optional<std::string> installedTryExecProgram(std::string_view name,
                                                   const std::vector<std::string>& searchPath);

}  // namespace novra
