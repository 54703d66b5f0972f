// The rename and new-folder dialogs on the display, driven as a person would: type, tap Done, read
// the refusals.
#include "DialogDriver.h"
#include "FileItems.h"
#include "Language.h"
#include "Screenshot.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "vshell/Confirm.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Items made through Item are freed in TearDown, and refusals gathers the text of every refusal
// box from every Drive call of one test, in the order the boxes appeared.
class NameDialogs : public testing::Test {
  protected:
    void TearDown() override {
        // Only non-null items were recorded, so each freed item is one that VShellCreateFilePidl
        // gave out.
        for (PIDL item : items)
            shell::FreeItem(item);
    }
    // A non-zero result fails the expectation; the item is recorded only when it is not null.
    PIDL Item(const wchar_t* path) {
        PIDL item = nullptr;
        EXPECT_EQ(VShellCreateFilePidl(path, &item), 0) << Narrow(path);
        if (item) items.push_back(item);
        return item;
    }
    // Types each text in turn and taps Done; refusals are answered with OK and recorded.
    HRESULT Rename(PIDL item, bool keepExtension, std::vector<std::wstring> typed, std::wstring* name,
                   std::wstring* initial = nullptr, const wchar_t* shot = nullptr) {
        // The buffer starts as "#" so a result written by the dialog can be told from an untouched
        // buffer; a cancelled rename leaves it empty.
        wchar_t buffer[260] = L"#";
        // RunModal runs the dialog call and hands the dialog window to the driver; the dialog's
        // HRESULT comes back as the INT_PTR result and is cast back.
        const INT_PTR result = RunModal(
            [&] { return static_cast<INT_PTR>(VShellRenameDlg(nullptr, item, buffer, keepExtension)); },
            [&](HWND dialog) { Drive(dialog, typed, initial, shot); });
        *name = buffer;
        return static_cast<HRESULT>(result);
    }
    // The initial text is read and the layout checked before anything is typed, so the screenshot
    // shows the dialog as it first appears.
    void Drive(HWND dialog, std::vector<std::wstring>& typed, std::wstring* initial, const wchar_t* shot) {
        if (initial) *initial = ControlText(dialog, IDC_NAME_EDIT);
        EXPECT_TRUE(ControlFitsDialog(dialog, IDC_NAME_EDIT));
        EXPECT_TRUE(ControlFitsDialog(dialog, IDC_NAME_LABEL));
        if (shot) {
            EXPECT_TRUE(GalleryShot(shot));
        }
        for (const std::wstring& text : typed) {
            SetDlgItemTextW(dialog, IDC_NAME_EDIT, text.c_str());
            // The cancel marker is put into the edit like any text, then Cancel ends the dialog
            // and later texts are never used.
            if (text == L"<cancel>") {
                SendCommand(dialog, IDCANCEL);
                return;
            }
            // Done: either the dialog closes or a refusal comes up over it.
            RunModal(
                [&] {
                    SendCommand(dialog, IDOK);
                    return static_cast<INT_PTR>(0);
                },
                [&](HWND box) {
                    // A refusal box is answered with OK once its text is recorded, which returns
                    // to the still open dialog for the next text.
                    refusals.push_back(BoxText(box));
                    PressButton(box, IDOK);
                },
                3000, false);
            // A good name closes the dialog, so the loop stops there; while the dialog stays open
            // the next text is a new attempt.
            if (!IsWindow(dialog)) return;
        }
    }
    // The text is that of the first Static child whose text is not empty, cut to 1023 characters;
    // a box with no such child gives an empty text.
    static std::wstring BoxText(HWND box) {
        wchar_t text[1024] = L"";
        for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
             label = FindWindowExW(box, label, L"Static", nullptr))
            if (GetWindowTextW(label, text, 1024)) break;
        return text;
    }

    TempDevice device;
    TestRegistry registry;
    std::vector<PIDL> items;
    std::vector<std::wstring> refusals;
};

std::wstring Text(UINT id) {
    wchar_t text[256];
    return common::LoadStr(id, text, 256);
}

