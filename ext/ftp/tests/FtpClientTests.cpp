// The client's protocol rules against a scripted loopback server: what is sent, in which order, and
// how odd replies are read. Interoperability itself is the peer tests' part.
#include "client/FtpClient.h"
#include "support/ScriptedServer.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace ftp;
using ftptest::ScriptedServer;
using ftptest::Step;

namespace {

const char kGreeting[] = "220 ready\r\n";

// USER, PASS, FEAT (answered with `feat`), OPTS UTF8 ON where FEAT allows it, PWD.
std::vector<Step> Login(const std::string& feat, const std::string& pwd) {
    // The steps are in the order the client must send them. USER alice and PASS secret match
    // ConnectTo's defaults, so a test that logs in with other credentials must script its own
    // steps.
    std::vector<Step> steps = {
        {"USER alice", "331 password\r\n"}, {"PASS secret", "230 in\r\n"}, {"FEAT", feat}};
    // The switch is asked for unless FEAT was answered without it.
    if (feat.rfind("211", 0) != 0 || feat.find("UTF8") != std::string::npos)
        steps.push_back({"OPTS UTF8 ON", "200 ok\r\n"});
    // PWD is sent last, and its reply sets the home directory that relative paths are joined to.
    // For example, "docs" becomes "/home/user/docs" in the listing test.
    steps.push_back({"PWD", pwd});
    return steps;
}

// Because first is taken by value, the login steps can be extended and returned without a named
// temporary. The added steps always follow the login steps, in the order given.
std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The default user and password are the ones Login scripts. kCodePageAuto leaves the code page to
// the client, which picks kCodePageOem when OPTS UTF8 ON is refused, as the first test expects.
FtpResult ConnectTo(FtpClient& client, ScriptedServer& server, const wchar_t* user = L"alice",
                    const wchar_t* password = L"secret", uint32_t security = kSecurityNone) {
    client.SetTimeouts(5000, 5000);
    return client.Connect(L"127.0.0.1", server.Port(), user, password, nullptr, security, true,
                          kCodePageAuto);
}

TEST(FtpClient, ReadsMultiLineRepliesAndLogsInAnonymously) {
    // The greeting and the PASS reply each span several lines, and the client must read through
    // the last line of each or the next reply would be out of step. An empty user and password
    // make the client log in as anonymous with the address shown as password. FEAT is refused, so
    // OPTS UTF8 ON is still tried and is refused too.
    ScriptedServer server("220-Welcome\r\n220-to the server\r\n220 Ready\r\n",
                          {{"USER anonymous", "331 any password\r\n"},
                           {"PASS anonymous@example.com", "230-Hello\r\n230 in\r\n"},
                           {"FEAT", "500 unknown\r\n"},
                           {"OPTS UTF8 ON", "502 no\r\n"},
                           {"PWD", "257 \"/\" is the root\r\n"},
                           {"CWD /a/b", "250-line\r\n250 ok\r\n"}});
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server, L"", L""), kFtpOk) << client.Log();
    // Both FEAT and OPTS UTF8 ON were refused, so the client falls back to the OEM code page.
    EXPECT_EQ(client.CodePage(), kCodePageOem);
    // PWD answered "/", and the home directory drops that lone slash, leaving an empty string for
    // the root.
    EXPECT_EQ(client.HomeDirectory(), "");
    EXPECT_EQ(client.ChangeDirectory(L"a/b", false), kFtpOk);
    client.Disconnect();
    // An empty mismatch means each command matched its step in order. The count of six shows that
    // no command beyond the scripted ones was received.
    EXPECT_EQ(server.Mismatch(), "");
    EXPECT_EQ(server.Received().size(), 6u);
}

