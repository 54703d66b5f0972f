// The multistatus parser: examples in the style of RFC 4918, answers captured from Apache, nginx and
// lighttpd (data/capture.py), and the rules of the walk.
#include "multistatus/Multistatus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace webdav;

namespace {

// WEBDAV_TEST_DATA is the data directory given by the build; a missing file reads as an empty
// string, which each caller asserts against.
std::string ReadData(const char* name) {
    std::ifstream file(std::string(WEBDAV_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The result is checked with EXPECT, so a wrong code is reported but the test goes on with
// whatever list the parser left. The expected argument lets a test ask for a failure code.
DavResponseList Parse(const std::string& text, XmlResult expected = kXmlOk) {
    DavResponseList list;
    EXPECT_EQ(ParseMultistatus(text.data(), text.size(), &list), expected);
    return list;
}

// Converts to UTC calendar fields; if the conversion fails, the zeroed struct is returned, so the
// field checks fail instead of reading garbage.
SYSTEMTIME Calendar(const FILETIME& time) {
    SYSTEMTIME calendar{};
    FileTimeToSystemTime(&time, &calendar);
    return calendar;
}

// RFC 4918, 9.1.5 (allprop) in substance, with another prefix and a second, failing propstat first.
constexpr char kRfcAllprop[] = R"(<?xml version="1.0" encoding="utf-8" ?>
<multistatus xmlns="DAV:">
  <response>
    <href>/container/</href>
    <propstat>
      <prop xmlns:R="http://ns.example.com/boxschema/">
        <R:bigbox><R:BoxType>Box type A</R:BoxType></R:bigbox>
        <R:author><R:Name>Hadrian</R:Name></R:author>
        <creationdate>1997-12-01T17:42:21-08:00</creationdate>
        <displayname>Example collection</displayname>
        <resourcetype><collection/></resourcetype>
        <supportedlock>
          <lockentry><lockscope><exclusive/></lockscope><locktype><write/></locktype></lockentry>
          <lockentry><lockscope><shared/></lockscope><locktype><write/></locktype></lockentry>
        </supportedlock>
      </prop>
      <status>HTTP/1.1 200 OK</status>
    </propstat>
  </response>
  <response>
    <href>/container/front.html</href>
    <propstat>
      <prop><R:bigbox xmlns:R="http://ns.example.com/boxschema/"/></prop>
      <status>HTTP/1.1 404 Not Found</status>
    </propstat>
    <propstat>
      <prop>
        <creationdate>1997-12-01T18:27:21-08:00</creationdate>
        <getcontentlength>4525</getcontentlength>
        <getlastmodified>Mon, 12 Jan 1998 09:25:56 GMT</getlastmodified>
        <resourcetype/>
        <lockdiscovery>
          <activelock>
            <locktype><write/></locktype>
            <lockscope><exclusive/></lockscope>
            <depth>Infinity</depth>
            <owner><href>http://example.org/~ejw/contact.html</href></owner>
            <timeout>Second-604800</timeout>
            <locktoken><href>urn:uuid:e71d4fae-5dec-22d6-fea5-00a0c91e6be4</href></locktoken>
          </activelock>
        </lockdiscovery>
      </prop>
      <status>HTTP/1.1 200 OK</status>
    </propstat>
  </response>
</multistatus>)";

// others keeps each property outside DAV: as a flat node list in document order: others[0][0] is
// bigbox and others[0][1] is its BoxType child carrying the text. The two supportedlock entries
// become lockEntries in order.
TEST(Multistatus, ReadsTheRfcExample) {
    const DavResponseList list = Parse(kRfcAllprop);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].href, "/container/");
    const DavProps* folder = FindOkProps(list[0]);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->collection);
    EXPECT_EQ(folder->displayName, "Example collection");
    EXPECT_EQ(folder->others.size(), 2u);
    EXPECT_EQ(folder->others[0][0].name, "bigbox");
    EXPECT_EQ(folder->others[0][1].text, "Box type A");
    ASSERT_EQ(folder->lockEntries.size(), 2u);
    EXPECT_EQ(folder->lockEntries[1].scope, kLockScopeShared);
    EXPECT_EQ(folder->lockEntries[1].type, kLockTypeWrite);
    const SYSTEMTIME created = Calendar(folder->creationTime);
    EXPECT_EQ(created.wDay, 2);  // 17:42 at -08:00 is 01:42 UTC the next day
    EXPECT_EQ(created.wHour, 1);

