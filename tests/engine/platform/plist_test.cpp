/*
 * Checks the property-list reader and writer against each other and against literal XML. The
 * round-trip tests send a json value through writePlist and back through parsePlist, while the
 * others feed hand-written text to the reader or search the writer's output. parsePlist answers on
 * two levels: an empty optional when the text as a whole is no property list, and a value holding
 * the remaining entries when only single entries are bad. Dropped content shows up only in the
 * log, so these tests also query the lines captured by the fixture through logged().
 */
#include "engine/platform/plist.h"

#include <limits>

#include "engine/platform/support/platform_fixture.h"

using engine::parsePlist;
using engine::writePlist;
using nlohmann::json;

namespace {

class PlistTest : public testing_support::PlatformTest {};

TEST_F(PlistTest, NestedValuesSurviveARoundTrip) {
    // The numbers span both 64-bit ranges, so neither a signed nor an unsigned type alone can hold
    // them all. The texts are awkward for XML: blank text may be trimmed, "]]>" ends a CDATA
    // section, a parser normalises a raw "\r\n" to "\n", and 0x01 and 0x1f are not legal XML 1.0
    // characters.
    json value = {
        {"flags", {{"on", true}, {"off", false}}},
        {"numbers",
         {0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
          std::numeric_limits<uint64_t>::max()}},
        {"reals", {1.5, 0.1, -2.5e-300, 3.0, 1e21}},
        {"texts",
         {"", "   ", "plain", "<tag> & \"quotes\" 'single' ]]>", "line\nbreak\r\nand\ttab", "\x01\x1f", "確定 €"}},
        {"a & <key>", "escaped key"},
        {"deep", {{"list", json::array({json::object(), json::array(), {{"x", {1, {{"y", "z"}}}}}})}}},
        {"empty", json::object()},
    };
    std::optional<json> back = parsePlist(writePlist(value));
    // Must be an ASSERT: dereferencing an empty optional below would be undefined behaviour.
    ASSERT_TRUE(back);
    // json compares numbers by value across kinds, so an integer 3 would pass for 3.0 here. The
    // kind checks that follow catch what this comparison cannot.
    EXPECT_EQ(*back, value);
    // A real that happens to be whole stays a real, an integer stays an integer.
    EXPECT_TRUE((*back)["reals"][3].is_number_float());
    EXPECT_TRUE((*back)["numbers"][0].is_number_integer());
}

TEST_F(PlistTest, WrittenDocumentHasTheUsualHeader) {
    std::string text = writePlist({{"download", 1}});
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this header.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n",
                         0),
              0u);
    EXPECT_NE(text.find("<key>download</key>"), std::string::npos);
    EXPECT_NE(text.find("<integer>1</integer>"), std::string::npos);
    EXPECT_NE(text.find("</plist>"), std::string::npos);
}

TEST_F(PlistTest, ReadsASpriteSheetAsOtherToolsWriteIt) {
    const char* sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
    <!-- written by a packer -->
    <dict>
        <key>frames</key>
        <dict>
            <key>btn.png</key>
            <dict>
                <key>frame</key>
                <string>{{2,4},{100,50}}</string>
                <key>rotated</key>
                <true/>
                <key>note</key>
                <string><![CDATA[a <raw> part]]> and text</string>
            </dict>
        </dict>
        <key>metadata</key>
        <dict>
            <key>format</key>
            <integer> 2 </integer>
            <key>scale</key>
            <real>0.5</real>
            <key>blob</key>
            <data>
                AAEC
            </data>
            <key>made</key>
            <date>2026-01-01T00:00:00Z</date>
        </dict>
    </dict>
</plist>
)";
    std::optional<json> value = parsePlist(sheet);
    ASSERT_TRUE(value);
    const json& frame = (*value)["frames"]["btn.png"];
    // The braces stay plain text; splitting the rectangle into numbers is left to the caller.
    EXPECT_EQ(frame["frame"], "{{2,4},{100,50}}");
    EXPECT_EQ(frame["rotated"], true);
    // The CDATA part and the ordinary text after it are joined into one string, and the markup
    // inside the CDATA is kept literally.
    EXPECT_EQ(frame["note"], "a <raw> part and text");
    // The element holds " 2 ", so blanks around an integer are tolerated.
    EXPECT_EQ((*value)["metadata"]["format"], 2);
    EXPECT_EQ((*value)["metadata"]["scale"], 0.5);
    // Data comes back as its base64 text without the surrounding line breaks, not as decoded
    // bytes; a date likewise stays a string.
    EXPECT_EQ((*value)["metadata"]["blob"], "AAEC");
    EXPECT_EQ((*value)["metadata"]["made"], "2026-01-01T00:00:00Z");
}

