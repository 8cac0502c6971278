/*
 * Turns the bytes of a text-format property list into a Value in two stages. The bytes are first
 * decoded as a whole into UTF-32, so the parser deals in characters whatever the input encoding
 * was, and strings are encoded to UTF-8 as they are collected. The parser then walks the
 * characters with one shared position, its nested calls mirroring the nesting of the input. An
 * empty result can mean the end of a list or an error, and failed_ tells the two apart. A parser
 * serves for one document, since that flag is never cleared.
 */
#include "platform/plist/text_property_list.h"

#include <cstdint>
#include <string>

namespace novra::plist {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Deeper nesting than any real file has; refusing it keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 512;

// Strict: one malformed sequence rejects the whole input, because decode() takes that as the sign
// that the bytes are Latin-1.
std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            // Stray continuation bytes, the leads 0xC0 and 0xC1, which could only start overlong
            // forms, and leads above 0xF4 end up here.
            return std::nullopt;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end is not
        // read past it.
        if (i + static_cast<std::size_t>(length) > bytes.size()) {
            return std::nullopt;
        }
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte forms need no test here, as the leads that would make them overlong are already
        // refused.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        text.push_back(code);
        i += static_cast<std::size_t>(length);
    }
    return text;
}

// Cannot fail: an unpaired surrogate or a leftover byte becomes U+FFFD and decoding goes on.
std::u32string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u32string text;
    auto unitAt = [&](std::size_t index) -> char32_t {
        auto first = static_cast<unsigned char>(bytes[index]);
        auto second = static_cast<unsigned char>(bytes[index + 1]);
        return bigEndian ? static_cast<char32_t>((first << 8) | second)
                         : static_cast<char32_t>((second << 8) | first);
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        char32_t unit = unitAt(i);
        i += 2;
        // A high surrogate is joined only with a low one right behind it; any other unit is left
        // for the next round.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < bytes.size()) {
            char32_t low = unitAt(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    if (i < bytes.size()) {
        text.push_back(kReplacement);  // an odd trailing byte
    }
    return text;
}

std::u32string decode(std::string_view bytes) {
    // The UTF-16 marks are tested first: 0xFE and 0xFF never occur in valid UTF-8, so such text
    // would otherwise drop to the Latin-1 fallback.
    if (bytes.starts_with("\xFE\xFF")) {
        return decodeUtf16(bytes.substr(2), true);
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return decodeUtf16(bytes.substr(2), false);
    }
    std::string_view body = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (auto text = decodeUtf8(body)) {
        return *text;
    }
    std::u32string text;
    text.reserve(body.size());
    for (char byte : body) {
        // Latin-1 byte values equal their code points. Where char is signed, 0xE9 would widen to a
        // huge code point without the cast.
        text.push_back(static_cast<unsigned char>(byte));
    }
    return text;
}

// A \U escape can name a surrogate, which has no UTF-8 form and is therefore replaced. Otherwise
// the range fixes the length: 0xE9 lies below 0x800 and becomes C3 A9.
void appendUtf8(std::string& out, char32_t code) {
    if (code >= 0xD800 && code <= 0xDFFF) {
        code = kReplacement;
    }
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The slash is a bare character too, so callers skip comments before they test a word's first
// character; further inside a word, // is plain text.
bool isUnquotedCharacter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '/' || c == ':' || c == '.' || c == '-';
}

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return -1;
}

