// The built-in questions on the display: each button's answer, the texts the question shows, the
// recycle-bin box, and the error box. Every dialog is also photographed for the gallery.
#include "Confirmation.h"
#include "DialogDriver.h"
#include "ErrorBox.h"
#include "Language.h"
#include "Screenshot.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "vshell/Exports.h"

#include <gtest/gtest.h>

#include <string>

using namespace shell;
using namespace testing_support;

namespace {

// Every control of the dialog that is shown lies inside it and no two of them overlap.
void ExpectTidy(HWND dialog, std::initializer_list<int> controls) {
    // Only controls that are shown are collected, so a hidden button such as Resume in a ROM
    // question neither fails the fit check nor counts as overlapping a neighbour.
    std::vector<std::pair<int, RECT>> shown;
    for (int id : controls) {
        if (!IsControlShown(dialog, id)) continue;
        EXPECT_TRUE(ControlFitsDialog(dialog, id)) << "control " << id << " is cut off";
        shown.emplace_back(id, ControlRect(dialog, id));
    }
    // Each pair is compared once: with n shown controls there are n*(n-1)/2 checks, 91 for the 14
    // controls of the overwrite dialog when all are shown.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT overlap;
            // IntersectRect returns nonzero only when the two rectangles share some area, so
            // controls that merely touch along an edge pass.
            EXPECT_FALSE(IntersectRect(&overlap, &shown[i].second, &shown[j].second))
                << "controls " << shown[i].first << " and " << shown[j].first << " overlap";
        }
}

// Each test gets fresh copies of both files: the target holds 3000 bytes and the source 1536, so
// the two detail lines show different sizes and cannot be mixed up.
class Questions : public testing::Test {
  protected:
    void SetUp() override {
        device.WriteFile(L"\\My Documents\\Reports\\Quarterly\\budget-2009.xls", std::string(3000, 'x'));
        device.WriteFile(L"\\Storage Card\\Backup\\Reports\\Quarterly\\budget-2009.xls",
                         std::string(1536, 'y'));
    }
    // The request points at the fixture's own strings through c_str, so it must not outlive the
    // fixture; size is taken from the struct itself, and the flags choose which question is asked.
    ConfirmRequest Request(uint32_t flags) {
        ConfirmRequest request{};
        request.size = sizeof(request);
        request.request = flags;
        request.subject = target.c_str();
        request.source = source.c_str();
        request.kind = 0x10;
        return request;
    }
    // Shows the built-in question and lets `drive` answer it; Confirm's result.
    uint32_t Ask(ConfirmRequest* request, const std::function<void(HWND)>& drive) {
        // RunModal gets the call that waits in the dialog and a driver that acts on the dialog
        // window; every driver below ends by pressing or sending a button that closes it.
        // kAskEverything is passed as the settings, so the dialog is shown instead of an answer
        // from the settings.
        return static_cast<uint32_t>(RunModal(
            [&] { return static_cast<INT_PTR>(TheFilePromptInfo()->Confirm(request, &kAskEverything)); },
            drive));
    }

    TempDevice device;
    TestRegistry registry;
    // Request keeps pointers into these two strings, which is why they are members and not locals.
    const std::wstring target = L"\\My Documents\\Reports\\Quarterly\\budget-2009.xls";
    const std::wstring source = L"\\Storage Card\\Backup\\Reports\\Quarterly\\budget-2009.xls";
};

// The buttons ending in All answer for all: the answer field then carries the whole request,
// CF_OVERWRITE | CF_RESUME, while a single answer leaves it 0.
TEST_F(Questions, EachOverwriteButtonGivesItsAnswer) {
    const struct {
        int button;
        uint32_t result;
        bool forAll;
    } cases[] = {{IDC_GO, kPromptGo, false},         {IDC_GO_ALL, kPromptGo, true},
                 {IDC_SKIP, kPromptSkip, false},     {IDC_SKIP_ALL, kPromptSkip, true},
                 {IDC_RESUME, kPromptResume, false}, {IDC_RESUME_ALL, kPromptResume, true},
                 {IDCANCEL, kPromptSkip, false}};
    for (const auto& c : cases) {
        ConfirmRequest request = Request(CF_OVERWRITE | CF_RESUME);
        const uint32_t result = Ask(&request, [&](HWND dialog) {
            // Cancel goes through SendCommand, while every other case presses its control.
            if (c.button == IDCANCEL)
                SendCommand(dialog, IDCANCEL);
            else
                PressButton(dialog, c.button);
        });
        EXPECT_EQ(result, c.result) << c.button;
        // For example IDC_SKIP_ALL gives kPromptSkip with an answer of CF_OVERWRITE | CF_RESUME,
        // IDC_SKIP gives kPromptSkip with 0, and cancelling gives kPromptSkip with CF_CANCEL_ALL.
        const uint32_t expected = c.button == IDCANCEL ? CF_CANCEL_ALL
                                  : c.forAll           ? (CF_OVERWRITE | CF_RESUME)
                                                       : 0;
        EXPECT_EQ(request.answer, expected) << c.button;
    }
}

