// Message pump, registry keys, worker threads, metrics, storage cards and help.
#include "Dialogs.h"
#include "MessagePump.h"
#include "Metrics.h"
#include "NetworkFolder.h"
#include "Registry.h"
#include "StorageCards.h"
#include "TestSupport.h"
#include "WorkerThread.h"
#include "handles/UniqueHandle.h"
#include "help/Help.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// ---- The pump's nesting limit

constexpr UINT kNest = WM_APP + 1;
// Each kNest message appends its pump depth, and each nested pump appends 1 or 0 for its result,
// all in arrival order.
std::vector<int> g_depths;
// Counts kNest messages, so only the first three post another message and pump again.
int g_calls = 0;

// Each message records the pump depth it arrived at, then (the first three times) posts another and
// pumps again, nesting one level deeper each time.
LRESULT CALLBACK NestingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNest) {
        g_depths.push_back(common::PumpDepth());
        if (++g_calls <= 3) {
            PostMessageW(window, kNest, 0, 0);
            // The nested pump's result is appended after everything that arrived while it ran.
            g_depths.push_back(common::PumpMessages() ? 1 : 0);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(MessagePump, AFourthNestedPumpReturnsAtOnce) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = NestingProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"PumpTest";
    RegisterClassW(&cls);
    // HWND_MESSAGE makes a message-only window, which can receive posted messages without showing
    // anything.
    HWND window = CreateWindowW(L"PumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Both globals are reset because the procedure only appends to and increments them.
    g_depths.clear();
    g_calls = 0;
    PostMessageW(window, kNest, 0, 0);
    EXPECT_TRUE(common::PumpMessages());
    // Depths 1, 2, 3; the fourth pump is refused (0), so the last message arrives at depth 3 again;
    // then the two outer nested pumps finish (1, 1).
    EXPECT_EQ(g_depths, (std::vector<int>{1, 2, 3, 0, 3, 1, 1}));
    // Once every nested pump has returned, the depth is back to 0.
    EXPECT_EQ(common::PumpDepth(), 0);
    PostMessageW(window, kNest, 0, 0);
    // FlushWindowMessages removes the kNest message still queued for this window; the peek below
    // checks that.
    common::FlushWindowMessages(window, kNest);
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, window, kNest, kNest, PM_NOREMOVE)) << "the leftover message was flushed";
    DestroyWindow(window);
}

// ---- Registry keys

TEST(RegistryKey, ReadsOnlyWhatWasWrittenInTheRightShape) {
    testing_support::TestRegistry registry;
    // The key path ends in two backslashes, and the opens and writes below are expected to work
    // with it.
    common::RegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Vendra\\Test\\\\");
    EXPECT_FALSE(key.Open(L"Sub", false)) << "reading does not create";
    ASSERT_TRUE(key.Open(L"Sub", true));
    EXPECT_TRUE(key.WriteDword(L"Number", 42));
    EXPECT_TRUE(key.WriteString(L"Text", L"hello"));
    DWORD number = 7;
    EXPECT_TRUE(key.ReadDword(L"Number", &number));
    EXPECT_EQ(number, 42u);
    number = 7;
    EXPECT_FALSE(key.ReadDword(L"Text", &number)) << "a string is no DWORD";
    EXPECT_EQ(number, 7u) << "a failed read leaves the default";
    wchar_t text[4];
    EXPECT_FALSE(key.ReadString(L"Text", text, 4)) << "too long for the buffer";
    wchar_t whole[16];
    EXPECT_TRUE(key.ReadString(L"Text", whole, 16));
    EXPECT_STREQ(whole, L"hello");
    // LastType reports the registry type of the last value read, here REG_SZ from the successful
    // string read.
    EXPECT_EQ(key.LastType(), static_cast<DWORD>(REG_SZ));
    EXPECT_TRUE(key.DeleteValue(L"Text"));
    EXPECT_FALSE(key.ReadString(L"Text", whole, 16));
    key.Close();

    // Creates Sub\Deeper with a value, so Sub still has a subkey when it is deleted below.
    ASSERT_TRUE(common::WriteDwordValue(HKEY_LOCAL_MACHINE, L"Software\\Vendra\\Test\\Sub\\Deeper", L"X", 1));
    // A null subkey name opens the base key itself.
    ASSERT_TRUE(key.Open(nullptr, false));
    wchar_t kept[16] = L"default";
    EXPECT_FALSE(key.ReadString(L"Missing", kept, 16));
    EXPECT_STREQ(kept, L"default") << "a failed read leaves the caller's default";
    EXPECT_TRUE(key.DeleteSubKey(L"Sub")) << "a key goes with its subkeys";
    EXPECT_FALSE(registry.KeyExists(L"Software\\Vendra\\Test\\Sub"));

    // This path is 309 characters long. The check after it makes sure no key was created under a
    // shortened 250-character name.
    const std::wstring tooLong = L"Software\\" + std::wstring(300, L'k');
    common::RegistryKey cut(HKEY_LOCAL_MACHINE, tooLong.c_str());
    EXPECT_FALSE(cut.Open(nullptr, true)) << "a path that does not fit is not cut to another key";
    EXPECT_FALSE(registry.KeyExists((L"Software\\" + std::wstring(250, L'k')).c_str()));
}

