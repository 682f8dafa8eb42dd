/*
 * Checks how the text of a fault rule is parsed, and how a book of such rules picks the one for a
 * request. A rule is a path, an equals sign, a fault and an optional count after a colon. Asking
 * the book for a path uses up one count of the rule that matches, so the order of the calls is
 * part of what is tested.
 */
#include "download_server/lib/faults.h"

#include <gtest/gtest.h>

namespace {

using download_server::Fault;
using download_server::FaultBook;
using download_server::FaultKind;
using download_server::parseFault;

TEST(FaultsTest, RulesFromTheCommandLine) {
    // One rule text with its expected parts. The status is 0 for faults that are not a status, and
    // times is -1 when the text has no count. For rejected texts only the first two fields are
    // read.
    struct Case {
        const char* text;
        bool ok;
        FaultKind kind;
        int status, times;
        const char* path;
    };
    // The rejected rows cover an unknown fault, the number 99, a zero and a non-numeric count, a
    // path without its leading slash, an empty path and a missing equals sign.
    const Case cases[] = {
        {"/slots/versions/version_ctrl=404", true, FaultKind::Status, 404, -1, "/slots/versions/version_ctrl"},
        {"/slots/versions/*=500:19", true, FaultKind::Status, 500, 19, "/slots/versions/*"},
        {"/slots/patches/2.pch=slow", true, FaultKind::Slow, 0, -1, "/slots/patches/2.pch"},
        {"/slots/patches/2.pch=truncate:1", true, FaultKind::Truncate, 0, 1, "/slots/patches/2.pch"},
        {"/slots/*=drop", true, FaultKind::Drop, 0, -1, "/slots/*"},
        {"/slots/a=chunked", true, FaultKind::Chunked, 0, -1, "/slots/a"},
        {"/slots/patches/2.info=wrong-md5", true, FaultKind::WrongMd5, 0, -1, "/slots/patches/2.info"},
        {"/slots/a=corrupt", true, FaultKind::Corrupt, 0, -1, "/slots/a"},
        {"/slots/a=not-json:3", true, FaultKind::NotJson, 0, 3, "/slots/a"},
        {"/slots/a=teapot", false, {}, 0, 0, ""},
        {"/slots/a=99", false, {}, 0, 0, ""},
        {"/slots/a=404:0", false, {}, 0, 0, ""},
        {"/slots/a=404:x", false, {}, 0, 0, ""},
        {"slots/a=404", false, {}, 0, 0, ""},
        {"=404", false, {}, 0, 0, ""},
        {"/slots/a", false, {}, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // New for each row, so a message left by an earlier row cannot satisfy the check.
        std::string error;
        auto fault = parseFault(c.text, &error);
        ASSERT_EQ(fault.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            // A rejected text gives no fault to dereference.
            continue;
        }
        EXPECT_EQ(fault->kind, c.kind) << c.text;
        EXPECT_EQ(fault->status, c.status) << c.text;
        EXPECT_EQ(fault->times, c.times) << c.text;
        EXPECT_EQ(fault->path, c.path) << c.text;
    }
}

TEST(FaultsTest, TheFirstMatchingRuleIsCountedDownThenTheNextApplies) {
    FaultBook book;
    book.add(*parseFault("/slots/versions/version_ctrl=500:2", nullptr));
    book.add(*parseFault("/slots/versions/*=404", nullptr));

    EXPECT_EQ(book.take("/slots/versions/version_ctrl")->status, 500);
    EXPECT_EQ(book.take("/slots/versions/version_ctrl")->status, 500);
    // The exact rule is spent after two answers, so the third request falls through to the
    // wildcard.
    EXPECT_EQ(book.take("/slots/versions/version_ctrl")->status, 404);
    // The star also covers deeper paths: "android/1.0.0" contains a slash of its own.
    EXPECT_EQ(book.take("/slots/versions/android/1.0.0")->status, 404);
    EXPECT_FALSE(book.take("/slots/patches/1.info"));
    book.clear();
    EXPECT_FALSE(book.take("/slots/versions/version_ctrl"));
}

}  // namespace
