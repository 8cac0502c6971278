/*
 * Runs a document through an expat parser piece by piece and turns the first error into a verdict.
 * The verdict starts as well-formed and is settled once, by an error, by a parser that could not
 * be created or by finishing; after that no input reaches the parser.
 */
#include "platform/xml/well_formed_xml.h"

#include <expat.h>

#include <algorithm>
#include <climits>

namespace novra::xml {

struct WellFormedCheck::Parser {
    XML_Parser handle = nullptr;
};

WellFormedCheck::WellFormedCheck() : parser_(std::make_unique<Parser>()) {
    parser_->handle = XML_ParserCreate(nullptr);
    if (!parser_->handle) {
        decided_ = true;
        verdict_ = Verdict::unknown;
        return;
    }
    // No external entity or document type is ever read: the document is judged on its own bytes.
    XML_SetParamEntityParsing(parser_->handle, XML_PARAM_ENTITY_PARSING_NEVER);
}

WellFormedCheck::~WellFormedCheck() {
    if (parser_->handle) XML_ParserFree(parser_->handle);
}

void WellFormedCheck::parse(std::string_view piece, bool last) {
    if (decided_) return;
    // The parser takes an int length: a larger piece goes in parts.
    do {
        // A piece of 2147483648 bytes goes in as 1073741823, 1073741823 and 2; only the last part
        // may be marked final.
        const std::size_t size = std::min<std::size_t>(piece.size(), INT_MAX / 2);
        const bool final = last && size == piece.size();
        if (XML_Parse(parser_->handle, piece.data(), static_cast<int>(size), final ? 1 : 0) !=
            XML_STATUS_OK) {
            const XML_Error error = XML_GetErrorCode(parser_->handle);
            decided_ = true;
            verdict_ = error == XML_ERROR_UNKNOWN_ENCODING || error == XML_ERROR_INCORRECT_ENCODING ||
                               error == XML_ERROR_NO_MEMORY
                           ? Verdict::unknown
                           : Verdict::malformed;
            return;
        }
        piece.remove_prefix(size);
    } while (!piece.empty());
}

void WellFormedCheck::feed(std::string_view piece) {
    if (!piece.empty()) parse(piece, false);
}

Verdict WellFormedCheck::finish() {
    // The empty final call makes expat report what is still open or absent, such as an unclosed
    // element. Finishing again returns the same verdict.
    parse({}, true);
    decided_ = true;
    return verdict_;
}

Verdict checkWellFormed(std::string_view document) {
    WellFormedCheck check;
    check.feed(document);
    return check.finish();
}

}  // namespace novra::xml