TEST_F(Questions, TheOverwriteQuestionShowsBothFiles) {
    ConfirmRequest request = Request(CF_OVERWRITE | CF_RESUME);
    // A read-only target switches the heading to the IDS_OVERWRITE_READONLY text; the attribute is
    // cleared again after Ask, and because the checks inside only use EXPECT, that still happens
    // when one of them fails.
    SetFileAttributesW(device.Host(target).c_str(), FILE_ATTRIBUTE_READONLY);
    Ask(&request, [&](HWND dialog) {
        wchar_t readOnly[64];
        EXPECT_EQ(ControlText(dialog, IDC_OVERWRITE_LABEL),
                  common::LoadStr(IDS_OVERWRITE_READONLY, readOnly, 64));
        // Both paths are cut down to a leading "..." and the file name, which is the same for
        // target and source here.
        EXPECT_EQ(ControlText(dialog, IDC_TARGET_PATH), L"...\\budget-2009.xls");
        EXPECT_EQ(ControlText(dialog, IDC_SOURCE_PATH), L"...\\budget-2009.xls");
        // The sizes come from SetUp: 3000 / 1024 = 2.93 and 1536 / 1024 = 1.50, so only the first
        // four characters are compared.
        EXPECT_EQ(ControlText(dialog, IDC_TARGET_DETAILS).substr(0, 4), L"2.93");
        EXPECT_EQ(ControlText(dialog, IDC_SOURCE_DETAILS).substr(0, 4), L"1.50");
        // Resume is offered because the request carries CF_RESUME.
        EXPECT_TRUE(IsControlShown(dialog, IDC_RESUME));
        ExpectTidy(dialog, {IDC_OVERWRITE_LABEL, IDC_ICON_FIRST, IDC_TARGET_PATH, IDC_TARGET_DETAILS,
                            IDC_OVERWRITE_QUESTION, IDC_ICON_SECOND, IDC_SOURCE_PATH, IDC_SOURCE_DETAILS,
                            IDC_GO, IDC_GO_ALL, IDC_SKIP, IDC_SKIP_ALL, IDC_RESUME, IDC_RESUME_ALL});
        EXPECT_TRUE(GalleryShot(L"confirm-overwrite"));
        // Skip closes the dialog; its result is not what this test checks.
        PressButton(dialog, IDC_SKIP);
    });
    SetFileAttributesW(device.Host(target).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// CF_ROM turns off both Go buttons and hides Resume even though the request asks for CF_RESUME.
TEST_F(Questions, AROMTargetCanOnlyBeSkippedAndOffersNoResume) {
    ConfirmRequest request = Request(CF_OVERWRITE | CF_ROM | CF_RESUME);
    const uint32_t result = Ask(&request, [&](HWND dialog) {
        EXPECT_FALSE(IsControlEnabled(dialog, IDC_GO));
        EXPECT_FALSE(IsControlEnabled(dialog, IDC_GO_ALL));
        EXPECT_FALSE(IsControlShown(dialog, IDC_RESUME));
        SendCommand(dialog, IDC_GO); // a command for a disabled button is not an answer
        SendCommand(dialog, IDOK);   // nor is Enter
        PressButton(dialog, IDC_SKIP_ALL);
    });
    EXPECT_EQ(result, kPromptSkip);
    // Skip for all puts all three request flags into the answer, CF_ROM included.
    EXPECT_EQ(request.answer, CF_OVERWRITE | CF_ROM | CF_RESUME);
}

// Each case chooses its message by the flags: a plain file, a non-empty folder, a read-only item
// and a ROM item; only three of them are photographed.
TEST_F(Questions, TheDeleteQuestionNamesTheItemAndAsksAboutTheBin) {
    const struct {
        uint32_t flags;
        UINT message;
        const char* shot;
    } cases[] = {{CF_DELETE | CF_RECYCLE, IDS_DELETE_FILE, "confirm-delete"},
                 {CF_DELETE | CF_NONEMPTY | CF_RECYCLE, IDS_DELETE_NONEMPTY, "confirm-delete-folder"},
                 {CF_DELETE | CF_READONLY, IDS_DELETE_READONLY, nullptr},
                 {CF_DELETE | CF_ROM | CF_READONLY, IDS_DELETE_ROM, "confirm-delete-rom"}};
    for (const auto& c : cases) {
        ConfirmRequest request = Request(c.flags);
        const uint32_t result = Ask(&request, [&](HWND dialog) {
            wchar_t format[256];
            common::LoadStr(c.message, format, 256);
            std::wstring expected(format);
            // The first %s of the loaded message is replaced by the shortened path, which here
            // keeps the last two folders before the name, unlike the overwrite dialog.
            expected.replace(expected.find(L"%s"), 2, L"...\\Reports\\Quarterly\\budget-2009.xls");
            EXPECT_EQ(ControlText(dialog, IDC_DELETE_MESSAGE), expected);
            // The no-recycle box starts ticked exactly when the request lacks CF_RECYCLE, as in
            // the read-only and ROM cases.
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_NO_RECYCLE) == BST_CHECKED, !(c.flags & CF_RECYCLE));
            EXPECT_EQ(IsControlEnabled(dialog, IDC_GO), !(c.flags & CF_ROM));
            ExpectTidy(dialog, {IDC_DELETE_ICON, IDC_DELETE_MESSAGE, IDC_NO_RECYCLE, IDC_GO, IDC_GO_ALL,
                                IDC_SKIP, IDC_SKIP_ALL});
            if (c.shot) {
                EXPECT_TRUE(GalleryShot(Widen(c.shot)));
            }
            // A ROM item cannot be deleted, so its case answers Skip and expects kPromptSkip; the
            // others go ahead and expect kPromptGo.
            PressButton(dialog, (c.flags & CF_ROM) ? IDC_SKIP : IDC_GO);
        });
        EXPECT_EQ(result, (c.flags & CF_ROM) ? kPromptSkip : kPromptGo);
    }
}

