/*
 * Pins the two pieces of a signed request as exact text: form encoding of a value, and a keyed
 * signature over a list of values.
 */
#include "app/utils/gm_http_util.h"

#include <gtest/gtest.h>

namespace {

TEST(GmHttpUtil, FormEncodingKeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(gm_http_util::url_encode("aZ09-_.*"), "aZ09-_.*");
    // A space turns into a plus sign, so a literal plus has to be escaped as %2B, as the next case
    // shows.
    EXPECT_EQ(gm_http_util::url_encode("Ann #1 & co"), "Ann+%231+%26+co");
    EXPECT_EQ(gm_http_util::url_encode("a+b=c/d?e~f"), "a%2Bb%3Dc%2Fd%3Fe%7Ef");
    // Escaping goes byte by byte: the two UTF-8 bytes of this letter give two escapes.
    EXPECT_EQ(gm_http_util::url_encode("é"), "%C3%A9");
    // The explicit length keeps the zero byte, which would otherwise end the string at once.
    EXPECT_EQ(gm_http_util::url_encode(std::string("\0\n", 2)), "%00%0A");
    EXPECT_EQ(gm_http_util::url_encode(""), "");
}

TEST(GmHttpUtil, TheSignatureIsAnHmacOfTheValuesJoinedWithAmpersands) {
    // RFC 4231, test case 2.
    EXPECT_EQ(gm_http_util::make_sign("Jefe", {"what do ya want for nothing?"}),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The join puts an ampersand between "want " and "or", so the pair signs the same text as the
    // single value. The order of the values therefore counts too.
    EXPECT_EQ(gm_http_util::make_sign("Jefe", {"what do ya want ", "or nothing?"}),
              gm_http_util::make_sign("Jefe", {"what do ya want &or nothing?"}));
    EXPECT_NE(gm_http_util::make_sign("Jefe", {"a", "b"}), gm_http_util::make_sign("Jefe", {"b", "a"}));
}

}  // namespace