    // 404 first, 200 second: the properties come from the second.
    ASSERT_EQ(list[1].propstats.size(), 2u);
    // Every propstat is kept with its code and reason phrase, while FindOkProps returns the props
    // of the one whose status is 200.
    EXPECT_EQ(list[1].propstats[0].status, 404);
    EXPECT_EQ(list[1].propstats[0].reason, "Not Found");
    const DavProps* file = FindOkProps(list[1]);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contentLength, 4525);
    EXPECT_FALSE(file->collection);
    // FindLock matches both scope and type against the active locks; the shared write query below
    // finds nothing.
    const DavActiveLock* lock = FindLock(*file, kLockScopeExclusive, kLockTypeWrite);
    ASSERT_TRUE(lock);
    // The depth text "Infinity" maps to kDepthInfinity, and owner and token take the text of their
    // inner href.
    EXPECT_EQ(lock->depth, kDepthInfinity);
    EXPECT_EQ(lock->owner, "http://example.org/~ejw/contact.html");
    EXPECT_EQ(lock->timeout, "Second-604800");
    EXPECT_EQ(lock->token, "urn:uuid:e71d4fae-5dec-22d6-fea5-00a0c91e6be4");
    EXPECT_FALSE(FindLock(*file, kLockScopeShared, kLockTypeWrite));
}

