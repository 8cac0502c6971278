/*
 * Picks the copy of a duplicate group that stays, lists the others, and decides which groups a
 * content filter shows. `keeper` walks the files once and lets `isBetter` compare each with the
 * best so far, first by date where the strategy uses dates, then by path; `copiesToRemove` builds
 * on that pick and leaves out the kept id. The filters compare extensions against two fixed sets.
 * Both enums are read back from text through their own `rawValue`, so writing and parsing share
 * one spelling. The state kept between calls is the two constant sets and one ICU iterator per
 * thread.
 */
#include "app/features/duplicates/model/duplicate_keep_strategy.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "app/engines/duplicates/path_order.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// Changes the bytes A to Z alone, whatever the locale; bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whether `candidate` beats `current` by path: fewer characters, then the earlier path in NFC order.
bool pathIsBetter(const DuplicateFile& candidate, const DuplicateFile& current) {
    const std::size_t a = pathLengthInCharacters(candidate.url);
    const std::size_t b = pathLengthInCharacters(current.url);
    // Length decides before order: "/a/y.txt" with 8 characters beats "/a/zz/x.txt" with 11. Only
    // equal lengths reach the path comparison.
    if (a != b) return a < b;
    return pathPrecedes(candidate.url, current.url);
}

// Answers true only for a real advantage, so a full tie leaves the current file in place. `keeper`
// settles `manual` before it gets here, so the date branch sees only newest and oldest.
bool isBetter(const DuplicateFile& candidate, const DuplicateFile& current, DuplicateKeepStrategy strategy) {
    if (strategy != DuplicateKeepStrategy::shortestPath) {
        const std::optional<Date> a = duplicateFileDate(candidate);
        const std::optional<Date> b = duplicateFileDate(current);
        // Exactly one of the two has a date: the dated file wins under newest and oldest alike.
        if (a.has_value() != b.has_value()) return a.has_value();
        // Equal dates, or none on either side, fall through to the path comparison.
        if (a && *a != *b) return strategy == DuplicateKeepStrategy::newest ? *a > *b : *a < *b;
    }
    return pathIsBetter(candidate, current);
}

}  // namespace

std::optional<Date> duplicateFileDate(const DuplicateFile& file) {
    // A file created on day 9 but modified on day 1 counts as day 1; with neither time the result
    // is empty.
    return file.modifiedAt ? file.modifiedAt : file.createdAt;
}

std::string_view rawValue(DuplicateContentFilter filter) {
    switch (filter) {
        case DuplicateContentFilter::all:
            return "all";
        case DuplicateContentFilter::images:
            return "images";
        case DuplicateContentFilter::documents:
            return "documents";
        case DuplicateContentFilter::other:
            return "other";
    }
    // Reached only by a value outside the enumerators. A new filter without its own case would
    // also end here and share the text of `all`.
    return "all";
}

std::optional<DuplicateContentFilter> duplicateContentFilterFromRaw(std::string_view raw) {
    // Parses by trying the text of each listed filter, so a new one must be added to the array as
    // well. The match is exact: "Images" or an empty text gives no filter.
    for (DuplicateContentFilter filter : kAllDuplicateContentFilters) {
        if (rawValue(filter) == raw) return filter;
    }
    return std::nullopt;
}

const char* title(DuplicateContentFilter filter) {
    switch (filter) {
        case DuplicateContentFilter::all:
            return "All files";
        case DuplicateContentFilter::images:
            return "Images";
        case DuplicateContentFilter::documents:
            return "Document files";
        case DuplicateContentFilter::other:
            return "Other files";
    }
    return "All files";
}

const std::unordered_set<std::string>& imageExtensions() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Entries must be lower case, since only the file's extension is lowered before
    // the lookup.
    static const std::unordered_set<std::string> extensions{"jpg",  "jpeg", "png",  "gif",  "heic",
                                                            "heif", "tif",  "tiff", "webp", "bmp"};
    return extensions;
}

const std::unordered_set<std::string>& documentExtensions() {
    static const std::unordered_set<std::string> extensions{"pdf",   "doc",  "docx", "txt",  "rtf",
                                                            "pages", "md",   "rtfd", "key",  "numbers",
                                                            "ppt",   "pptx", "xls",  "xlsx", "csv"};
    return extensions;
}

bool groupHasOnlyExtensions(const DuplicateGroup& group, const std::unordered_set<std::string>& extensions) {
    // Without this check an empty group would pass the loop below and count as all images and all
    // documents at once.
    if (group.files.empty() || extensions.empty()) return false;
    for (const DuplicateFile& file : group.files) {
        // One file outside the set decides for the whole group; a file without an extension looks
        // up the empty text, which neither set holds.
        if (!extensions.contains(asciiLower(fs::pathExtension(file.url)))) return false;
    }
    return true;
}

