// The file operation engine over the fake namespace (with failures injected where they matter) and
// over the file system of a temporary device: the order of its calls, what a move removes and keeps,
// cancel, existing targets, duplicates, the delete questions, the progress threshold and the result.
#include "ErrorBox.h"
#include "FakeNamespace.h"
#include "FileItems.h"
#include "Language.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "vshell/Confirm.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"
#include "vshell/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using testing_support::Narrow;

namespace {

// ---- The host: an owner window and a progress display ------------------------------------------------

// A progress display of the host's own (WM_SHELL_GETPROGRESS): records what the engine sends.
class RecordingProgress final : public StdProgressInterface {
  public:
    // True once the engine called Create; with `total` and `dual`, it records what the engine
    // asked of the display.
    bool created = false;
    uint32_t total = 0;
    bool dual = false;
    // Pump and Send both report cancel from this count. For example, 4 means pumps 1 to 3 go on
    // and every call from the fourth pump on reports cancel; -1 never cancels.
    int cancelAfterPumps = -1; // >= 0: the user cancels at that pump
    int pumps = 0;
    std::vector<std::pair<UINT, std::wstring>> texts;
    // Sum of the steps sent with PRM_SETPOS and lParam 1, so a test can check the bar reached
    // `total`.
    uint64_t mainPosition = 0;

    uint32_t Create(HWND, uint32_t totalValue, uint32_t dualValue) override {
        created = true;
        total = totalValue;
        dual = dualValue != 0;
        return 0;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only the main bar (lParam 1) is summed, and wParam is added as a step rather than stored
        // as a position. Every Send returns the cancel state, so the engine can learn of a cancel
        // here as well as from Pump.
        if (message == PRM_SETPOS && lParam == 1) mainPosition += wParam;
        return Cancelled();
    }
    LRESULT SetText(UINT message, const wchar_t* text) override {
        texts.emplace_back(message, text ? text : L"");
        return 0;
    }
    uint32_t Pump() override {
        ++pumps;
        return Cancelled();
    }
    HWND GetWindow() override { return nullptr; }
    uint32_t Close() override { return 0; }
    void Release() override {}

