// Internet sessions: the connection decision and reading over HTTP from a server on loopback.
#include "InternetSession.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "handles/Ref.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each count is written as a DWORD "Count" value under the root key and its Desktop, Network and
// Cellular subkeys.
struct TypeCase {
    const char* name;
    DWORD total, desktop, network, cellular; // Count values; ~0 = missing
    common::ConnectionType expected;
    const wchar_t* description;
};

class ConnectionTypes : public testing::TestWithParam<TypeCase> {};

// The descriptions are always written, yet only the network and cellular cases expect one. From
// the table: a missing or zero total gives no connection even with subkeys set; a total of 2 with
// Desktop 1 gives USB ahead of Network and Cellular; Desktop 0 with Network 1 gives the network
// and "Office LAN"; a missing Desktop with Network 0 and Cellular 1 gives cellular and "GPRS"; all
// zero gives other with no description.
TEST_P(ConnectionTypes, AreReadFromTheConnectionState) {
    const TypeCase c = GetParam();
    testing_support::TestRegistry registry;
    const wchar_t* root = L"System\\State\\Connections";
    // ~0 leaves the value out of the registry, so the code sees a missing value rather than a
    // number.
    auto set = [&](const std::wstring& key, DWORD count) {
        if (count != ~0u) registry.SetDword(key.c_str(), L"Count", count);
    };
    set(root, c.total);
    set(std::wstring(root) + L"\\Desktop", c.desktop);
    set(std::wstring(root) + L"\\Network", c.network);
    set(std::wstring(root) + L"\\Cellular", c.cellular);
    registry.SetString(L"System\\State\\Connections\\Network", L"Descriptions", L"Office LAN");
    registry.SetString(L"System\\State\\Connections\\Cellular", L"Descriptions", L"GPRS");
    std::wstring description;
    EXPECT_EQ(common::CurrentConnectionType(&description), c.expected) << c.name;
    EXPECT_EQ(description, c.description) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionTypes,
    testing::Values(TypeCase{"no count", ~0u, 1, 1, 1, common::kNoConnection, L""},
                    TypeCase{"zero", 0, 1, 1, 1, common::kNoConnection, L""},
                    TypeCase{"usb first", 2, 1, 1, 1, common::kUsbConnection, L""},
                    TypeCase{"network", 1, 0, 1, 1, common::kNetworkConnection, L"Office LAN"},
                    TypeCase{"cellular", 1, ~0u, 0, 1, common::kCellularConnection, L"GPRS"},
                    TypeCase{"other", 1, 0, 0, 0, common::kOtherConnection, L""}));

// Reads in 1000-byte pieces until Read returns 0; the 5000-byte response takes five full reads and
// a final empty one.
std::string ReadAll(ShellStream* stream) {
    std::string data;
    char buffer[1000];
    while (uint32_t got = stream->Read(buffer, sizeof(buffer))) data.append(buffer, got);
    return data;
}

