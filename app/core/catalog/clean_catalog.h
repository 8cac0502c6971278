#pragma once
// The cleanup catalog: the kinds of reclaimable data the cleanup scanner looks for, read from the JSON
// document "catalog.json" in the resource folder, else from the built-in copy, with titles and reasons in
// the interface language.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/catalog/clean_rule.h"

namespace novra {

struct CleanCatalog {
    class LoadError : public std::exception {
    public:
        enum class Kind { malformed, notBundled };

        // The document does not decode; `message` says what is wrong.
        static LoadError malformed(std::string message);
        // There is no built-in document to fall back on.
        static LoadError notBundled();

        Kind kind() const { return kind_; }
        const std::string& message() const { return message_; }
        // The description for the user, in the interface language.
        std::string errorDescription() const;
        // The description in English, for logs.
        const char* what() const noexcept override { return englishDescription_.c_str(); }

    private:
        LoadError(Kind kind, std::string message);

        Kind kind_;
        std::string message_;
        std::string englishDescription_;
    };

    static constexpr std::string_view kFileName = "catalog.json";

    std::int64_t version = 0;  // not checked; the shipped document says 1
    std::vector<CleanRule> rules;

    friend bool operator==(const CleanCatalog&, const CleanCatalog&) = default;

    // The catalog of `resourceDirectory()`, translated; see the overload.
    static CleanCatalog load();
    // The first of `<resourceFolder>/catalog.json` and `<resourceFolder>/Resources/catalog.json` that can be
    // read and decoded, else `builtInDocument`; translated. A bundled copy that is missing, unreadable or
    // undecodable is passed over silently. Throws LoadError: `malformed` when the built-in document does
    // not decode, `notBundled` when it is empty. Reads the files anew on every call; any thread.
    static CleanCatalog load(const std::string& resourceFolder, std::string_view builtInDocument);

    // Strict decoding of the document format: a missing required key, a value of the wrong type or an
    // unknown risk word rejects the whole document (LoadError::malformed); unknown keys are ignored, and an
    // absent optional key reads like null.
    static CleanCatalog decode(std::string_view document);
    // The document format, indented by two spaces, each rule's keys in the shipped order, the optional keys
    // only when present.
    std::string encode() const;

    // A copy whose titles and reasons are looked up in the interface language (`localized`); a text
    // without a translation stays as it is.
    CleanCatalog localized() const;
};

}  // namespace novra