  private:
    bool Cancelled() const { return cancelAfterPumps >= 0 && pumps >= cancelAfterPumps; }
};

// The owner window: gives no settings (so every question comes to it), answers them from a
// function, records the notifications and can hand out a progress display.
class Host {
  public:
    Host() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"EngineTestHost";
        RegisterClassW(&cls);
        m_window = CreateWindowW(L"EngineTestHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                                 nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Host() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }

    // The default accepts every question. Tests replace it to decline, or to write fields of the
    // request such as `answer`.
    std::function<bool(ConfirmRequest&)> answer = [](ConfirmRequest&) { return true; };
    std::vector<uint32_t> questions;
    std::vector<std::wstring> questionSubjects;
    std::vector<std::pair<uint32_t, std::wstring>> notifications;
    RecordingProgress* progress = nullptr;

    bool Notified(uint32_t event, const std::wstring& path) const {
        return std::find(notifications.begin(), notifications.end(), std::make_pair(event, path)) !=
               notifications.end();
    }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_SHELL_CONFIRM) {
            auto* request = reinterpret_cast<ConfirmRequest*>(lParam);
            self->questions.push_back(request->request);
            // A null subject is recorded as an empty string, so `questionSubjects` stays aligned
            // with `questions`.
            self->questionSubjects.push_back(request->subject ? request->subject : L"");
            // The handler's return becomes the window's reply: 1 accepts the question, 0 declines
            // it.
            return self->answer(*request) ? 1 : 0;
        }
        if (self && message == WM_SHELL_NOTIFY) {
            const auto* record = reinterpret_cast<const ShellChangeNotify*>(lParam);
            // `item1` is read as a wide path, so Notified() compares event and path together.
            self->notifications.emplace_back(record->event, static_cast<const wchar_t*>(record->item1));
            return 0;
        }
        // The engine gets the recorder's address; a null `progress` gives it no display.
        if (self && message == WM_SHELL_GETPROGRESS) return reinterpret_cast<LRESULT>(self->progress);
        if (message == WM_SHELL_GETCONFIRMSETTINGS) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window;
};

// Error boxes answered without a window: recorded, answered Yes (go on) or No.
std::vector<std::wstring> g_errorTexts;
// Shared across tests and reset in SetUp. false answers No to a Yes/No box, which stops the run
// (see NoToAnErrorStopsTheRun).
bool g_errorGoOn = true;
int AnswerErrorBox(const wchar_t* text, const wchar_t*, UINT type) {
    g_errorTexts.emplace_back(text);
    if ((type & MB_TYPEMASK) == MB_YESNO) return g_errorGoOn ? IDYES : IDNO;
    return IDOK;
}

// Resource strings are loaded into a 256-character buffer, so messages can be compared with the
// engine's texts.
std::wstring Text(UINT id) {
    wchar_t text[256];
    return common::LoadStr(id, text, 256);
}

// Calls of the fake namespace that start with `prefix`, in order.
std::vector<std::wstring> CallsStarting(const fake::FakeNamespace& ns, const std::wstring& prefix) {
    std::vector<std::wstring> found;
    for (const auto& call : ns.calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call.substr(prefix.size()));
    return found;
}

size_t IndexOf(const std::vector<std::wstring>& calls, const std::wstring& call) {
    // A call that is not there gives calls.size().
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

class EngineTest : public testing::Test {
  protected:
    void SetUp() override {
        g_errorTexts.clear();
        // The error globals outlive each test, so they are reset before the next one installs
        // AnswerErrorBox.
        g_errorGoOn = true;
        shell::UseErrorBox(AnswerErrorBox);
    }
    void TearDown() override {
        shell::UseErrorBox(nullptr);
        for (PIDL item : m_heapItems) {
            item->handler->Release();
            free(item);
        }
    }
    PIDL Keep(PIDL item) {
        EXPECT_NE(item, nullptr);
        if (item) m_heapItems.push_back(item);
        return item;
    }
    PIDL From(fake::FakeNamespace& ns, const wchar_t* path) { return Keep(ns.MakeItem(path)); }
    PIDL Device(const wchar_t* path) {
        PIDL item = nullptr;
        // The creation result is not checked here; Keep expects a non-null item instead.
        VShellCreateFilePidl(path, &item);
        return Keep(item);
    }
    uint32_t Run(uint32_t operation, std::vector<PIDL> items, PIDL target, uint32_t flags = 0,
                 StreamOppCallback callback = nullptr, UINT_PTR context = 0) {
        StreamOppRequest request{};
        request.size = sizeof(request);
        request.operation = operation;
        // SOF_HAS_CALLBACK is set only when a callback is given, and `context` is handed back to
        // it on each call.
        request.flags = flags | (callback ? SOF_HAS_CALLBACK : 0);
        request.owner = host.Window();
        request.count = static_cast<uint32_t>(items.size());
        request.items = items.data();
        request.target = target;
        request.callback = callback;
        request.callbackContext = context;
        return VShellStreamOpp(&request);
    }

    // A namespace of its own that lives as long as the test (its items are freed at the end).
    fake::FakeNamespace& Space(uint16_t type) { return m_spaces.emplace_back(type); }

    fake::FakeNamespace source{0x70};
    fake::FakeNamespace destination{0x60};
    Host host;

  private:
    std::deque<fake::FakeNamespace> m_spaces;
    std::vector<PIDL> m_heapItems;
};

// ---- Requests -----------------------------------------------------------------------------------------

TEST_F(EngineTest, AMalformedRequestIsRefusedBeforeAnything) {
    source.AddFile(L"\\a.txt", "a");
    PIDL item = From(source, L"\\a.txt");
    StreamOppRequest request{};
    request.operation = CMD_COPY;
    request.count = 1;
    request.items = &item;
    for (uint32_t size :
         {0u, static_cast<uint32_t>(sizeof(request)) - 1, static_cast<uint32_t>(sizeof(request)) + 1}) {
        request.size = size;
        EXPECT_EQ(VShellStreamOpp(&request), 87u) << size;
    }
    request.size = sizeof(request);
    request.count = 0;
    EXPECT_EQ(VShellStreamOpp(&request), 87u) << "nothing to do";
    EXPECT_EQ(VShellStreamOpp(nullptr), 87u);
    // No namespace call at all shows that every check happens before any item is touched.
    EXPECT_TRUE(source.calls.empty());
}

// ---- Copies and moves ---------------------------------------------------------------------------------

class Trees : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        source.AddFile(L"\\docs\\a.txt", "alpha");
        source.AddFile(L"\\docs\\sub\\b.txt", "bravo");
        source.AddFile(L"\\docs\\sub\\deeper\\c.txt", "charlie");
        source.AddFile(L"\\top.txt", "top");
        destination.AddFolder(L"\\in");
    }
};