TEST_F(PlistTest, TextsThatAreNoPropertyListGiveNothingAndALogLine) {
    // In order: no text, broken markup, a dict without the plist root, a root without a value, and
    // a dict that is not closed before its parent.
    for (const char* text : {"", "not xml at all <", "<dict><key>a</key><true/></dict>", "<plist version=\"1.0\"/>",
                             "<plist><dict><key>a</key></plist>"}) {
        // Without this, the warning from the previous text would satisfy the check for this one.
        logLines.clear();
        EXPECT_FALSE(parsePlist(text)) << text;
        EXPECT_TRUE(logged("plist", engine::LogLevel::Warning)) << text;
    }
}

TEST_F(PlistTest, MalformedEntriesAreSkippedAndTheRestIsKept) {
    const char* text = R"(<plist version="1.0"><dict>
        <key>lonely</key>
        <key>good</key><integer>7</integer>
        <string>value without key</string>
        <key>badInt</key><integer>12abc</integer>
        <key>badReal</key><real>fast</real>
        <key>unknown</key><colour>red</colour>
        <key>list</key><array><integer>1</integer><integer>x</integer><false/></array>
        <key>last</key><string>kept</string>
        <key>dangling</key>
    </dict></plist>)";
    std::optional<json> value = parsePlist(text);
    ASSERT_TRUE(value);
    // "lonely" is followed by another key and so has no value, and the key after it still pairs
    // correctly. In the list only the "x" element drops out, leaving [1, false].
    EXPECT_EQ(*value, json({{"good", 7}, {"list", {1, false}}, {"last", "kept"}}));
    // Each fragment belongs to one skipped entry, so a single general warning would not be enough.
    for (const char* part : {"lonely", "no key", "12abc", "fast", "colour", "dangling"}) {
        EXPECT_TRUE(logged(part, engine::LogLevel::Warning)) << part;
    }
}

TEST_F(PlistTest, NestingBeyondTheLimitIsSkippedNotFollowed) {
    std::string text = "<plist><dict><key>ok</key><true/><key>deep</key>";
    // A reader that recursed once per level could run out of stack at 100,000 levels. The end tags
    // are balanced, so the text is well-formed and depth is the only reason to skip it. What is
    // stored under "deep" is not checked.
    for (int i = 0; i < 100000; ++i) text += "<array>";
    for (int i = 0; i < 100000; ++i) text += "</array>";
    text += "</dict></plist>";
    std::optional<json> value = parsePlist(text);
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["ok"], true);
    EXPECT_TRUE(logged("nesting", engine::LogLevel::Warning));
}

TEST_F(PlistTest, ValuesWithoutAPropertyListFormAreLeftOut) {
    // A null in a dict drops its key, while a null in an array closes the gap: 2 moves from index
    // 2 to index 1.
    json value = {{"keep", 1}, {"gone", nullptr}, {"list", {1, nullptr, 2}}};
    std::optional<json> back = parsePlist(writePlist(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, json({{"keep", 1}, {"list", {1, 2}}}));
    EXPECT_TRUE(logged("gone", engine::LogLevel::Warning));
}

}  // namespace