TEST(FtpClient, ListsBelowTheHomeDirectoryWithItsRetryAndLeavesOutUnusableNames) {
    // Only four of these lines become entries: "total 3" gives none, ".." is dropped, and the
    // names with a backslash and a bell byte are left out. The line ending in a bare LF and the
    // last line with no ending are still read. The two names that differ only by a leading blank
    // stay apart.
    const std::string listing = "total 3\r\n"
                                "-rw-r--r-- 1 u g 5 Jan  2  2021 a.txt\r\n"
                                "-rw-r--r-- 1 u g 5 Jan  2  2021  a.txt\r\n"
                                "drwxr-xr-x 2 u g 0 Jan  2  2021 ..\r\n"
                                "-rw-r--r-- 1 u g 5 Jan  2  2021 back\\slash\r\n"
                                "-rw-r--r-- 1 u g 5 Jan  2  2021 bell\x07\r\n"
                                "drwxr-xr-x 2 u g 0 Jan  2  2021 sub\n"
                                "-rw-r--r-- 1 u g 9 Jan  2  2021 last line";
    // The first CWD to the folder fails, and the script expects the client to enter the home
    // directory and then retry the same absolute path before listing. The PASV reply puts the
    // address after '=' instead of in parentheses, and the client must still find it.
    ScriptedServer server(kGreeting,
                          Then(Login("211-Features\r\n SIZE\r\n211 End\r\n", "257 \"/home/user/\"\r\n"),
                               {{"CWD /home/user/docs", "550 no such folder\r\n"},
                                {"CWD /home/user/", "250 ok\r\n"},
                                {"CWD /home/user/docs", "250 ok\r\n"},
                                {"TYPE A", "200 ok\r\n"},
                                {"PASV", "227 Entering Passive Mode ={pasv}\r\n"},
                                {"LIST", "150 here it comes\r\n226 done\r\n", listing, true}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    // The PWD reply "/home/user/" loses its trailing slash in the home directory.
    EXPECT_EQ(client.HomeDirectory(), "/home/user");
    ASSERT_EQ(client.BeginList(L"docs"), kFtpOk) << client.Log();
    // While the listing holds the data connection nothing else is sent.
    EXPECT_EQ(client.ChangeDirectory(L"/", false), kFtpBusy);
    std::vector<std::wstring> names;
    FtpListEntry entry;
    FtpResult status;
    // Entries come one per call until a result other than kFtpOk. kFtpNoData marks the end of the
    // data, not a failure.
    while ((status = client.NextListEntry(&entry)) == kFtpOk)
        names.push_back(entry.name + (entry.directory ? L"/" : L""));
    EXPECT_EQ(status, kFtpNoData);
    EXPECT_EQ(client.EndList(), kFtpOk) << client.Log();
    // The entries keep the listing's order, and " a.txt" with its leading blank is a second file
    // beside "a.txt".
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L" a.txt", L"sub/", L"last line"}));
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
}

