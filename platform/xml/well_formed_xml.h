#pragma once
// Whether a document is well-formed XML, by a conforming parser that fetches nothing from outside the
// document (no external entity or document type is read) and stops entity expansions that grow out of
// bounds. Nothing of the document is kept.

#include <cstddef>
#include <memory>
#include <string_view>

namespace novra::xml {

enum class Verdict {
    wellFormed,
    malformed,  // not XML, cut short, or broken by an expansion that grows out of bounds
    unknown,    // written in a character encoding the parser does not know: nothing can be said
};

// A document read in pieces: feed each piece in order, then finish. Once a piece shows the document
// malformed or unknown, later pieces are not parsed.
class WellFormedCheck {
public:
    WellFormedCheck();
    ~WellFormedCheck();
    WellFormedCheck(const WellFormedCheck&) = delete;
    WellFormedCheck& operator=(const WellFormedCheck&) = delete;

    void feed(std::string_view piece);
    Verdict finish();

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    bool decided_ = false;
    Verdict verdict_ = Verdict::wellFormed;

    void parse(std::string_view piece, bool last);
};

// The whole document at once.
Verdict checkWellFormed(std::string_view document);

}  // namespace novra::xml
