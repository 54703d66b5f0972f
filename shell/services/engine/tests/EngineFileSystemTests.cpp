// The engine on the file system of a temporary device: copies beside the originals and their names,
// the order of the delete questions, moves within and between volumes, read-only targets.
#include "ErrorBox.h"
#include "Language.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "vshell/Confirm.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::Narrow;

namespace {

// Yes/No boxes get Yes, so the run goes on after an error; every other box gets OK.
int AnswerYes(const wchar_t*, const wchar_t*, UINT type) {
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

// An owner that gives no settings and answers every question from a function.
class Owner {
  public:
    Owner() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"EngineFsOwner";
        RegisterClassW(&cls);
        m_window = CreateWindowW(L"EngineFsOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                                 nullptr);
        // Static Proc finds this object through the window's user data. Messages that arrive
        // before this call see null and fall through to DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Owner() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }
    // Proc reads this flag on each question, so a test can switch it between runs.
    bool permanent = false; // answer deletes with "not to the recycle bin"
    // Each question's request flags and subject path, in the order the engine asked them.
    std::vector<std::pair<uint32_t, std::wstring>> questions;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_SHELL_CONFIRM) {
            auto* request = reinterpret_cast<ConfirmRequest*>(lParam);
            self->questions.emplace_back(request->request, request->subject);
            // Clearing CF_RECYCLE in the request turns the accepted delete into a permanent one;
            // returning 1 accepts every question.
            if (self->permanent) request->request &= ~CF_RECYCLE;
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window;
};

class EngineOnDevice : public testing::Test {
  protected:
    void SetUp() override { shell::UseErrorBox(AnswerYes); }
    // Each item made by Item() has its handler released and its memory freed here, after the
    // device and registry fixtures have served the test.
    void TearDown() override {
        shell::UseErrorBox(nullptr);
        for (PIDL item : m_items) {
            item->handler->Release();
            free(item);
        }
    }
    // A device path is turned into an engine item. A failed creation is reported with its path and
    // is not kept, so TearDown never sees a null item.
    PIDL Item(const wchar_t* path) {
        PIDL item = nullptr;
        EXPECT_EQ(VShellCreateFilePidl(path, &item), 0) << Narrow(path);
        if (item) m_items.push_back(item);
        return item;
    }
    // `items` is taken by value, so `items.data()` stays valid for the whole synchronous call. The
    // owner window receives the engine's questions.
    uint32_t Run(uint32_t operation, std::vector<PIDL> items, PIDL target, uint32_t flags = 0) {
        StreamOppRequest request{};
        request.size = sizeof(request);
        request.operation = operation;
        request.flags = flags;
        request.owner = owner.Window();
        request.count = static_cast<uint32_t>(items.size());
        request.items = items.data();
        request.target = target;
        return VShellStreamOpp(&request);
    }

    testing_support::TempDevice device;
    testing_support::TestRegistry registry;
    Owner owner;

  private:
    std::vector<PIDL> m_items;
};

TEST_F(EngineOnDevice, CopiesBesideTheOriginalAreNumberedAndNeverDoubled) {
    device.WriteFile(L"\\d\\report.txt", "r");
    // The expected names pin the numbering: a plain prefix first, then "(2)", then "(3)".
    const std::wstring one = L"复制 report.txt", two = L"复制(2) report.txt", three = L"复制(3) report.txt";
    EXPECT_EQ(Run(CMD_COPY, {Item(L"\\d\\report.txt")}, Item(L"\\d")), 0u);
    // The second copy of the same file must not reuse the first copy's name, so it takes the "(2)"
    // name.
    EXPECT_EQ(Run(CMD_COPY, {Item(L"\\d\\report.txt")}, Item(L"\\d")), 0u);
    // A copy of a copy is numbered anew, not "复制 复制 report.txt".
    EXPECT_EQ(Run(CMD_COPY, {Item((L"\\d\\" + one).c_str())}, Item(L"\\d")), 0u);
    // Exactly four entries: the original and three numbered copies, with no doubled prefix
    // anywhere.
    EXPECT_EQ(device.List(L"\\d"), (std::vector<std::wstring>{L"report.txt", one, two, three}));
    for (const auto& name : {one, two, three})
        EXPECT_EQ(device.ReadFile(L"\\d\\" + name), "r");
    // A folder's copy takes its contents along under the new name.
    device.WriteFile(L"\\d\\sub\\inner.txt", "i");
    EXPECT_EQ(Run(CMD_COPY, {Item(L"\\d\\sub")}, Item(L"\\d")), 0u);
    EXPECT_EQ(device.ReadFile(L"\\d\\复制 sub\\inner.txt"), "i");
}

TEST_F(EngineOnDevice, DeleteQuestionsComeInTheirOrderAndAFolderIsAskedOnce) {
    device.WriteFile(L"\\x\\ro.txt", "r");
    // The read-only attribute is set through Host(), outside the engine, so the engine finds it as
    // it walks the tree.
    SetFileAttributesW(device.Host(L"\\x\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    device.WriteFile(L"\\x\\folder\\one.txt", "1");
    device.WriteFile(L"\\x\\folder\\two.txt", "2");
    device.WriteFile(L"\\x\\plain.txt", "p");
    // With the bin disabled in the registry, every delete question must carry
    // CF_NO_RECYCLE_CHOICE, as the loop below checks.
    registry.SetDword(L"Software\\VENDRA\\Shell", L"RecycleBinDisable", 1);
    EXPECT_EQ(Run(CMD_DELETE, {Item(L"\\x\\ro.txt"), Item(L"\\x\\folder"), Item(L"\\x\\plain.txt")}, nullptr),
              0u);
    // The folder while the work is collected, then the read-only file in the walk; once a non-empty
    // folder is accepted, plain deletes are accepted from then on (its files, and plain.txt).
    ASSERT_EQ(owner.questions.size(), 2u);
    EXPECT_EQ(owner.questions[0].first & (CF_DELETE | CF_NONEMPTY), CF_DELETE | CF_NONEMPTY);
    EXPECT_EQ(owner.questions[0].second, L"\\x\\folder");
    EXPECT_EQ(owner.questions[1].first & (CF_DELETE | CF_READONLY), CF_DELETE | CF_READONLY);
    EXPECT_EQ(owner.questions[1].second, L"\\x\\ro.txt");
    for (const auto& question : owner.questions)
        EXPECT_NE(question.first & CF_NO_RECYCLE_CHOICE, 0u);
    // Once both questions are accepted, nothing is left in "\x", including the read-only file.
    EXPECT_EQ(device.List(L"\\x"), std::vector<std::wstring>{});
}

TEST_F(EngineOnDevice, DeletedFilesGoToTheirVolumesBinUnlessTheUserSaysOtherwise) {
    device.WriteFile(L"\\My Documents\\a.txt", "a");
    device.WriteFile(L"\\Storage Card\\b.txt", "b");
    EXPECT_EQ(Run(CMD_DELETE, {Item(L"\\My Documents\\a.txt")}, nullptr), 0u);
    EXPECT_EQ(Run(CMD_DELETE, {Item(L"\\Storage Card\\b.txt")}, nullptr), 0u);
    // Own storage and the card each keep their own bin: "\~Recycled" at the root and "~Recycled"
    // inside the card's folder.
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\a.txt"), "a");
    EXPECT_EQ(device.ReadFile(L"\\Storage Card\\~Recycled\\b.txt"), "b");
    EXPECT_NE(owner.questions[0].first & CF_RECYCLE, 0u) << "the bin is offered";
    device.WriteFile(L"\\My Documents\\c.txt", "c");
    // From here the owner answers with CF_RECYCLE cleared, so c.txt must be neither in its folder
    // nor in the bin.
    owner.permanent = true;
    EXPECT_EQ(Run(CMD_DELETE, {Item(L"\\My Documents\\c.txt")}, nullptr), 0u);
    EXPECT_FALSE(device.Exists(L"\\My Documents\\c.txt"));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\c.txt"));
}

TEST_F(EngineOnDevice, MovesWithinAVolumeRenameAndBetweenVolumesCopy) {
    for (const wchar_t* file : {L"\\My Documents\\t\\a.txt", L"\\My Documents\\t\\s\\b.txt"})
        device.WriteFile(file, "x");
    device.MakeFolder(L"\\Storage Card\\in");
    device.MakeFolder(L"\\My Documents\\in");
    // Source and target are both under "\My Documents", one volume, so the folder moves as a whole
    // tree.
    EXPECT_EQ(Run(CMD_MOVE, {Item(L"\\My Documents\\t")}, Item(L"\\My Documents\\in")), 0u);
    EXPECT_EQ(device.ReadFile(L"\\My Documents\\in\\t\\s\\b.txt"), "x");
    EXPECT_FALSE(device.Exists(L"\\My Documents\\t"));
    // This target lies on the card, another volume, so each file is copied across and the source
    // tree is removed afterwards.
    EXPECT_EQ(Run(CMD_MOVE, {Item(L"\\My Documents\\in\\t")}, Item(L"\\Storage Card\\in")), 0u);
    EXPECT_EQ(device.ReadFile(L"\\Storage Card\\in\\t\\s\\b.txt"), "x");
    EXPECT_EQ(device.ReadFile(L"\\Storage Card\\in\\t\\a.txt"), "x");
    EXPECT_FALSE(device.Exists(L"\\My Documents\\in\\t")) << "the source tree goes once everything arrived";
    // Neither move asks anything, since no target existed and nothing was deleted from the user's
    // view.
    EXPECT_TRUE(owner.questions.empty());
}

TEST_F(EngineOnDevice, AReadOnlyTargetIsReplacedOnlyAfterItsQuestion) {
    device.WriteFile(L"\\src\\a.txt", "new content");
    device.WriteFile(L"\\dst\\a.txt", "old");
    SetFileAttributesW(device.Host(L"\\dst\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // The same read-only target is tested for both operations. The last question must be the
    // read-only overwrite, and the target gets the new content.
    for (uint32_t operation : {CMD_COPY, CMD_MOVE}) {
        EXPECT_EQ(Run(operation, {Item(L"\\src\\a.txt")}, Item(L"\\dst")), 0u) << operation;
        ASSERT_FALSE(owner.questions.empty());
        EXPECT_EQ(owner.questions.back().first & (CF_OVERWRITE | CF_READONLY), CF_OVERWRITE | CF_READONLY);
        EXPECT_EQ(device.ReadFile(L"\\dst\\a.txt"), "new content");
        // The move took the source away and the write cleared read-only, so both are set back
        // before the next pass.
        device.WriteFile(L"\\src\\a.txt", "new content");
        SetFileAttributesW(device.Host(L"\\dst\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    // Only a.txt remains, with no stray file beside it from the replacement.
    EXPECT_EQ(device.List(L"\\dst"), std::vector<std::wstring>{L"a.txt"}) << "no temporary file stays";
    // Read-only is cleared again, so the file is left ordinary when the test ends.
    SetFileAttributesW(device.Host(L"\\dst\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(EngineOnDevice, RestoreBringsAFileBackWhereItWas) {
    device.WriteFile(L"\\My Documents\\deep\\er\\keep.txt", "k");
    EXPECT_EQ(Run(CMD_DELETE, {Item(L"\\My Documents\\deep\\er\\keep.txt")}, nullptr), 0u);
    device.MakeFolder(L"\\gone");
    // The emptied folder chain is removed, so the restore has to remake "\My Documents\deep\er" to
    // bring the file back to its recorded place.
    RemoveDirectoryW(device.Host(L"\\My Documents\\deep\\er").c_str());
    EXPECT_EQ(Run(CMD_RESTORE, {Item(L"\\~Recycled\\keep.txt")}, nullptr), 0u);
    EXPECT_EQ(device.ReadFile(L"\\My Documents\\deep\\er\\keep.txt"), "k");
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\keep.txt"));
}

} // namespace

#include "engine/KeepAwake.h"

namespace {

TEST(KeepAwake, SwitchesThePowerTimeoutsOffAndBack) {
    testing_support::TestRegistry registry;
    const wchar_t* timeouts = L"SYSTEM\\CurrentControlSet\\Control\\Power\\Timeouts";
    registry.SetDword(timeouts, L"ACSuspend", 300);
    registry.SetDword(timeouts, L"BattUserIdle", 60);
    // The sentinel 0xDEAD marks a value that is absent (or not a DWORD), so the checks below can
    // tell "absent" from zero.
    auto read = [](const wchar_t* key, const wchar_t* name) {
        DWORD value = 0xDEAD, size = sizeof(value);
        const bool found = RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value,
                                        &size) == ERROR_SUCCESS;
        return found ? value : 0xDEADu;
    };
    {
        // While `awake` lives, both timeouts read 0 and the old ACSuspend value is copied under
        // SystemBackup. Leaving the scope puts the values back and removes the copy.
        shell::KeepAwake awake;
        EXPECT_EQ(read(timeouts, L"ACSuspend"), 0u);
        EXPECT_EQ(read(timeouts, L"BattUserIdle"), 0u);
        EXPECT_EQ(read(L"SOFTWARE\\Vendra\\Shell\\SystemBackup", L"ACSuspend"), 300u);
        EXPECT_EQ(read(timeouts, L"ACUserIdle"), 0xDEADu) << "a value that was not there is not made";
    }
    EXPECT_EQ(read(timeouts, L"ACSuspend"), 300u);
    EXPECT_EQ(read(timeouts, L"BattUserIdle"), 60u);
    EXPECT_EQ(read(L"SOFTWARE\\Vendra\\Shell\\SystemBackup", L"ACSuspend"), 0xDEADu) << "the copy is gone";
}

} // namespace
