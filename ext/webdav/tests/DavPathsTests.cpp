// Request paths, escaping and the names taken back out of listed hrefs.
#include "client/DavPaths.h"

#include <gtest/gtest.h>

using namespace webdav;

namespace {

// One join case: the configured base, an item path that may use '/' or '\', whether the item is a
// collection, and the request path bytes expected back.
struct PathCase {
    const wchar_t* base;
    const wchar_t* path;
    bool collection;
    const char* expected;
};

// The cases show the join getting exactly one slash whichever side carries it, backslashes turned
// into '/', and a collection given a trailing slash, so {"dav/", "\docs\", true} gives
// "dav/docs/". With both base and path empty the result is the root "/".
TEST(DavPaths, JoinsBaseAndItemPathWithOneSlash) {
    const PathCase cases[] = {
        {L"dav", L"/docs/a.txt", false, "dav/docs/a.txt"},
        {L"dav", L"/docs", true, "dav/docs/"},
        {L"dav", L"docs\\a.txt", false, "dav/docs/a.txt"},
        {L"dav/", L"/docs", false, "dav/docs"},
        {L"dav/", L"\\docs\\", true, "dav/docs/"},
        {L"", L"/docs/a.txt", false, "docs/a.txt"},
        {L"", L"docs", true, "docs/"},
        {L"", L"/", true, "/"},
        {L"", L"", true, "/"},
        {L"dav", L"", true, "dav/"},
        {L"a/b", L"/c", false, "a/b/c"},
    };
    for (const PathCase& c : cases) {
        std::string got;
        // The expected text is streamed as the failure message, so a failing case names itself;
        // ASSERT ends the test at the first path BuildRequestPath refuses.
        ASSERT_TRUE(BuildRequestPath(c.base, c.path, c.collection, kCodePageUtf8, &got)) << c.expected;
        EXPECT_EQ(got, c.expected);
    }
}

// Only letters, digits, '-', '.', '_', '~' and the separator '/' pass through. Every other byte of
// the UTF-8 form becomes %XX in upper-case hex, so U+00E4 gives %C3%A4. A literal '%' becomes %25,
// which keeps "%00" from being read back as a NUL.
TEST(DavPaths, EscapesEveryByteOutsideTheUnreservedSet) {
    struct EscapeCase {
        const wchar_t* path;
        const char* expected;
    };
    const EscapeCase cases[] = {
        {L"a b\u00e4", "a%20b%C3%A4"},
        {L"x?y#z", "x%3Fy%23z"},                               // no query or fragment can start
        {L"r\r\nHost: evil", "r%0D%0AHost%3A%20evil"},          // nor a new header line
        {L"100%;a=b&c@d", "100%25%3Ba%3Db%26c%40d"},
        {L"~user/-._", "~user/-._"},
        {L"%00", "%2500"},
        {L"\"<>{}|^[]`'", "%22%3C%3E%7B%7D%7C%5E%5B%5D%60%27"},
        {L"dir\\file", "dir/file"},
        {L"\x7f\x01", "%7F%01"},
    };
    for (const EscapeCase& c : cases) {
        std::string got;
        ASSERT_TRUE(EscapePath(c.path, kCodePageUtf8, &got)) << c.expected;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DavPaths, RefusesWhatCannotBeSentRatherThanCuttingIt) {
    std::string got;
    bool tooLong = false;
    // At one character over kMaxRequestPath the call fails, reports tooLong, and leaves the output
    // empty rather than holding a cut path.
    EXPECT_FALSE(EscapePath(std::wstring(kMaxRequestPath, L'a') + L"b", kCodePageUtf8, &got, &tooLong));
    EXPECT_TRUE(tooLong);
    EXPECT_TRUE(got.empty());
    // Exactly kMaxRequestPath characters, none needing escapes, is still accepted, so the bound is
    // inclusive.
    EXPECT_TRUE(EscapePath(std::wstring(kMaxRequestPath, L'a'), kCodePageUtf8, &got));
    // A lone surrogate has no UTF-8 form.
    EXPECT_FALSE(EscapePath(L"a\xD800", kCodePageUtf8, &got, &tooLong));
    // tooLong was true from the first call, so reading false here shows each call writes it,
    // telling an encoding failure apart from a length failure.
    EXPECT_FALSE(tooLong);
}

// depth is the number of components in the listed folder's path. The component at that index is
// the entry's name, and anything after it marks a folder, so "/dav/docs/deep/er/x" at depth 2
// yields folder "deep". A scheme and host are dropped first. The folder itself, ".", "..", a
// backslash or a control character give kSkip with an empty name.
TEST(DavPaths, TakesEntryNamesOutOfListedHrefs) {
    struct HrefCase {
        const wchar_t* href;
        int depth;
        HrefEntry kind;
        const wchar_t* name;
    };
    const HrefCase cases[] = {
        {L"/dav/docs/", 2, HrefEntry::kSkip, L""},  // the listed folder itself
        {L"/dav/docs/a.txt", 2, HrefEntry::kFile, L"a.txt"},
        {L"/dav/docs/sub/", 2, HrefEntry::kFolder, L"sub"},
        {L"http://host:8080/dav/docs/a.txt", 2, HrefEntry::kFile, L"a.txt"},
        {L"https://host/dav/docs/sub/", 2, HrefEntry::kFolder, L"sub"},
        {L"/docs/My Docs/", 1, HrefEntry::kFolder, L"My Docs"},
        {L"/a.txt", 0, HrefEntry::kFile, L"a.txt"},
        {L"/dav/docs/..", 2, HrefEntry::kSkip, L""},
        {L"/dav/docs/./", 2, HrefEntry::kSkip, L""},
        {L"/dav/docs/a\\b", 2, HrefEntry::kSkip, L""},
        {L"/dav/docs/a\x01.txt", 2, HrefEntry::kSkip, L""},
        {L"/dav/docs/tab\there", 2, HrefEntry::kSkip, L""},
        {L"/dav/docs/deep/er/x", 2, HrefEntry::kFolder, L"deep"},
    };
    for (const HrefCase& c : cases) {
        std::wstring name;
        EXPECT_EQ(EntryFromHref(c.href, c.depth, &name), c.kind) << c.href;
        EXPECT_EQ(name, c.name) << c.href;
    }
}

// Components are the non-empty pieces between slashes: "dav/docs/" has two and "/" has none.
TEST(DavPaths, ListingDepthCountsTheRequestPathsComponents) {
    EXPECT_EQ(ListingDepth("dav/docs/", true), 2);
    EXPECT_EQ(ListingDepth("dav/", true), 1);
    EXPECT_EQ(ListingDepth("docs/", false), 1);
    EXPECT_EQ(ListingDepth("/", false), 0);
}

} // namespace