// ---- Worker threads

class Counter : public common::WorkerThread {
public:
    // Close runs here, while Counter's overrides still exist; the base destructor would only reach
    // the base versions.
    ~Counter() override { Close(); }
    // These fields are atomics because the worker thread writes them while the test thread reads
    // them.
    std::atomic<bool> exited{false};
    std::atomic<int> handled{0};
    std::atomic<LPARAM> last{0};
    std::atomic<bool> block{false};
    std::atomic<bool> ignoreStop{false};

protected:
    // While block is set the event keeps sleeping, which holds the worker in kRunningEvent. The
    // sum of the three arguments goes into last, and a first argument of 99 answers 1.
    int OnEvent(WPARAM a, LPARAM b, LPARAM c) override {
        while (block) Sleep(10);
        ++handled;
        last = static_cast<LPARAM>(a) + b + c;
        return a == 99 ? 1 : 0;
    }
    void ExitInstance() override { exited = true; }
};

TEST(WorkerThread, HandlesPostedEventsAndStopsWhenAsked) {
    Counter worker;
    ASSERT_TRUE(worker.Start(251));
    EXPECT_TRUE(worker.IsAlive());
    worker.Post(1, 2, 3);
    // Polls for up to 200 x 10 ms until the event has been handled.
    for (int i = 0; i < 200 && worker.handled == 0; ++i) Sleep(10);
    EXPECT_EQ(worker.handled, 1);
    // 1 + 2 + 3 = 6.
    EXPECT_EQ(worker.last, 6);
    EXPECT_TRUE(worker.Stop(1000));
    EXPECT_TRUE(worker.StopRequested());
    // A duplicate of the thread handle, so the exit code can still be read after Close.
    platform::UniqueKernelHandle thread;
    DuplicateHandle(GetCurrentProcess(), worker.Handle(), GetCurrentProcess(), thread.Put(), 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    worker.Close();
    EXPECT_FALSE(worker.IsAlive());
    EXPECT_TRUE(worker.exited) << "the thread left on its own, through ExitInstance";
    DWORD code = 99;
    GetExitCodeThread(thread.Get(), &code);
    EXPECT_EQ(code, 0u) << "not terminated";
}

TEST(WorkerThread, EventsPostedWhileItIsBusyAreHandledInTurn) {
    Counter worker;
    ASSERT_TRUE(worker.Start(251));
    worker.block = true;
    worker.Post(1, 0, 0);
    // Waits until the first event is running, so the next posts have to queue behind it.
    for (int i = 0; i < 200 && worker.CurrentState() != common::WorkerThread::kRunningEvent; ++i) Sleep(10);
    // Three more while the first runs: a single slot would keep only the last.
    worker.Post(10, 0, 0);
    worker.Post(20, 0, 0);
    worker.Post(30, 0, 0);
    // All three wait in the queue while the first event is blocked.
    EXPECT_EQ(worker.Pending(), 3u);
    worker.block = false;
    for (int i = 0; i < 300 && worker.handled < 4; ++i) Sleep(10);
    EXPECT_EQ(worker.handled, 4);
    EXPECT_EQ(worker.last, 30) << "in the order they were posted";
    EXPECT_EQ(worker.Pending(), 0u);
}

TEST(WorkerThread, StopWaitsForTheRunningEventAndANonZeroAnswerEndsTheThread) {
    Counter worker;
    ASSERT_TRUE(worker.Start(251));
    worker.block = true;
    worker.Post(1, 0, 0);
    for (int i = 0; i < 200 && worker.CurrentState() != common::WorkerThread::kRunningEvent; ++i) Sleep(10);
    // Stop gives up after 200 ms because the event is still blocking.
    EXPECT_FALSE(worker.Stop(200)) << "the event is still running";
    worker.block = false;
    EXPECT_TRUE(worker.Stop(2000));
    worker.Close();

    Counter quitting;
    ASSERT_TRUE(quitting.Start(251));
    // An event whose first argument is 99 answers 1 in OnEvent, which ends the thread without a
    // Stop.
    quitting.Post(99, 0, 0);
    EXPECT_EQ(WaitForSingleObject(quitting.Handle(), 5000), WAIT_OBJECT_0) << "the thread left by itself";
}

// ---- Metrics

TEST(Metrics, MenuBarHeightComesFromTheSettingOrTheInputPanel) {
    testing_support::TestRegistry registry;
    // A 240 x 320 screen gives a 26-pixel bar, and the doubled 480 x 640 screen gives 52.
    platform::SetScreenOverride(240, 320);
    // The cache is reset after each change, so every height is worked out again from the new
    // settings.
    common::ResetMetricsCache();
    EXPECT_EQ(common::GetMenuBarHeight(), 26) << "the visible desktop ends above the bar";
    common::ResetMetricsCache();
    platform::SetScreenOverride(480, 640);
    EXPECT_EQ(common::GetMenuBarHeight(), 52);
    EXPECT_TRUE(common::IsHighResolution());
    common::ResetMetricsCache();
    // A height in the user setting is used when it is large enough.
    registry.SetUserDword(L"ControlPanel\\Sip", L"MenuBarHeight", 40);
    EXPECT_EQ(common::GetMenuBarHeight(), 40);
    common::ResetMetricsCache();
    registry.SetUserDword(L"ControlPanel\\Sip", L"MenuBarHeight", 2); // below the small-icon height: not believed
    EXPECT_EQ(common::GetMenuBarHeight(), 52);
    platform::SetScreenOverride(320, 240);
    EXPECT_FALSE(common::IsHighResolution());
    // Clearing the override and the cache puts the real screen back for later tests.
    platform::SetScreenOverride(0, 0);
    common::ResetMetricsCache();
}

TEST(Metrics, AppFontsFollowTheBorderWidth) {
    // The height asked for is multiplied by the border width, and these arguments ask for a bold
    // weight.
    HFONT font = common::CreateAppFont(true, 9, true);
    ASSERT_NE(font, nullptr);
    LOGFONTW description;
    GetObjectW(font, sizeof(description), &description);
    EXPECT_EQ(description.lfHeight, 9 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    DeleteObject(font);
}

// ---- Storage cards and help

TEST(StorageCards, SkipTheNetworkFolder) {
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
    // The network folder's name without its first character; the registry list holds it in this
    // form, and the folder below is made from it.
    const std::wstring network = common::NetworkFolderName() + 1;
    // The network folder comes first in the list, so the enumeration must skip it and keep SD and
    // CF in order.
    registry.SetMultiString(L"Software\\Vendra\\Device", L"StorageCards", {network, L"SD", L"CF"});
    device.MakeFolder(L"\\" + network);
    device.MakeFolder(L"\\SD");
    device.MakeFolder(L"\\CF");
    std::vector<std::wstring> cards;
    CeFindData data;
    // FirstStorageCard fills data with the first card and returns the handle that NextStorageCard
    // continues from.
    const common::UniqueStorageCardFind find(common::FirstStorageCard(&data));
    ASSERT_TRUE(find);
    do {
        cards.push_back(data.name);
    } while (common::NextStorageCard(find.Get(), &data));
    EXPECT_EQ(cards, (std::vector<std::wstring>{L"SD", L"CF"}));
}

TEST(Help, OpensOnlyAHelpFileThatExists) {
    testing_support::TempDevice device;
    device.WriteFile(L"\\Windows\\suite.htm", "<html></html>");
    std::wstring file, topic;
    // Only a file: reference to an existing file resolves. The part after '#' becomes the topic,
    // and file comes back as the TempDevice host path of the device file.
    ASSERT_TRUE(platform::ResolveHelp(L"file:\\Windows\\suite.htm#Main_Contents", &file, &topic));
    EXPECT_EQ(file, device.Host(L"\\Windows\\suite.htm"));
    EXPECT_EQ(topic, L"Main_Contents");
    EXPECT_FALSE(platform::ResolveHelp(L"file:\\Windows\\missing.htm#x", &file, &topic));
    // Without the file: prefix, the same path does not resolve.
    EXPECT_FALSE(platform::ResolveHelp(L"\\Windows\\suite.htm", &file, &topic));
    // With the help file cleared, ShowHelp has nothing to open.
    common::SetHelpFile(nullptr);
    EXPECT_FALSE(common::ShowHelp(nullptr, nullptr, nullptr)) << "no help file, nothing happens";
}

} // namespace