TEST_F(Trees, ACopyMakesEachFolderBeforeItsContents) {
    EXPECT_EQ(
        Run(CMD_COPY, {From(source, L"\\docs"), From(source, L"\\top.txt")}, From(destination, L"\\in")), 0u);
    for (const auto& [path, content] :
         std::vector<std::pair<std::wstring, std::string>>{{L"\\in\\docs\\a.txt", "alpha"},
                                                           {L"\\in\\docs\\sub\\b.txt", "bravo"},
                                                           {L"\\in\\docs\\sub\\deeper\\c.txt", "charlie"},
                                                           {L"\\in\\top.txt", "top"}}) {
        ASSERT_NE(destination.Find(path), nullptr) << Narrow(path);
        EXPECT_EQ(destination.Find(path)->content, content);
    }
    const auto& calls = destination.calls;
    EXPECT_EQ(calls.front(), L"BeginTransfer");
    EXPECT_EQ(calls.back(), L"EndTransfer 0");
    // Each CreateFolder must come before the first write into that folder, at every level of the
    // tree.
    EXPECT_LT(IndexOf(calls, L"CreateFolder \\in\\docs"), IndexOf(calls, L"OpenWrite \\in\\docs\\a.txt"));
    EXPECT_LT(IndexOf(calls, L"CreateFolder \\in\\docs\\sub"),
              IndexOf(calls, L"OpenWrite \\in\\docs\\sub\\b.txt"));
    EXPECT_LT(IndexOf(calls, L"CreateFolder \\in\\docs\\sub\\deeper"),
              IndexOf(calls, L"OpenWrite \\in\\docs\\sub\\deeper\\c.txt"));
    EXPECT_TRUE(CallsStarting(source, L"Delete ").empty()) << "a copy removes nothing";
    EXPECT_TRUE(host.Notified(SHCNE_UPDATEITEM, L"\\in\\docs\\sub\\b.txt"));
    EXPECT_TRUE(host.Notified(SHCNE_UPDATEDIR, L"\\in\\docs"));
}

TEST_F(Trees, AMoveRemovesEachSourceAfterItsCopyAndTheFoldersLast) {
    EXPECT_EQ(Run(CMD_MOVE, {From(source, L"\\docs")}, From(destination, L"\\in")), 0u);
    EXPECT_EQ(source.Find(L"\\docs"), nullptr);
    EXPECT_EQ(destination.Find(L"\\in\\docs\\sub\\deeper\\c.txt")->content, "charlie");
    const auto& calls = source.calls;
    EXPECT_LT(IndexOf(calls, L"OpenRead \\docs\\a.txt"), IndexOf(calls, L"Delete \\docs\\a.txt"));
    // Folders are removed bottom-up: "deeper" before "sub", and the selected folder last.
    EXPECT_LT(IndexOf(calls, L"Delete \\docs\\sub\\deeper"), IndexOf(calls, L"Delete \\docs\\sub"));
    EXPECT_EQ(CallsStarting(source, L"Delete ").back(), L"\\docs") << "the selected folder goes last";
    EXPECT_TRUE(host.Notified(SHCNE_RMDIR, L"\\docs\\sub"));
}

// Counts items and asks to cancel at a given one.
uint32_t CancelAt(uint32_t, PIDL, const wchar_t*, const wchar_t*, uint32_t, UINT_PTR context) {
    auto* left = reinterpret_cast<int*>(context);
    // `context` points at a counter that every call lowers. With 3, the first two calls go on (0)
    // and the third asks to cancel (1).
    return --*left <= 0 ? 1 : 0;
}