// "   " trims to nothing, "a/b" has a bad character and "con" is refused with a platform error,
// giving three refusals in this order; "  a.b  " is then trimmed to "a.b" and, with keepExtension
// true, ".txt" is added back.
TEST_F(NameDialogs, RenameKeepsTheExtensionAndRefusesBadNames) {
    device.WriteFile(L"\\My Documents\\report.txt", "r");
    PIDL item = Item(L"\\My Documents\\report.txt");
    std::wstring name, initial;
    // The refusals come first, then a good name.
    const HRESULT result =
        Rename(item, true, {L"   ", L"a/b", L"con", L"  a.b  "}, &name, &initial, L"rename");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(initial, L"report") << "the name without its extension";
    EXPECT_EQ(name, L"a.b.txt");
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0], Text(IDS_NAME_EMPTY));
    EXPECT_EQ(refusals[1], Text(IDS_NAME_BAD_CHARACTERS));
    wchar_t invalid[256];
    // The reserved-name refusal shows the same text that VShellGetErrorString gives for code 123.
    VShellGetErrorString(123, invalid, 256);
    EXPECT_EQ(refusals[2], invalid);
}

// A name without an extension gets nothing added even with keepExtension true; the second run
// cancels, which returns E_FAIL and empties the buffer.
TEST_F(NameDialogs, RenameWithoutKeepingTheExtensionAndCancel) {
    device.WriteFile(L"\\notes", "n");
    PIDL item = Item(L"\\notes");
    std::wstring name, initial;
    EXPECT_EQ(Rename(item, true, {L"plain"}, &name, &initial), 0);
    EXPECT_EQ(name, L"plain") << "no extension: nothing is added";
    EXPECT_EQ(Rename(item, false, {L"<cancel>"}, &name, &initial), E_FAIL);
    EXPECT_EQ(initial, L"notes");
    EXPECT_EQ(name, L"") << "a cancelled rename gives an empty name";
}

// "Taken" already exists, so the first Done brings up a refusal that starts with the failure
// message and adds a reason while the dialog stays open; the second name is made inside the parent
// and written to the buffer.
TEST_F(NameDialogs, NewFolderIsMadeInTheParentAndAFailureKeepsTheDialog) {
    device.MakeFolder(L"\\My Documents\\Taken");
    PIDL parent = Item(L"\\My Documents");
    wchar_t buffer[260] = L"#";
    std::wstring initial;
    const INT_PTR result =
        RunModal([&] { return static_cast<INT_PTR>(VShellMkDirDlg(nullptr, parent, buffer)); },
                 [&](HWND dialog) {
                     std::vector<std::wstring> typed = {L"Taken", L"Letters 2009"};
                     Drive(dialog, typed, &initial, L"new-folder");
                 });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(initial, Text(IDS_NEW_FOLDER));
    EXPECT_STREQ(buffer, L"Letters 2009");
    EXPECT_TRUE(device.Exists(L"\\My Documents\\Letters 2009"));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].find(Text(IDS_MKDIR_FAILED)), 0u) << Narrow(refusals[0]);
    EXPECT_GT(refusals[0].size(), Text(IDS_MKDIR_FAILED).size()) << "with the reason";
}

// The dialog answers WM_SHELL_GETCONFIRMSETTINGS with a pointer to its ConfirmSettings and writes
// their size in bytes through the LPARAM; every confirmation is on and permanentDelete is zero.
TEST_F(NameDialogs, TheDialogAnswersTheSettingsQuestionWithEverythingOn) {
    device.MakeFolder(L"\\d");
    PIDL parent = Item(L"\\d");
    wchar_t buffer[260];
    RunModal([&] { return static_cast<INT_PTR>(VShellMkDirDlg(nullptr, parent, buffer)); },
             [&](HWND dialog) {
                 uint32_t size = 0;
                 const auto* settings = reinterpret_cast<const ConfirmSettings*>(
                     SendMessageW(dialog, WM_SHELL_GETCONFIRMSETTINGS, 0, reinterpret_cast<LPARAM>(&size)));
                 EXPECT_EQ(size, 20u);
                 ASSERT_NE(settings, nullptr);
                 EXPECT_TRUE(settings->confirmDelete && settings->confirmOverwrite &&
                             settings->confirmProtected && settings->confirmNonEmptyFolder);
                 EXPECT_EQ(settings->permanentDelete, 0u);
                 // Cancel ends the modal dialog once the settings are read.
                 SendCommand(dialog, IDCANCEL);
             });
}

} // namespace