bool isLineEnd(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool isSpace(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x2028 || c == 0x2029; }

// Recursive descent over decoded characters. Every parse function returns nothing on error and sets
// `failed_`, so an error deep inside is never mistaken for the end of a list.
class Parser {
public:
    explicit Parser(std::u32string text) : text_(std::move(text)) {}

    // Tries one complete value first and rereads the input as pairs without braces only if that
    // value was text and something follows it. `a = b;` first yields the text a, then a dictionary
    // of one pair; a lone word stays text.
    std::optional<Value> parseDocument() {
        std::optional<Value> result = parseObject(true);
        if (!result) {
            return std::nullopt;
        }
        if (!skipSpaceAndComments()) {
            return result;
        }
        // Something follows a complete value. A first value that is text may be the first key of a
        // dictionary written without braces.
        if (result->asString() == nullptr) {
            return std::nullopt;
        }
        // Starting over takes no more than this: the first pass succeeded, so failed_ is clear and
        // depth_ is back at zero.
        pos_ = 0;
        std::optional<Dictionary> pairs = parseDictionaryContent();
        // The pair list stops at the first thing that is no key, so whatever is left over makes
        // the input malformed.
        if (!pairs || skipSpaceAndComments()) {
            return std::nullopt;
        }
        return Value(std::move(*pairs));
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }

    // Moves to the next character that is neither white space nor inside a comment; false at the end.
    bool skipSpaceAndComments() {
        while (!atEnd()) {
            char32_t c = text_[pos_];
            if (isSpace(c)) {
                ++pos_;
                continue;
            }
            if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                pos_ += 2;
                while (!atEnd() && !isLineEnd(text_[pos_])) {
                    ++pos_;
                }
                continue;
            }
            if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                pos_ += 2;
                while (!atEnd() &&
                       !(text_[pos_] == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
                    ++pos_;
                }
                // An unterminated comment runs to the end of the text and reads as the end of
                // input; the check keeps pos_ from moving beyond it.
                pos_ = atEnd() ? pos_ : pos_ + 2;
                continue;
            }
            return true;
        }
        return false;
    }

    // nullopt_t converts to whichever optional the caller returns, so one helper serves values,
    // keys and dictionaries.
    std::nullopt_t fail() {
        failed_ = true;
        return std::nullopt;
    }

    // A value, or nothing: with `required` false, nothing without an error when no value starts here.
    std::optional<Value> parseObject(bool required) {
        if (!skipSpaceAndComments()) {
            return required ? fail() : std::nullopt;
        }
        char32_t c = text_[pos_];
        if (c == '{' || c == '(') {
            // Raised before descending and lowered afterwards, so the limit applies to nesting and
            // not to the number of containers: 512 levels pass, the 513th fails.
            if (++depth_ > kMaxDepth) {
                return fail();
            }
            ++pos_;
            std::optional<Value> nested = c == '{' ? parseDictionary() : parseArray();
            --depth_;
            return nested;
        }
        if (c == '<') {
            ++pos_;
            return parseData();
        }
        if (c == '"' || c == '\'') {
            ++pos_;
            return toValue(parseQuoted(c));
        }
        if (isUnquotedCharacter(c)) {
            // Cannot come back empty, as the first character has just been accepted.
            return Value(parseUnquoted());
        }
        // With `required` false this is how parseArray() learns that a list has ended, as at the
        // `)` of `(a,)`.
        return required ? fail() : std::nullopt;
    }

    // Keeps a failed string from turning into an empty text value.
    static std::optional<Value> toValue(std::optional<std::string> text) {
        if (!text) {
            return std::nullopt;
        }
        return Value(std::move(*text));
    }

    // A key: quoted or bare text; nothing without an error when none starts here.
    std::optional<std::string> parseKey() {
        if (!skipSpaceAndComments()) {
            return std::nullopt;
        }
        char32_t c = text_[pos_];
        if (c == '"' || c == '\'') {
            ++pos_;
            return parseQuoted(c);
        }
        if (isUnquotedCharacter(c)) {
            return parseUnquoted();
        }
        return std::nullopt;
    }

    std::optional<Value> parseDictionary() {
        std::optional<Dictionary> pairs = parseDictionaryContent();
        if (!pairs) {
            return std::nullopt;
        }
        // The pair list ends without an error at whatever is not a key; here that has to be the
        // closing brace.
        if (!skipSpaceAndComments() || text_[pos_] != '}') {
            return fail();
        }
        ++pos_;
        return Value(std::move(*pairs));
    }

    // `key = value;` pairs, up to the first thing that is not a key; `key;` stands for `key = key;`.
    std::optional<Dictionary> parseDictionaryContent() {
        Dictionary pairs;
        std::optional<std::string> key = parseKey();
        while (key) {
            if (!skipSpaceAndComments()) {
                return fail();
            }
            // The semicolon is not consumed here but by the check after the branches, which both
            // forms share.
            if (text_[pos_] == ';') {
                // Copied before the key is moved from, since key and value come from the same
                // string.
                Value same(*key);
                pairs.set(std::move(*key), std::move(same));
            } else if (text_[pos_] == '=') {
                ++pos_;
                std::optional<Value> value = parseObject(true);
                if (!value) {
                    return fail();
                }
                pairs.set(std::move(*key), std::move(*value));
            } else {
                return fail();
            }
            if (!skipSpaceAndComments() || text_[pos_] != ';') {
                return fail();
            }
            ++pos_;
            key = parseKey();
        }
        // A missing key ends the loop both at the regular end and after a broken quoted key; only
        // the flag separates the two.
        if (failed_) {
            return std::nullopt;
        }
        return pairs;
    }

    // Elements separated by commas; a comma after the last one is allowed.
    std::optional<Value> parseArray() {
        Array elements;
        std::optional<Value> element = parseObject(false);
        while (element) {
            elements.push_back(std::move(*element));
            if (!skipSpaceAndComments()) {
                return fail();
            }
            if (text_[pos_] != ',') {
                break;
            }
            ++pos_;
            element = parseObject(false);
        }
        // `element` is empty after a trailing comma and after an error alike, hence the flag. `(
        // a,, b )` fails because the second comma is not `)`.
        if (failed_ || !skipSpaceAndComments() || text_[pos_] != ')') {
            return fail();
        }
        ++pos_;
        return Value(std::move(elements));
    }

    // Pairs of hex digits, white space allowed between pairs, up to ">".
    std::optional<Value> parseData() {
        Data data;
        while (true) {
            // Comments are not recognised between the angle brackets: a slash there is no hex
            // digit and fails below.
            while (!atEnd() && isSpace(text_[pos_])) {
                ++pos_;
            }
            if (atEnd()) {
                return fail();
            }
            if (text_[pos_] == '>') {
                ++pos_;
                return Value(std::move(data));
            }
            int high = hexValue(text_[pos_]);
            // The two digits must be adjacent: in `<0 f>` the low one is a space and gives -1.
            int low = pos_ + 1 < text_.size() ? hexValue(text_[pos_ + 1]) : -1;
            if (high < 0 || low < 0) {
                return fail();
            }
            data.bytes.push_back(static_cast<std::uint8_t>((high << 4) | low));
            pos_ += 2;
        }
    }

    std::string parseUnquoted() {
        std::string text;
        while (!atEnd() && isUnquotedCharacter(text_[pos_])) {
            // The cast loses nothing, since bare characters are all ASCII.
            text.push_back(static_cast<char>(text_[pos_]));
            ++pos_;
        }
        return text;
    }

    // After the opening quote, up to the same quote; backslash escapes as in C, plus \Uxxxx.
    std::optional<std::string> parseQuoted(char32_t quote) {
        std::string text;
        // A quote behind a backslash does not end the loop, because escaped() consumes it before
        // this test sees it.
        while (!atEnd() && text_[pos_] != quote) {
            char32_t c = text_[pos_++];
            if (c == '\\') {
                // Nothing is left to escape; the check after the loop then reports the missing
                // quote.
                if (atEnd()) {
                    break;
                }
                c = escaped();
            }
            appendUtf8(text, c);
        }
        if (atEnd()) {
            return fail();
        }
        ++pos_;
        return text;
    }

    // The character a backslash sequence stands for; the backslash is already consumed.
    char32_t escaped() {
        char32_t c = text_[pos_++];
        switch (c) {
            case 'a':
                return '\a';
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            case 'v':
                return '\v';
            case 'U': {
                char32_t code = 0;
                // Takes up to four hex digits and stops early at anything else, leaving that
                // character for the string.
                for (int digits = 0; digits < 4 && !atEnd() && hexValue(text_[pos_]) >= 0; ++digits) {
                    code = (code << 4) | static_cast<char32_t>(hexValue(text_[pos_++]));
                }
                return code;
            }
            default:
                break;
        }
        // One to three octal digits, kept to one byte: \101 goes 1, 8, 65, the letter A, while
        // \777 makes 511 and is cut to 255.
        if (c >= '0' && c <= '7') {
            char32_t code = c - '0';
            for (int digits = 1; digits < 3 && !atEnd() && text_[pos_] >= '0' && text_[pos_] <= '7';
                 ++digits) {
                code = (code << 3) | (text_[pos_++] - '0');
            }
            return code & 0xFF;
        }
        return c;  // \" \' \\ and any other character stand for themselves
    }

    std::u32string text_;
    // Index of the next unread character, at most text_.size().
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;
};

}  // namespace

std::optional<Value> parseTextPropertyList(std::string_view bytes) {
    Parser parser(decode(bytes));
    return parser.parseDocument();
}

}  // namespace novra::plist