TEST(UrlStream, ReadsAFileFromAServerOnLoopback) {
    testing_support::LoopbackHttpServer server;
    ASSERT_TRUE(server.Running());
    std::string content;
    // Byte i is i*31 cut to a char; because 31 is odd, this cycles through all 256 values, zero
    // bytes included, so the text must pass through unchanged as binary.
    for (int i = 0; i < 5000; ++i) content += static_cast<char>(i * 31);
    server.Serve("/photos/a.jpg", content);
    platform::Ref<ShellStream> stream;
    ASSERT_EQ(common::OpenUrlStream(stream.Put(), server.Url("/photos/a.jpg").c_str(), 5000), S_OK);
    EXPECT_EQ(ReadAll(stream.Get()), content);
    EXPECT_EQ(stream->Tell(), 5000);
    // The response stream is read-only: a write returns 0 and sets ERROR_ACCESS_DENIED.
    EXPECT_EQ(stream->Write("x", 1), 0u);
    EXPECT_EQ(stream->GetLastError(), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(stream->Seek(0), -1) << "a response cannot be rewound";
}

TEST(UrlStream, ReportsAMissingServerAndAMissingFile) {
    testing_support::RefusingLoopbackPort closed;
    ASSERT_NE(closed.Port(), 0);
    // Preset to a non-null value so the test sees that a failed open sets the output to null.
    ShellStream* stream = reinterpret_cast<ShellStream*>(1);
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(closed.Port()) + L"/x";
    // A refused port is reported as no connection, while a server that lacks the path is reported
    // as not found.
    EXPECT_EQ(common::OpenUrlStream(&stream, url.c_str(), 3000), common::kUrlNoConnection);
    EXPECT_EQ(stream, nullptr);

    testing_support::LoopbackHttpServer server;
    EXPECT_EQ(common::OpenUrlStream(&stream, server.Url("/missing").c_str(), 3000), common::kUrlNotFound);
    EXPECT_EQ(stream, nullptr);
}

// A zero connection count makes the device count as offline: the open fails as no connection and
// the server logs no request.
TEST(UrlStream, AnOfflineDeviceDoesNotConnect) {
    testing_support::TestRegistry registry;
    registry.SetDword(L"System\\State\\Connections", L"Count", 0);
    testing_support::LoopbackHttpServer server;
    server.Serve("/a", "a");
    ShellStream* stream = nullptr;
    EXPECT_EQ(common::OpenUrlStream(&stream, server.Url("/a").c_str(), 3000), common::kUrlNoConnection);
    EXPECT_EQ(server.Requests(), 0);
}

int g_asked = 0;
// Counts every call and answers 0 only to kAskDial, refusing to dial; other events get 1.
int Refuse(common::ConnectionEvent event, const wchar_t*, void*) {
    ++g_asked;
    return event == common::kAskDial ? 0 : 1;
}

// The probe with count 0 shows an offline device gives no request. With count 1, Connect(true)
// asks the callback exactly once and fails on its refusal, while Connect(false) connects without
// asking.
TEST(InternetSession, ACallbackCanRefuseToDial) {
    testing_support::TestRegistry registry;
    registry.SetDword(L"System\\State\\Connections", L"Count", 0); // drops any kept connection
    testing_support::LoopbackHttpServer server;
    server.Serve("/a", "a");
    {
        common::InternetSession probe;
        EXPECT_EQ(probe.OpenUrl(server.Url("/a").c_str(), nullptr, 0, 0), nullptr);
    }
    registry.SetDword(L"System\\State\\Connections", L"Count", 1);
    common::InternetSession session;
    session.SetCallback(Refuse, nullptr);
    g_asked = 0;
    EXPECT_FALSE(session.Connect(true));
    EXPECT_EQ(g_asked, 1);
    EXPECT_TRUE(session.Connect(false)) << "without the callback it connects";
    HINTERNET request = session.OpenUrl(server.Url("/a").c_str(), nullptr, 0, 0);
    EXPECT_NE(request, nullptr);
}

// While one session's callback runs (a question to the user may take long), another thread's
// session still connects: the shared connection's lock is not held across callbacks or dialling.
int g_otherConnected = -1;
// Starts a thread that connects a second session and waits up to five seconds for it. If the wait
// times out, -2 records that the other thread was stuck behind this callback. It returns 1 so the
// first session goes on to dial.
int ConnectAnotherWhileAsked(common::ConnectionEvent event, const wchar_t*, void*) {
    if (event != common::kAskDial) return 1;
    // The lambda captures nothing, so it converts to the plain thread function pointer
    // CreateThread needs.
    HANDLE other = CreateThread(nullptr, 0, [](void*) -> DWORD {
        common::InternetSession session;
        g_otherConnected = session.Connect(false) ? 1 : 0;
        return 0;
    }, nullptr, 0, nullptr);
    const DWORD waited = WaitForSingleObject(other, 5000);
    CloseHandle(other);
    if (waited != WAIT_OBJECT_0) g_otherConnected = -2; // blocked behind this callback
    return 1;
}

TEST(InternetSession, AnotherThreadConnectsWhileACallbackRuns) {
    testing_support::TestRegistry registry;
    registry.SetDword(L"System\\State\\Connections", L"Count", 0);
    {
        common::InternetSession probe; // drops any kept connection
        EXPECT_FALSE(probe.Connect(false));
    }
    registry.SetDword(L"System\\State\\Connections", L"Count", 1);
    common::InternetSession session;
    session.SetCallback(ConnectAnotherWhileAsked, nullptr);
    g_otherConnected = -1;
    // The connect succeeds only if the other thread finished inside the callback's wait and set 1.
    EXPECT_TRUE(session.Connect(true));
    EXPECT_EQ(g_otherConnected, 1);
}

} // namespace
