/*
 * Checks the text parser through parseTextPropertyList() alone. Two tables drive it: one pairs
 * inputs with the exact Value expected, the other lists inputs that must yield nothing. Each row
 * carries a name, streamed into the assertion so that a failure points to its row.
 */
#include "platform/plist/text_property_list.h"

#include <gtest/gtest.h>

#include <string>

namespace novra::plist {
namespace {

// Goes through set() as the parser does, so the order, which equality compares, follows the list.
// The pairs are copied because an initializer_list exposes only const elements.
Dictionary dictionaryOf(std::initializer_list<std::pair<std::string, Value>> pairs) {
    Dictionary dictionary;
    for (const auto& [key, value] : pairs) {
        dictionary.set(key, value);
    }
    return dictionary;
}

struct AcceptedCase {
    const char* name;
    // A std::string rather than a char pointer, so that an input can hold NUL bytes, as the UTF-16
    // row does with its explicit length of 14.
    std::string input;
    Value expected;
};

TEST(TextPropertyListTest, ReadsWellFormedDocuments) {
    // Expected strings are UTF-8 whatever the input encoding: the Latin-1 byte E9 comes back as C3
    // A9.
    const AcceptedCase cases[] = {
        {"bare word", "hello", Value("hello")},
        {"bare characters", "  /usr/local/bin:$PATH_x-1.2 ", Value("/usr/local/bin:$PATH_x-1.2")},
        {"quoted with escapes", R"("a\"b\\c\n\t\101\U00e9'")", Value("a\"b\\c\n\tA\xC3\xA9'")},
        {"single quotes", "'it\"s'", Value("it\"s")},
        {"empty dictionary", "{}", Value(Dictionary{})},
        {"dictionary", "{ Name = \"Tool\"; Version = 1.2; Flags = (a, \"b c\",); Blob = <0fbd 77\n1c>; }",
         Value(dictionaryOf({{"Name", Value("Tool")},
                             {"Version", Value("1.2")},
                             {"Flags", Value(Array{Value("a"), Value("b c")})},
                             {"Blob", Value(Data{{0x0f, 0xbd, 0x77, 0x1c}})}}))},
        {"key shortcut and repeated key", "{ a; b = 1; b = 2; }",
         Value(dictionaryOf({{"a", Value("a")}, {"b", Value("2")}}))},
        {"nested", "{ outer = { inner = ( (), {} ); }; }",
         Value(dictionaryOf(
             {{"outer",
               Value(dictionaryOf({{"inner", Value(Array{Value(Array{}), Value(Dictionary{})})}}))}}))},
        {"comments", "// heading\n{ /* note */ a = b; // trailing\n}\n/* end */",
         Value(dictionaryOf({{"a", Value("b")}}))},
        {"empty array and data", "( <>, () )", Value(Array{Value(Data{}), Value(Array{})})},
        {"pairs without braces", "\"greeting\" = \"hello\";\nfarewell = bye;",
         Value(dictionaryOf({{"greeting", Value("hello")}, {"farewell", Value("bye")}}))},
        {"UTF-8 with mark", "\xEF\xBB\xBF{ k = \"\xC3\xA9t\xC3\xA9\"; }",
         Value(dictionaryOf({{"k", Value("\xC3\xA9t\xC3\xA9")}}))},
        {"UTF-16 little endian", std::string("\xFF\xFE{\0a\0=\0b\0;\0}\0", 14),
         Value(dictionaryOf({{"a", Value("b")}}))},
        {"Latin-1 bytes in a string", "\"caf\xE9\"", Value("caf\xC3\xA9")},
    };
    for (const auto& testCase : cases) {
        std::optional<Value> parsed = parseTextPropertyList(testCase.input);
        // Fatal, because the next line dereferences the result; rows after the failing one are
        // then not run.
        ASSERT_TRUE(parsed.has_value()) << testCase.name;
        EXPECT_EQ(*parsed, testCase.expected) << testCase.name;
    }
}

TEST(TextPropertyListTest, RejectsMalformedDocuments) {
    // Some rows mark one boundary each: `a = b; c` fails because the key c meets the end before a
    // semicolon, `hello world` because neither = nor ; follows the first word. The last row nests
    // 100000 parentheses, far over the limit of 512, so it has to fail by count and not by running
    // out of stack.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"only white space and comments", "  \n// nothing\n/* here */ "},
        {"binary garbage", std::string("\x00\x01\xFE\x7F garbage", 12)},
        {"unterminated string", "\"abc"},
        {"backslash at the end", "\"abc\\"},
        {"missing semicolon", "{ a = b }"},
        {"missing value", "{ a = ; }"},
        {"unterminated dictionary", "{ a = b;"},
        {"junk after dictionary", "{ a = b; } c"},
        {"unterminated array", "( a, b"},
        {"array without commas", "( a b )"},
        {"double comma", "( a,, b )"},
        {"odd hex digits", "<0fb>"},
        {"non-hex data", "<zz>"},
        {"split hex pair", "<0 f>"},
        {"two words", "hello world"},
        {"unfinished pairs without braces", "a = b; c"},
        {"truncated XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
        {"stray character", "{ a = b; } ;"},
        {"too deep", std::string(100000, '(') + std::string(100000, ')')},
    };
    for (const auto& [name, input] : cases) {
        // Not fatal, so one wrongly accepted input does not hide the others.
        EXPECT_FALSE(parseTextPropertyList(input).has_value()) << name;
    }
}

}  // namespace
}  // namespace novra::plist