// Each capture holds four responses: two files and two folders, all last modified in 2026, with
// one file holding an exclusive write lock. hrefs are compared in decoded form, with a plain space
// and the raw UTF-8 bytes C3 A4.
TEST(Multistatus, ReadsAnswersCapturedFromTheThreeServers) {
    for (const char* name : {"apache.xml", "nginx.xml", "lighttpd.xml"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadData(name);
        ASSERT_FALSE(text.empty());
        const DavResponseList list = Parse(text);
        ASSERT_EQ(list.size(), 4u);
        int files = 0, folders = 0, locked = 0;
        for (const DavResponse& response : list) {
            ASSERT_TRUE(response.hrefValid);
            const DavProps* props = FindOkProps(response);
            ASSERT_TRUE(props) << response.href;
            EXPECT_TRUE(props->hasLastWriteTime);
            EXPECT_EQ(Calendar(props->lastWriteTime).wYear, 2026);
            props->collection ? ++folders : ++files;
            if (response.href == "/dav/a b.txt") {
                EXPECT_EQ(props->contentLength, 5);
            }
            if (response.href == "/dav/\xC3\xA4.txt") {
                const DavActiveLock* lock = FindLock(*props, kLockScopeExclusive, kLockTypeWrite);
                ASSERT_TRUE(lock);
                EXPECT_FALSE(lock->token.empty());
                ++locked;
            }
        }
        EXPECT_EQ(files, 2);
        EXPECT_EQ(folders, 2);
        EXPECT_EQ(locked, 1);
    }
}

// Elements are matched by namespace URI, not by prefix. An m prefix bound to another URI is
// ignored, while response and href in DAV: count under any document element.
TEST(Multistatus, MatchesOnlyTheDavNamespace) {
    EXPECT_TRUE(Parse("<m:multistatus xmlns:m='urn:other'><m:response><m:href>/a</m:href></m:response></m:multistatus>")
                    .empty());
    // The document element's own name does not matter.
    EXPECT_EQ(Parse("<x xmlns:D='DAV:'><D:response><D:href>/a</D:href></D:response></x>").size(), 1u);
    // Unprefixed elements without a default namespace are not DAV: elements.
    EXPECT_TRUE(Parse("<multistatus><response><href>/a</href></response></multistatus>").empty());
}

// Only resourcetype's first child is looked at. X:principal comes first, so the later D:collection
// is ignored and the item is not a collection.
TEST(Multistatus, ResourceTypeCountsOnlyItsFirstChild) {
    const DavResponseList list = Parse(
        "<D:multistatus xmlns:D='DAV:' xmlns:X='urn:x'><D:response><D:href>/a/</D:href><D:propstat><D:prop>"
        "<D:resourcetype><X:principal/><D:collection/></D:resourcetype></D:prop>"
        "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>");
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(FindOkProps(list[0]));
    EXPECT_FALSE(FindOkProps(list[0])->collection);
}

// Two rules meet in one document. Within a prop the first getcontentlength (7) wins over the later
// 9. Across the two prop elements of one propstat, the last one replaces the earlier value 1.
TEST(Multistatus, OnlyTheFirstOccurrenceOfAPropertyCountsAndTheLastPropDoes) {
    const DavResponseList list = Parse(
        "<D:multistatus xmlns:D='DAV:'><D:response><D:href>/a</D:href><D:propstat>"
        "<D:prop><D:getcontentlength>1</D:getcontentlength></D:prop>"
        "<D:prop><D:getcontentlength>7</D:getcontentlength><D:getcontentlength>9</D:getcontentlength></D:prop>"
        "<D:status>HTTP/1.1 200</D:status></D:propstat></D:response></D:multistatus>");
    ASSERT_EQ(list.size(), 1u);
    const DavProps* props = FindOkProps(list[0]);  // a status line without a reason phrase counts
    ASSERT_TRUE(props);
    EXPECT_EQ(props->contentLength, 7);
}

// 5000000000 exceeds 2^32, so contentLength must hold 64 bits to read it back whole.
TEST(Multistatus, LengthsAreSixtyFourBits) {
    const DavResponseList list = Parse(
        "<D:multistatus xmlns:D='DAV:'><D:response><D:href>/big</D:href><D:propstat><D:prop>"
        "<D:getcontentlength>5000000000</D:getcontentlength></D:prop>"
        "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(FindOkProps(list[0])->contentLength, 5000000000LL);
}

// An escape takes two hex digits in either case. %00, a cut escape or non-hex digits make the
// whole href invalid, so no NUL or stray '%' reaches a name.
TEST(Multistatus, DecodesHrefsAndRefusesBadEscapes) {
    struct HrefCase {
        const char* text;
        bool valid;
        const char* decoded;
    };
    const HrefCase cases[] = {
        {"/dav/My%20Docs/", true, "/dav/My Docs/"},
        {"/dav/%c3%a4%C3%A4", true, "/dav/\xC3\xA4\xC3\xA4"},
        {"/plain", true, "/plain"},
        {"/a%00b", false, ""},
        {"/a%2", false, ""},
        {"/a%zz", false, ""},
        {"/a%", false, ""},
    };
    for (const HrefCase& c : cases) {
        std::string decoded;
        EXPECT_EQ(DecodeHref(c.text, &decoded), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(decoded, c.decoded);
        }
    }
}

// The code must be exactly three digits after the version, and a missing reason phrase is still a
// success. On failure code reads 0 (it starts at -1) and reason stays empty.
TEST(Multistatus, StatusLines) {
    struct StatusCase {
        const char* line;
        bool ok;
        int code;
        const char* reason;
    };
    const StatusCase cases[] = {
        {"HTTP/1.1 200 OK", true, 200, "OK"},
        {"HTTP/1.1 404 Not Found", true, 404, "Not Found"},
        {"HTTP/1.1 200", true, 200, ""},
        {"HTTP/1.1 20", false, 0, ""},
        {"HTTP/1.1 2000 OK", false, 0, ""},
        {"HTTP/1.1", false, 0, ""},
    };
    for (const StatusCase& c : cases) {
        int code = -1;
        std::string reason;
        EXPECT_EQ(ParseStatusLine(c.line, &code, &reason), c.ok) << c.line;
        EXPECT_EQ(code, c.code) << c.line;
        EXPECT_EQ(reason, c.reason) << c.line;
    }
}

// Truncated input, a closing tag with no opener, an undeclared prefix and plain text all give
// kXmlMalformed.
TEST(Multistatus, MalformedAnswersLeaveNothing) {
    const char* const texts[] = {
        "",
        "<D:multistatus xmlns:D='DAV:'><D:response>",
        "<D:multistatus xmlns:D='DAV:'></D:response>",
        "<D:multistatus xmlns:Q='DAV:'><D:response/></D:multistatus>",  // an undeclared prefix
        "not xml at all",
    };
    for (const char* text : texts) {
        // The list starts with three entries, so the test shows that a failed parse clears what
        // was there, not only that nothing is added.
        DavResponseList list(3);
        EXPECT_EQ(ParseMultistatus(text, strlen(text), &list), kXmlMalformed) << text;
        EXPECT_TRUE(list.empty());
    }
}

// A hundred thousand open tags under prop must end in kXmlMalformed, so the walk has a depth limit
// instead of recursing per level. 200 levels stay inside that limit.
TEST(Multistatus, DeepNestingIsRefusedNotRecursedInto) {
    std::string text = "<D:multistatus xmlns:D='DAV:'><D:response><D:propstat><D:prop>";
    for (int i = 0; i < 100000; ++i) text += "<x>";
    DavResponseList list;
    EXPECT_EQ(ParseMultistatus(text.data(), text.size(), &list), kXmlMalformed);
    // Within the bound an unknown property is copied whole, however deep.
    std::string deep = "<D:multistatus xmlns:D='DAV:'><D:response><D:href>/a</D:href><D:propstat><D:prop>";
    for (int i = 0; i < 200; ++i) deep += "<x>";
    for (int i = 0; i < 200; ++i) deep += "</x>";
    deep += "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
    const DavResponseList parsed = Parse(deep);
    ASSERT_EQ(parsed.size(), 1u);
    // The 200 nested x elements become 200 nodes in the single others entry.
    EXPECT_EQ(FindOkProps(parsed[0])->others.at(0).size(), 200u);
}

// e0 is ten references to a, and each later entity is ten references to the one before, so e11
// stands for 10^12 copies of a's text. Any non-Ok result passes, as long as nothing is produced.
TEST(Multistatus, EntityExpansionIsBounded) {
    std::string text = "<?xml version='1.0'?><!DOCTYPE m [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>";
    const char* previous = "a";
    std::string names[12];
    for (int i = 0; i < 12; ++i) {
        names[i] = "e" + std::to_string(i);
        text += "<!ENTITY " + names[i] + " '";
        for (int k = 0; k < 10; ++k) text += std::string("&") + previous + ";";
        text += "'>";
        // previous points into names[i], which lives in a fixed array that is never changed after
        // this, so the pointer stays valid for the next round.
        previous = names[i].c_str();
    }
    text += "]><D:multistatus xmlns:D='DAV:'><D:response><D:href>&e11;</D:href></D:response></D:multistatus>";
    DavResponseList list;
    EXPECT_NE(ParseMultistatus(text.data(), text.size(), &list), kXmlOk);
    EXPECT_TRUE(list.empty());
}

} // namespace
