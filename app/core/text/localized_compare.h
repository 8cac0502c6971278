#pragma once
// Comparisons of texts for showing sorted lists, in the current locale (ICU's default locale, taken from
// the environment; the C and POSIX locales use the language-neutral order): the case-insensitive one for
// names, and the file browser's one for paths and file names, which also compares runs of digits by their
// value ("file2" before "file10").

#include <memory>
#include <string_view>

namespace novra {

class LocalizedComparator {
public:
    enum class Kind {
        caseInsensitive,  // letters' case ignored, accents not
        standard,         // as caseInsensitive, digit runs by value
    };

    explicit LocalizedComparator(Kind kind);
    ~LocalizedComparator();
    LocalizedComparator(LocalizedComparator&&) noexcept;
    LocalizedComparator& operator=(LocalizedComparator&&) noexcept;

    // Negative, zero or positive as `lhs` sorts before, with or after `rhs`; zero for texts that differ
    // only in case. Inputs are UTF-8. One comparator must not be used by two threads at once.
    int compare(std::string_view lhs, std::string_view rhs) const;
    bool less(std::string_view lhs, std::string_view rhs) const { return compare(lhs, rhs) < 0; }
    // Appends to `key` the bytes of `text`'s collation key: two texts' keys compared byte by byte (as
    // std::string_view compares them) give the order compare() gives the texts. Working a key out once per
    // text makes sorting many texts cheaper than collating them at each comparison. Inputs are UTF-8.
    void appendSortKey(std::string_view text, std::string& key) const;

private:
    struct Collation;
    std::unique_ptr<Collation> collation_;
};

// One-off comparisons; sorting a list should keep one LocalizedComparator instead.
int localizedCaseInsensitiveCompare(std::string_view lhs, std::string_view rhs);
int localizedStandardCompare(std::string_view lhs, std::string_view rhs);

}  // namespace novra