TEST_F(Trees, ACancelLeavesEverySourceNotYetMovedWhereItWas) {
    for (int i = 0; i < 5; ++i)
        source.AddFile(L"\\many\\f" + std::to_wstring(i) + L".txt", "x");
    int left = 3; // the folder, then two files
    EXPECT_EQ(Run(CMD_MOVE, {From(source, L"\\many")}, From(destination, L"\\in"), 0, CancelAt,
                  reinterpret_cast<UINT_PTR>(&left)),
              12000u);
    int moved = 0, stayed = 0;
    for (int i = 0; i < 5; ++i) {
        const std::wstring name = L"\\f" + std::to_wstring(i) + L".txt";
        const bool there = destination.Find(L"\\in\\many" + name) != nullptr;
        const bool here = source.Find(L"\\many" + name) != nullptr;
        // Each file is in exactly one of the two places: none is lost and none is doubled.
        EXPECT_NE(there, here) << "each file is in one place: " << Narrow(name);
        moved += there;
        stayed += here;
    }
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(stayed, 3);
    // Files that stayed keep the selected folder alive, so it is not removed.
    EXPECT_NE(source.Find(L"\\many"), nullptr) << "the folder holds what stayed";
}

TEST_F(Trees, AFailedItemKeepsItsSourceAndItsFoldersAndTheRunSaysSo) {
    for (const uint32_t flags : {0u, static_cast<uint32_t>(SOF_MOVE_AFTER)}) {
        // Each pass gets fresh namespaces, so the failure and files of one pass never touch the
        // other.
        fake::FakeNamespace& from = Space(0x70);
        fake::FakeNamespace& to = Space(0x60);
        from.AddFile(L"\\docs\\a.txt", "alpha");
        from.AddFile(L"\\docs\\sub\\b.txt", "bravo");
        from.AddFile(L"\\docs\\sub\\c.txt", "charlie");
        to.AddFolder(L"\\in");
        // Only opening b.txt for reading fails, with 5. The run must carry on with c.txt, return
        // 5, and keep b.txt and its folders in the source.
        from.Fail().pathErrors[L"\\docs\\sub\\b.txt"][fake::Slot::OpenRead] = 5;
        g_errorTexts.clear();
        EXPECT_EQ(Run(CMD_MOVE, {From(from, L"\\docs")}, From(to, L"\\in"), flags), 5u)
            << "the first failure";
        EXPECT_EQ(from.Find(L"\\docs\\a.txt"), nullptr) << flags;
        EXPECT_EQ(from.Find(L"\\docs\\sub\\c.txt"), nullptr) << flags;
        EXPECT_NE(from.Find(L"\\docs\\sub\\b.txt"), nullptr) << flags;
        EXPECT_EQ(to.Find(L"\\in\\docs\\sub\\b.txt"), nullptr);
        EXPECT_EQ(to.Find(L"\\in\\docs\\sub\\c.txt")->content, "charlie");
        ASSERT_EQ(g_errorTexts.size(), 1u) << "reported once";
        EXPECT_NE(g_errorTexts[0].find(L"b.txt"), std::wstring::npos) << Narrow(g_errorTexts[0]);
    }
}

TEST_F(Trees, NoToAnErrorStopsTheRun) {
    source.Fail().pathErrors[L"\\docs\\a.txt"][fake::Slot::OpenRead] = 5;
    g_errorGoOn = false;
    EXPECT_EQ(Run(CMD_COPY, {From(source, L"\\docs")}, From(destination, L"\\in")), 12000u);
    EXPECT_EQ(destination.Find(L"\\in\\docs\\sub\\b.txt"), nullptr) << "nothing after the refusal";
}

