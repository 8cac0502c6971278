/*
 * Runs the parser over one sample list in its XML and binary forms, over a small text list, and
 * over input that must be refused. The binary samples are made from XML by libplist itself, then
 * cut short or changed byte by byte to get damaged ones. The last test goes through real files in
 * a temporary folder.
 */
#include "platform/plist/property_list.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <string>

#include "platform/fs/whole_file.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra::plist {
namespace {

const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\"><dict>\n"
    "<key>CFBundleIdentifier</key><string>com.example.tool</string>\n"
    "<key>Count</key><integer>42</integer>\n"
    "<key>Ratio</key><real>0.5</real>\n"
    "<key>Enabled</key><true/>\n"
    "<key>Blob</key><data>AQID</data>\n"
    "<key>Items</key><array><string>a</string><string>b</string></array>\n"
    "</dict></plist>\n";

// The value kXml must give, in whichever format it is stored; change the two together.
Value expectedXmlValue() {
    Dictionary dictionary;
    dictionary.set("CFBundleIdentifier", Value("com.example.tool"));
    dictionary.set("Count", Value(std::int64_t{42}));
    dictionary.set("Ratio", Value(0.5));
    dictionary.set("Enabled", Value(true));
    dictionary.set("Blob", Value(Data{{1, 2, 3}}));
    dictionary.set("Items", Value(Array{Value("a"), Value("b")}));
    return Value(std::move(dictionary));
}

std::string binaryOf(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    // EXPECT, because the fatal ASSERT macros can only be used in functions that return void.
    EXPECT_NE(root, nullptr);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Copied with its length, as binary data contains NUL bytes, and before libplist's buffer is
    // freed.
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return binary;
}

TEST(PropertyListTest, ReadsXmlBinaryAndTextFormats) {
    EXPECT_EQ(parsePropertyList(kXml), expectedXmlValue());
    const std::string binary = binaryOf(kXml);
    ASSERT_TRUE(binary.starts_with("bplist00"));
    EXPECT_EQ(parsePropertyList(binary), expectedXmlValue());

    // Neither binary nor XML, so this reaches the text parser at the end of parsePropertyList.
    std::optional<Value> text = parsePropertyList("{ CFBundleIdentifier = com.example.tool; Data = <01>; }");
    ASSERT_TRUE(text.has_value());
    ASSERT_NE(stringForKey(*text, "CFBundleIdentifier"), nullptr);
    EXPECT_EQ(*stringForKey(*text, "CFBundleIdentifier"), "com.example.tool");
}

TEST(PropertyListTest, RejectsWhatNoFormatAccepts) {
    const std::string binary = binaryOf(kXml);
    // The garbage case passes its length of 17 because it has a NUL as third byte, where a plain
    // literal would end. Each truncated list keeps a valid start, so its format is recognised and
    // the refusal has to come from what is missing later.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"garbage", std::string("\x13\x37\x00\xFF{{ not a list", 17)},
        {"truncated binary", binary.substr(0, binary.size() / 2)},
        {"binary header only", "bplist00"},
        {"truncated XML", kXml.substr(0, kXml.size() / 2)},
        {"XML with an unknown element", "<plist version=\"1.0\"><thing/></plist>"},
    };
    for (const auto& [name, input] : cases) {
        EXPECT_FALSE(parsePropertyList(input).has_value()) << name;
    }
}

// A binary list may hold a NUL inside a text; libplist aborts the process when such a text is a key.
TEST(PropertyListTest, RefusesBinaryListsWithANulInAText) {
    const std::string xml =
        "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.tool</string>"
        "<key>K\xC3\xA9y</key><string>v</string></dict></plist>";
    const std::string binary = binaryOf(xml);
    // The undamaged list has to parse, otherwise the refusals below would prove nothing about the
    // NUL.
    ASSERT_TRUE(parsePropertyList(binary).has_value());
    // The accented letter does not fit ASCII, so this key is stored as UTF-16, two bytes a
    // character with the high byte first. The length is given because the literal starts with a
    // NUL.
    const std::string utf16Key("\0K\0\xE9\0y", 6);
    const std::pair<std::string, std::size_t> cases[] = {
        {"CFBundleIdentifier", 8},  // ASCII key: "CFBundle" NUL "dentifier"
        {utf16Key, 2},              // UTF-16 key: "K" U+0000 "y"
        {"com.example.tool", 3},    // a text that is no key
    };
    for (const auto& [text, nulAt] : cases) {
        std::string damaged = binary;
        const std::size_t at = damaged.find(text);
        ASSERT_NE(at, std::string::npos);
        // Overwriting in place keeps all lengths and offsets in the list valid, so the NUL is the
        // only damage.
        damaged[at + nulAt] = '\0';
        // A UTF-16 character needs both bytes cleared: 00 E9 at offset 2 becomes 00 00.
        if (text == utf16Key) damaged[at + nulAt + 1] = '\0';
        EXPECT_FALSE(parsePropertyList(damaged).has_value()) << text;
    }
}

TEST(PropertyListTest, ReadsFilesAndRefusesWhatIsNoRegularFile) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string file = tree.fileWithContent("Info.plist", kXml);
    tree.symlink("link.plist", file);
    tree.folder("folder.plist");

    EXPECT_EQ(readPropertyListFile(file), expectedXmlValue());
    // A link to a regular file is followed, while the folder and the missing file below give
    // nothing.
    EXPECT_EQ(readPropertyListFile(dir / "link.plist"), expectedXmlValue());
    EXPECT_FALSE(readPropertyListFile(dir / "folder.plist").has_value());
    EXPECT_FALSE(readPropertyListFile(dir / "missing.plist").has_value());
    EXPECT_EQ(fs::readWholeFile(file), kXml);
}

}  // namespace
}  // namespace novra::plist