TEST(FtpClient, FallsBackToPasvAndListWhenTheOfferedCommandsAreRefused) {
    // FEAT offers MLST and EPSV, so the client tries the extended commands first and must fall
    // back to PASV and LIST when each one is refused.
    const std::string feat = "211-Features\r\n MLST type*;size*;modify*;\r\n EPSV\r\n211 End\r\n";
    // After EPSV is refused, PASV is sent. After MLSD is refused, a second PASV opens a new data
    // connection before LIST. The second listing goes straight to PASV and LIST.
    ScriptedServer server(
        kGreeting, Then(Login(feat, "257 \"/\"\r\n"),
                        {{"CWD /", "250 ok\r\n"},
                         {"TYPE A", "200 ok\r\n"},
                         {"EPSV", "500 not here\r\n"},
                         {"PASV", "227 Entering Passive Mode ({pasv})\r\n"},
                         {"MLSD", "500 unknown\r\n"},
                         {"PASV", "227 Entering Passive Mode ({pasv})\r\n"},
                         {"LIST", "150 here\r\n226 done\r\n", "-rw-r--r-- 1 u g 5 Jan  2  2021 f\r\n", true},
                         {"CWD /", "250 ok\r\n"},
                         {"PASV", "227 Entering Passive Mode ({pasv})\r\n"},
                         {"LIST", "150 here\r\n226 done\r\n", "", true}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    // UsesMlsd reflects the MLST line in FEAT, before any listing has tried MLSD.
    EXPECT_TRUE(client.UsesMlsd());
    FtpListEntry entry;
    // An empty path lists the home directory. With a PWD of "/", that is sent as CWD /.
    ASSERT_EQ(client.BeginList(L""), kFtpOk) << client.Log();
    EXPECT_EQ(client.NextListEntry(&entry), kFtpOk);
    EXPECT_EQ(entry.name, L"f");
    EXPECT_EQ(client.NextListEntry(&entry), kFtpNoData);
    EXPECT_EQ(client.EndList(), kFtpOk);
    // Both refusals are remembered for the rest of the connection.
    ASSERT_EQ(client.BeginList(L""), kFtpOk) << client.Log();
    // The second LIST sends no data, so the first call already reports the end.
    EXPECT_EQ(client.NextListEntry(&entry), kFtpNoData);
    EXPECT_EQ(client.EndList(), kFtpOk);
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
}

TEST(FtpClient, TellsFoldersFromFilesByEnteringThem) {
    // The client learns whether a path is a folder by trying CWD to it. A refused CWD makes the
    // path a file, whose size is asked with SIZE after TYPE I. A path that refuses both commands
    // is reported as kFtpNoData.
    ScriptedServer server(kGreeting,
                          Then(Login("500 no\r\n", "257 \"/\"\r\n"), {{"CWD /dir", "250 ok\r\n"},
                                                                      {"CWD /file", "550 not a folder\r\n"},
                                                                      {"TYPE I", "200 ok\r\n"},
                                                                      {"SIZE /file", "213 5000000000\r\n"},
                                                                      {"CWD /gone", "550 no\r\n"},
                                                                      {"SIZE /gone", "550 no\r\n"}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    uint32_t attributes = 0;
    uint64_t size = 0;
    // sizeKnown starts true so that the check below proves the call set it false for a folder.
    bool sizeKnown = true;
    EXPECT_EQ(client.QueryAttributes(L"dir", 0, &attributes, &size, &sizeKnown), kFtpOk);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(sizeKnown);
    EXPECT_EQ(client.QueryAttributes(L"file", 0, &attributes, &size, &sizeKnown), kFtpOk);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(sizeKnown);
    // 5000000000 is above 4294967295, so the size has to be read into 64 bits.
    EXPECT_EQ(size, 5000000000u);
    EXPECT_EQ(client.QueryAttributes(L"gone", 0, &attributes, &size, &sizeKnown), kFtpNoData);
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
}

TEST(FtpClient, SkipsListingLinesBeyondItsBoundAndReadsOn) {
    // The first line is 200000 bytes, beyond the client's line bound. It is skipped and logged as
    // ListLineTooLong, and reading goes on with the next line.
    const std::string listing =
        std::string(200000, 'y') + "\r\n" + "-rw-r--r-- 1 u g 5 Jan  2  2021 after\r\n";
    ScriptedServer server(kGreeting, Then(Login("500 no\r\n", "257 \"/\"\r\n"),
                                          {{"CWD /", "250 ok\r\n"},
                                           {"TYPE A", "200 ok\r\n"},
                                           {"PASV", "227 Entering Passive Mode ({pasv})\r\n"},
                                           {"LIST", "150 here\r\n226 done\r\n", listing, true}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    ASSERT_EQ(client.BeginList(L"/"), kFtpOk) << client.Log();
    FtpListEntry entry;
    // The overlong line gives no entry, so the first entry returned is the one after it.
    ASSERT_EQ(client.NextListEntry(&entry), kFtpOk);
    EXPECT_EQ(entry.name, L"after");
    EXPECT_EQ(client.NextListEntry(&entry), kFtpNoData);
    EXPECT_EQ(client.EndList(), kFtpOk);
    EXPECT_NE(client.Log().find("ListLineTooLong"), std::string::npos);
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
}

TEST(FtpClient, RefusesArgumentsThatWouldChangeTheCommandAndPathsThatDoNotFit) {
    ScriptedServer server(
        kGreeting, Then(Login("500 no\r\n", "257 \"/\"\r\n"),
                        {{"CWD /", "250 ok\r\n"}, {"TYPE I", "200 ok\r\n"}, {"SIZE /x", "213 42\r\n"}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    // A CR LF inside the name would end the RNFR line and put DELE important on the wire as a
    // command of its own, so the rename is refused before anything of it is sent.
    EXPECT_EQ(client.RenameItem(L"/", L"a\r\nDELE important", L"b"), kFtpInvalidName);
    EXPECT_EQ(client.DeleteItem(std::wstring(2000, L'n').c_str()), kFtpPathTooLong);
    uint64_t size = 0;
    // The query after both refusals still gets its own reply, so the connection is in step.
    EXPECT_EQ(client.QuerySize(L"x", &size), kFtpOk);
    EXPECT_EQ(size, 42u);
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
    const auto received = server.Received();
    // rfind at position 0 tests for a prefix, so this counts every received line that starts with
    // RNFR.
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](const std::string& l) { return l.rfind("RNFR", 0) == 0; }),
              0);
}

TEST(FtpClient, ReadsRepliesWithLinesLongerThanItsBuffer) {
    const std::string longLine(6000, 'x');
    // SIZE /a gets a 6000-byte continuation line before its final line. SIZE /b gets a one-line
    // reply with 6000 bytes after the size. The reader has to get past both.
    ScriptedServer server(kGreeting, Then(Login("500 no\r\n", "257 \"/\"\r\n"),
                                          {{"TYPE I", "200 ok\r\n"},
                                           {"SIZE /a", "213-" + longLine + "\r\n213 7\r\n"},
                                           {"SIZE /b", "213 8 " + longLine + "\r\n"},
                                           {"SIZE /c", "213 9\r\n"}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    uint64_t size = 0;
    // The size is taken from the final 213 line, not from the long continuation line.
    EXPECT_EQ(client.QuerySize(L"a", &size), kFtpOk);
    EXPECT_EQ(size, 7u);
    // Only the number before the blank is the size. The 6000 bytes after it must be read and
    // dropped, or they would be taken as the reply to SIZE /c.
    EXPECT_EQ(client.QuerySize(L"b", &size), kFtpOk);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(client.QuerySize(L"c", &size), kFtpOk); // still in step
    EXPECT_EQ(size, 9u);
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
}

// Reads a download to its end as a caller does; the result of closing it.
FtpResult Download(FtpClient& client, const wchar_t* path, uint64_t expected, std::string* bytes) {
    std::unique_ptr<FtpTransferStream> stream;
    const FtpResult opened = client.OpenTransfer(path, false, expected, &stream);
    // If OpenTransfer fails, its result is returned at once and bytes keeps whatever it held
    // before.
    if (opened != kFtpOk) return opened;
    bytes->clear();
    char buffer[1000];
    // The loop stops when the stream reports completion or when Read returns 0. A download that
    // ends short of the expected size leaves by the second way.
    while (!stream->Complete()) {
        const size_t got = stream->Read(buffer, sizeof(buffer));
        if (got == 0) break;
        bytes->append(buffer, got);
    }
    // The stream is handed back to the client, and closing it decides the result. A short transfer
    // therefore fails here, not in Read.
    return client.CloseTransfer(std::move(stream));
}

TEST(FtpClient, DownloadsUntilTheDataEndsAndFailsADownloadShorterThanAnnounced) {
    // The expected size is 3000 for both files: the 5000-byte file is larger and the 1000-byte
    // file smaller.
    const std::string grown(5000, 'g'), cut(1000, 'c');
    ScriptedServer server(kGreeting, Then(Login("500 no\r\n", "257 \"/\"\r\n"),
                                          {{"TYPE I", "200 ok\r\n"},
                                           {"PASV", "227 Entering Passive Mode ({pasv})\r\n"},
                                           {"RETR /grown", "150 here\r\n226 done\r\n", grown, true},
                                           {"PASV", "227 Entering Passive Mode ({pasv})\r\n"},
                                           {"RETR /cut", "150 here\r\n226 done\r\n", cut, true},
                                           {"SIZE /after", "213 7\r\n"}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    std::string bytes;
    // The file grew after its size was asked: all of it arrives.
    EXPECT_EQ(Download(client, L"grown", 3000, &bytes), kFtpOk) << client.Log();
    EXPECT_EQ(bytes.size(), grown.size());
    EXPECT_TRUE(bytes == grown);
    // The data ended before the announced size: the bytes that came are no whole file.
    EXPECT_EQ(Download(client, L"cut", 3000, &bytes), kFtpReadFault) << client.Log();
    EXPECT_TRUE(bytes == cut);
    // Both transfers' replies were read: the connection is still in step, without an ABOR.
    uint64_t size = 0;
    EXPECT_EQ(client.QuerySize(L"after", &size), kFtpOk) << client.Log();
    EXPECT_EQ(size, 7u);
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
}

TEST(FtpClient, DeletesWithRmdOnlyWhatCanBeEnteredAsAFolder) {
    // On each refused DELE the client moves to the parent, tries the bare name, and then tries CWD
    // into the item. Only when that CWD succeeds does it return to the parent and send RMD with
    // the full path.
    ScriptedServer server(kGreeting, Then(Login("500 no\r\n", "257 \"/\"\r\n"),
                                          {{"DELE /ro/locked.txt", "550 Permission denied.\r\n"},
                                           {"CWD /ro", "250 ok\r\n"},
                                           {"DELE locked.txt", "550 Permission denied.\r\n"},
                                           {"CWD /ro/locked.txt", "550 Not a directory.\r\n"},
                                           {"DELE /dir", "550 Is a directory.\r\n"},
                                           {"CWD /", "250 ok\r\n"},
                                           {"DELE dir", "550 Is a directory.\r\n"},
                                           {"CWD /dir", "250 ok\r\n"},
                                           {"CWD /", "250 ok\r\n"},
                                           {"RMD /dir", "250 removed\r\n"}}));
    FtpClient client;
    ASSERT_EQ(ConnectTo(client, server), kFtpOk) << client.Log();
    // The file cannot be entered, so the DELE refusal stands as kFtpAccessDenied.
    EXPECT_EQ(client.DeleteItem(L"/ro/locked.txt"), kFtpAccessDenied);
    // The reported reply is the DELE's "Permission denied.", not the later "Not a directory." from
    // the CWD probe.
    EXPECT_EQ(client.LastReplyCode(), 550);
    EXPECT_EQ(client.LastReplyText(), "Permission denied.");
    EXPECT_EQ(client.DeleteItem(L"/dir"), kFtpOk) << client.Log();
    client.Disconnect();
    EXPECT_EQ(server.Mismatch(), "");
    // RMD is the last command, sent after returning to /.
    EXPECT_EQ(server.Received().back(), "RMD /dir");
}

TEST(FtpClient, RequiredTlsFailsAgainstAServerWithoutIt) {
    // With security required, a refused AUTH TLS ends the connect with kFtpTlsRefused. No USER or
    // PASS is sent, and the client is left disconnected.
    ScriptedServer server(kGreeting, {{"AUTH TLS", "500 unknown command\r\n"}});
    FtpClient client;
    EXPECT_EQ(ConnectTo(client, server, L"alice", L"secret", kSecurityRequired | kSecureData),
              kFtpTlsRefused);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(server.Received(), std::vector<std::string>{"AUTH TLS"});
}

TEST(FtpClient, KeepsThePasswordOutOfTheLogEvenWhenTheLoginFails) {
    ScriptedServer server(kGreeting,
                          {{"USER alice", "331 password\r\n"}, {"PASS s3cr3t-word", "530 wrong\r\n"}});
    FtpClient client;
    // The login fails at PASS with 530, which becomes kFtpNotLoggedIn.
    EXPECT_EQ(ConnectTo(client, server, L"alice", L"s3cr3t-word"), kFtpNotLoggedIn);
    // No part of the password may appear in the log. The PASS command is logged with four stars in
    // the password's place.
    EXPECT_EQ(client.Log().find("s3cr3t"), std::string::npos) << client.Log();
    EXPECT_NE(client.Log().find("PASS\n****\n"), std::string::npos) << client.Log();
}

} // namespace