TEST_F(Trees, AMoveIntoAnArchiveRemovesASourceOnlyWhenTheArchiveKeptItsCopy) {
    // A full card: the second file fails with 112, and the archive's commit at the end fails with
    // 112 too or succeeds. The commit's answer is its own, not compared with the run's code.
    const struct {
        const char* what;
        uint32_t itemFailure;
        uint32_t commitFailure;
        bool oneStays;
    } cases[] = {
        {"the commit fails", 0, 112, true},
        {"an item and the commit fail with the same code", 112, 112, true},
        {"an item fails, the commit keeps the others", 112, 0, false},
        {"everything arrives", 0, 0, false},
    };
    // The trace labels any failure with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeNamespace& from = Space(0x70);
        fake::FakeNamespace& archive = Space(kKindArchive);
        from.AddFile(L"\\one.txt", "one");
        from.AddFile(L"\\two.txt", "two");
        if (c.itemFailure) archive.Fail().pathErrors[L"\\two.txt"][fake::Slot::OpenWrite] = c.itemFailure;
        archive.Fail().endTransfer = c.commitFailure;
        EXPECT_EQ(Run(CMD_MOVE, {From(from, L"\\one.txt"), From(from, L"\\two.txt")}, From(archive, L"\\")),
                  c.itemFailure ? c.itemFailure : c.commitFailure);
        // one.txt itself never fails, so it stays only when the commit fails, since only then did
        // the archive not keep its copy.
        EXPECT_EQ(from.Find(L"\\one.txt") != nullptr, c.oneStays);
        EXPECT_EQ(from.Find(L"\\two.txt") != nullptr, c.itemFailure || c.commitFailure);
    }
}

// ---- Existing targets ----------------------------------------------------------------------------------

TEST_F(Trees, AnExistingTargetIsAskedAboutAndKeptWhenItsReplacementFails) {
    destination.AddFile(L"\\in\\top.txt", "the old one");
    // Skip: nothing changes and the run says items were skipped.
    host.answer = [](ConfirmRequest&) { return false; };
    // Declining the overwrite question skips the item, and the run returns 12008 with the old
    // content untouched.
    EXPECT_EQ(Run(CMD_COPY, {From(source, L"\\top.txt")}, From(destination, L"\\in")), 12008u);
    EXPECT_EQ(destination.Find(L"\\in\\top.txt")->content, "the old one");
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0] & CF_OVERWRITE, CF_OVERWRITE);
    EXPECT_EQ(host.questionSubjects[0], L"\\in\\top.txt");
    // Go ahead, but the disk fills half-way: the old file stays whole.
    host.answer = [](ConfirmRequest&) { return true; };
    source.Find(L"\\top.txt")->content = std::string(100000, 'n');
    // The write stops at 5000 bytes of the 100000, fails with 112, and the old file must come
    // through whole.
    destination.Fail().diskSpace = 5000;
    EXPECT_EQ(Run(CMD_COPY, {From(source, L"\\top.txt")}, From(destination, L"\\in")), 112u);
    EXPECT_EQ(destination.Find(L"\\in\\top.txt")->content, "the old one");
    // After -1 the same copy succeeds, so the limit is lifted for the third run.
    destination.Fail().diskSpace = -1;
    EXPECT_EQ(Run(CMD_COPY, {From(source, L"\\top.txt")}, From(destination, L"\\in"), SOF_OVERWRITE_SILENTLY),
              0u);
    EXPECT_EQ(destination.Find(L"\\in\\top.txt")->content, std::string(100000, 'n'));
    // Two questions, both from the earlier runs; SOF_OVERWRITE_SILENTLY asked nothing.
    EXPECT_EQ(host.questions.size(), 2u) << "silently: not asked";
}

TEST_F(Trees, AnswersForAllAreRemembered) {
    for (int i = 0; i < 3; ++i) {
        source.AddFile(L"\\set\\f" + std::to_wstring(i), "new");
        destination.AddFile(L"\\in\\set\\f" + std::to_wstring(i), "old");
    }
    host.answer = [](ConfirmRequest& request) {
        // Three targets exist, yet only one question is asked: the answer copied from the request
        // covers the other two.
        request.answer = request.request; // yes to all
        return true;
    };
    EXPECT_EQ(Run(CMD_COPY, {From(source, L"\\set")}, From(destination, L"\\in")), 0u);
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(destination.Find(L"\\in\\set\\f2")->content, "new");
}

// ---- Self and same place ---------------------------------------------------------------------------------