// The box rewrites CF_RECYCLE in request.request itself: ticked clears it, unticked leaves it set.
TEST_F(Questions, TheBoxDecidesTheRecycleChoice) {
    for (bool tick : {true, false}) {
        ConfirmRequest request = Request(CF_DELETE | CF_RECYCLE);
        Ask(&request, [&](HWND dialog) {
            CheckDlgButton(dialog, IDC_NO_RECYCLE, tick ? BST_CHECKED : BST_UNCHECKED);
            PressButton(dialog, IDC_GO_ALL);
        });
        EXPECT_EQ((request.request & CF_RECYCLE) != 0, !tick);
        // Answering for all copies the request after the box has changed it, so answer and request
        // agree.
        EXPECT_EQ(request.answer, request.request) << "the answer for all carries the choice";
    }
    // Without a choice there is no box, and the choice stays as it came.
    ConfirmRequest request = Request(CF_DELETE | CF_NO_RECYCLE_CHOICE);
    Ask(&request, [&](HWND dialog) {
        // CF_NO_RECYCLE_CHOICE removes the box altogether, so GetDlgItem finds no window.
        EXPECT_EQ(GetDlgItem(dialog, IDC_NO_RECYCLE), nullptr);
        PressButton(dialog, IDC_GO);
    });
    EXPECT_EQ(request.request & CF_RECYCLE, 0u);
    // A cancelled question leaves the choice alone.
    request = Request(CF_DELETE | CF_RECYCLE);
    // The box is ticked and then the dialog is cancelled; CF_RECYCLE must survive and the answer
    // becomes CF_CANCEL_ALL.
    Ask(&request, [&](HWND dialog) {
        CheckDlgButton(dialog, IDC_NO_RECYCLE, BST_CHECKED);
        SendCommand(dialog, IDCANCEL);
    });
    EXPECT_NE(request.request & CF_RECYCLE, 0u);
    EXPECT_EQ(request.answer, CF_CANCEL_ALL);
}

// With its last argument true the box asks Yes or No and returns 1 for Yes and 0 for No; the loop
// tries both.
TEST(ErrorBox, AsksWhetherToGoOnAndShowsTheDetail) {
    for (int yes : {1, 0}) {
        const INT_PTR answer = RunModal(
            [] {
                return static_cast<INT_PTR>(
                    ReportOperationError(IDS_DELETE_FILE, L"\\My Documents\\letter.doc", nullptr, 5, true));
            },
            [&](HWND box) {
                wchar_t text[1024] = L"";
                // The box may hold several Static children, some of them without text, so the walk
                // goes on until it finds one that has text.
                HWND label = FindWindowExW(box, nullptr, L"Static", nullptr);
                while (label && !GetWindowTextW(label, text, 1024))
                    label = FindWindowExW(box, label, L"Static", nullptr);
                const std::wstring shown(text);
                EXPECT_NE(shown.find(L"letter.doc"), std::wstring::npos) << Narrow(shown);
                // Only the item's name may appear, so the folder part of the path must be absent.
                EXPECT_EQ(shown.find(L"My Documents"), std::wstring::npos) << "the item's name, not its path";
                wchar_t denied[256];
                // The detail passed as 5 must show up as the text VShellGetErrorString gives for
                // that same code.
                VShellGetErrorString(5, denied, 256);
                EXPECT_NE(shown.find(denied), std::wstring::npos);
                if (yes) {
                    EXPECT_TRUE(GalleryShot(L"error-box"));
                }
                PressButton(box, yes ? IDYES : IDNO);
            });
        EXPECT_EQ(answer, yes);
    }
    // With no detail and false as the last argument the box only offers OK, and the call returns
    // 0.
    const INT_PTR plain = RunModal(
        [] {
            return static_cast<INT_PTR>(
                ReportOperationError(IDS_MKDIR_FAILED, nullptr, nullptr, kNoErrorDetail, false));
        },
        [](HWND box) { PressButton(box, IDOK); });
    EXPECT_EQ(plain, 0);
}

} // namespace