bool matches(DuplicateContentFilter filter, const DuplicateGroup& group) {
    switch (filter) {
        case DuplicateContentFilter::all:
            return true;
        case DuplicateContentFilter::images:
            return groupHasOnlyExtensions(group, imageExtensions());
        case DuplicateContentFilter::documents:
            return groupHasOnlyExtensions(group, documentExtensions());
        case DuplicateContentFilter::other:
            // The two sets share no extension, so a group matches exactly one of images, documents
            // and other. An empty group lands here.
            return !groupHasOnlyExtensions(group, imageExtensions()) &&
                   !groupHasOnlyExtensions(group, documentExtensions());
    }
    return true;
}

std::string_view rawValue(DuplicateKeepStrategy strategy) {
    switch (strategy) {
        case DuplicateKeepStrategy::newest:
            return "newest";
        case DuplicateKeepStrategy::oldest:
            return "oldest";
        case DuplicateKeepStrategy::shortestPath:
            return "shortestPath";
        case DuplicateKeepStrategy::manual:
            return "manual";
    }
    return "oldest";
}

std::optional<DuplicateKeepStrategy> duplicateKeepStrategyFromRaw(std::string_view raw) {
    // Same exact, case-sensitive lookup as for the filters: "shortestpath" gives no strategy.
    for (DuplicateKeepStrategy strategy : kAllDuplicateKeepStrategies) {
        if (rawValue(strategy) == raw) return strategy;
    }
    return std::nullopt;
}

const char* title(DuplicateKeepStrategy strategy) {
    switch (strategy) {
        case DuplicateKeepStrategy::newest:
            return "Newest";
        case DuplicateKeepStrategy::oldest:
            return "Oldest";
        case DuplicateKeepStrategy::shortestPath:
            return "Shortest path";
        case DuplicateKeepStrategy::manual:
            return "Choose manually";
    }
    return "Oldest";
}

std::size_t pathLengthInCharacters(std::string_view path) {
    // Plain ASCII without a carriage return has one character per byte.
    bool plain = true;
    for (char c : path) {
        // A carriage return followed by a line feed is one character in two bytes, so a path with
        // one takes the slow way although it is ASCII.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') {
            plain = false;
            break;
        }
    }
    if (plain) return path.size();

    // Walking a text changes the iterator, so threads cannot share one; each creates its own on
    // first need and reuses it. If ICU cannot create it, the null is kept for that thread.
    thread_local std::unique_ptr<icu::BreakIterator> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> iterator(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(iterator) : nullptr;
    }();
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<std::int32_t>(path.size())));
    // Fallback without an iterator: counts code points, so an "e" with a combining accent counts
    // as two here.
    if (!characters) return static_cast<std::size_t>(text.countChar32());
    // The iterator refers to `text` without owning it, so each call must set its own text before
    // walking.
    characters->setText(text);
    std::size_t count = 0;
    // Each step lands on the end of one character, so the number of steps is the length:
    // "/d/café.txt" takes 11, however the é is encoded.
    for (std::int32_t at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next())
        ++count;
    return count;
}

const DuplicateFile* keeper(const DuplicateGroup& group, DuplicateKeepStrategy strategy,
                            const std::optional<Uuid>& manualKeeper) {
    if (group.files.empty()) return nullptr;
    if (strategy == DuplicateKeepStrategy::manual) {
        // No pick means no keeper; the dates and paths are not used as a substitute.
        if (!manualKeeper) return nullptr;
        for (const DuplicateFile& file : group.files) {
            if (file.id == *manualKeeper) return &file;
        }
        return nullptr;
    }
    const DuplicateFile* best = &group.files.front();
    for (std::size_t i = 1; i < group.files.size(); ++i) {
        // Replacing only on a strict win keeps the earlier file of the group on a full tie.
        if (isBetter(group.files[i], *best, strategy)) best = &group.files[i];
    }
    return best;
}

std::vector<DuplicateFile> copiesToRemove(const DuplicateGroup& group, DuplicateKeepStrategy strategy,
                                          const std::optional<Uuid>& manualKeeper) {
    std::vector<DuplicateFile> copies;
    if (group.files.size() < 2) return copies;
    const DuplicateFile* kept = keeper(group, strategy, manualKeeper);
    // Without a keeper nothing may go; otherwise the loop below would have no file to spare.
    if (!kept) return copies;
    copies.reserve(group.files.size() - 1);
    for (const DuplicateFile& file : group.files) {
        // Compares ids, not positions, so the kept file is left out wherever it stands in the
        // group.
        if (file.id != kept->id) copies.push_back(file);
    }
    return copies;
}

std::vector<DuplicateFile> filesWithKeeperFirst(const std::vector<DuplicateFile>& files,
                                                const std::optional<Uuid>& keeperID) {
    if (!keeperID) return files;
    std::vector<DuplicateFile> ordered;
    ordered.reserve(files.size());
    for (const DuplicateFile& file : files) {
        if (file.id == *keeperID) ordered.push_back(file);
    }
    // Nothing was collected, so the id belongs to no file in the list.
    if (ordered.empty()) return files;
    // A second pass appends the rest, which keeps their relative order: a, b, c with keeper c
    // becomes c, a, b.
    for (const DuplicateFile& file : files) {
        if (file.id != *keeperID) ordered.push_back(file);
    }
    return ordered;
}

}  // namespace novra