TEST_F(Trees, AFolderIsNeverCopiedIntoItselfAndAMoveToWhereItLiesDoesNothing) {
    fake::FakeNamespace& ns = source;
    // Copying "\docs" into its own "\docs\sub" is refused with 87, and the first error text is
    // IDS_TARGET_INSIDE_SOURCE.
    EXPECT_EQ(Run(CMD_COPY, {From(ns, L"\\docs")}, From(ns, L"\\docs\\sub")), 87u);
    EXPECT_EQ(Run(CMD_MOVE, {From(ns, L"\\docs")}, From(ns, L"\\docs")), 87u);
    ASSERT_EQ(g_errorTexts.size(), 2u);
    EXPECT_EQ(g_errorTexts[0], Text(IDS_TARGET_INSIDE_SOURCE));
    EXPECT_TRUE(CallsStarting(ns, L"").empty()) << "nothing was touched";
    // Moving a.txt into the folder it already lies in succeeds without a single namespace call.
    EXPECT_EQ(Run(CMD_MOVE, {From(ns, L"\\docs\\a.txt")}, From(ns, L"\\docs")), 0u);
    EXPECT_EQ(ns.Find(L"\\docs\\a.txt")->content, "alpha");
    EXPECT_TRUE(CallsStarting(ns, L"").empty());
    // Only the file system makes copies beside the originals.
    EXPECT_EQ(Run(CMD_COPY, {From(ns, L"\\docs\\a.txt")}, From(ns, L"\\docs")), 87u);
    EXPECT_EQ(g_errorTexts.back().find(Text(IDS_SAME_NAME)), 0u);
}

// ---- Progress ------------------------------------------------------------------------------------------

TEST_F(EngineTest, SevenSmallFilesShowNoProgressAndEightDo) {
    RecordingProgress progress;
    host.progress = &progress;
    destination.AddFolder(L"\\in");
    // Seven files of 5 bytes show no display and eight do. For eight, `total` is 8 × 5 = 40, and
    // the summed steps must also reach 40.
    for (int files : {7, 8}) {
        // In a folder: the sizes of what a folder holds count in every namespace.
        fake::FakeNamespace& from = Space(0x70);
        for (int i = 0; i < files; ++i)
            from.AddFile(L"\\set\\f" + std::to_wstring(i), "small");
        // The recorder is reset in place, so `host.progress` still points at it for the second
        // pass.
        progress = RecordingProgress();
        EXPECT_EQ(Run(CMD_COPY, {From(from, L"\\set")}, From(destination, L"\\in")), 0u);
        EXPECT_EQ(progress.created, files == 8) << files;
        if (progress.created) {
            EXPECT_EQ(progress.total, static_cast<uint32_t>(files * 5));
            EXPECT_TRUE(progress.dual);
            EXPECT_EQ(progress.mainPosition, static_cast<uint64_t>(files * 5)) << "the bar reaches the end";
            EXPECT_EQ(progress.texts.front(),
                      std::make_pair(static_cast<UINT>(PRM_SETTITLE), Text(IDS_CAPTION_COPY)));
        }
    }
}

TEST_F(EngineTest, CancelInTheProgressWindowStopsTheRun) {
    RecordingProgress progress;
    // From the fourth pump on, the display reports cancel, so the move of 20 files stops part-way
    // and returns 12000.
    progress.cancelAfterPumps = 4;
    host.progress = &progress;
    destination.AddFolder(L"\\in");
    std::vector<PIDL> items;
    for (int i = 0; i < 20; ++i) {
        source.AddFile(L"\\f" + std::to_wstring(i), std::string(1000, 'x'));
        items.push_back(From(source, (L"\\f" + std::to_wstring(i)).c_str()));
    }
    EXPECT_EQ(Run(CMD_MOVE, items, From(destination, L"\\in")), 12000u);
    int moved = 0;
    for (int i = 0; i < 20; ++i)
        moved += destination.Find(L"\\in\\f" + std::to_wstring(i)) != nullptr;
    EXPECT_LT(moved, 20);
    // The check assumes files move in list order: every file from index `moved` on must still be
    // in the source.
    for (int i = moved; i < 20; ++i)
        EXPECT_NE(source.Find(L"\\f" + std::to_wstring(i)), nullptr) << i;
}

} // namespace
