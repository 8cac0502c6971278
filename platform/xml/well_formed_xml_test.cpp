/*
 * Compares verdicts for small documents given whole, then checks that cutting a document into
 * single bytes changes nothing and that an error is final.
 */
#include "platform/xml/well_formed_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace novra::xml {
namespace {

// Also serves as the source of the truncated documents below, which are cut from its beginning.
const std::string kBookmarks =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
    "  <bookmark href=\"file:///home/u/a%20b.txt\" added=\"2026-01-02T03:04:05Z\">\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><bookmark:applications>"
    "<bookmark:application name=\"Editor\" exec=\"&apos;editor %u&apos;\" count=\"2\"/>"
    "</bookmark:applications></metadata></info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

TEST(WellFormedXmlTest, JudgesWholeDocuments) {
    struct Case {
        std::string name;
        std::string document;
        Verdict expected;
    };
    // Each entity repeats the one before ten times: a is 10 characters, b 100, and h 100 million,
    // so the ten references in the body would expand to a billion characters from a very short
    // document.
    const std::string laughs =
        "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<l>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</l>";
    // Documents containing zero bytes are built with an explicit length, since a plain literal
    // would end at the first one. In the bad UTF-8 case, C3 needs a continuation byte and 28 is
    // not one.
    const Case cases[] = {
        {"bookmarks", kBookmarks, Verdict::wellFormed},
        {"one element", "<a/>", Verdict::wellFormed},
        {"utf-8 mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", Verdict::wellFormed},
        {"utf-16 with its mark", std::string("\xFF\xFE<\0a\0/\0>\0", 10), Verdict::wellFormed},
        {"external entity, not fetched", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
         Verdict::wellFormed},
        {"cut short", kBookmarks.substr(0, kBookmarks.size() / 2), Verdict::malformed},
        {"nothing but blanks", "  \n", Verdict::malformed},
        {"no element", "", Verdict::malformed},
        {"two roots", "<a/><b/>", Verdict::malformed},
        {"mismatched tags", "<a><b></a></b>", Verdict::malformed},
        {"not xml", "[General]\nkey=value\n", Verdict::malformed},
        {"zero bytes", std::string("\0\0\0\0", 4), Verdict::malformed},
        {"bad utf-8", "<a>\xC3\x28</a>", Verdict::malformed},
        {"expansion out of bounds", laughs, Verdict::malformed},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-private-8\"?><a/>", Verdict::unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(checkWellFormed(c.document), c.expected) << c.name;
}

TEST(WellFormedXmlTest, APieceAtATimeGivesTheSameVerdict) {
    // The cut at 200 bytes falls inside the value of the "added" attribute, so this document must
    // be malformed either way.
    for (const std::string& document : {kBookmarks, kBookmarks.substr(0, 200)}) {
        WellFormedCheck check;
        for (char byte : document) check.feed(std::string_view(&byte, 1));
        EXPECT_EQ(check.finish(), checkWellFormed(document)) << document.size();
    }
    WellFormedCheck afterError;
    // The mismatched tag settles the verdict, and the piece after it, well-formed on its own, must
    // not change it.
    afterError.feed("<a></b>");
    afterError.feed("<c/>");
    EXPECT_EQ(afterError.finish(), Verdict::malformed);
}

}  // namespace
}  // namespace novra::xml
