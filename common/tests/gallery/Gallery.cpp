// gallery: shows a dialog made of the support library's pieces full screen on the (virtual) desktop
// and saves a screenshot of the whole screen, for a person to look at. With --shot FILE it writes
// the PNG, checks that the progress bar and the soft-key bar are on it, and exits; the exit code (and
// FILE.ok) tells whether the checks passed.
#include "Controls.h"
#include "DialogBase.h"
#include "EditMenu.h"
#include "GalleryResources.h"
#include "Language.h"
#include "MessagePump.h"
#include "PngFile.h"
#include "Screenshot.h"
#include "screen/Screen.h"

#include <objbase.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

using testing_support::CaptureScreen;
using testing_support::Shot;

// What a person would check on the picture: the bar is drawn, the soft keys sit at the bottom.
bool LooksRight(const Shot& shot) {
    int navy = 0;
    for (uint32_t pixel : shot.pixels)
        if ((pixel & 0xFFFFFF) == 0x000080) ++navy;
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    const uint32_t faceBgr = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    const uint32_t bottom = shot.pixels[static_cast<size_t>(shot.height - 2) * shot.width + 1] & 0xFFFFFF;
    fprintf(stderr, "gallery: %dx%d, %d navy pixels, soft-key bar colour %06x (expected %06x)\n", shot.width,
            shot.height, navy, bottom, faceBgr);
    return navy > 20 && bottom == faceBgr;
}

class GalleryDialog : public common::DialogBase {
public:
    explicit GalleryDialog(std::wstring shot) : DialogBase(IDD_GALLERY, nullptr), m_shot(std::move(shot)) {}
    bool passed = false;

protected:
    BOOL OnInit() override {
        SetFullScreen(false, false);
        SetMenuBar(IDM_GALLERY);
        SetTitleLine(common::kTitleLineControl);
        common::AttachEditMenu(GetDlgItem(Window(), IDC_GALLERY_EDIT));
        SetDlgItemTextW(Window(), IDC_GALLERY_EDIT, L"Storage Card 存储卡");
        SendDlgItemMessageW(Window(), IDC_GALLERY_PROGRESS, PBM_SETRANGE32, 0, 100);
        SendDlgItemMessageW(Window(), IDC_GALLERY_PROGRESS, PBM_SETPOS, 65, 0);
        Layout();
        if (!m_shot.empty()) SetTimer(Window(), 1, 300, nullptr);
        return TRUE;
    }
    void Layout() override {
        DialogBase::Layout();
        StretchControls(common::kRightAtDialogRight, 6, 0,
                        {IDC_GALLERY_EDIT, IDC_GALLERY_PROGRESS, IDC_GALLERY_LINK, 0});
        MoveControls(common::kBottomAtDialogBottom | common::kRightAtDialogRight, 6, 6,
                     {IDC_GALLERY_OK, IDC_GALLERY_CANCEL, 0});
    }
    bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT*) override {
        if (message != WM_TIMER) return false;
        KillTimer(Window(), 1);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        common::PumpMessages();
        const Shot shot = CaptureScreen();
        passed = testing_support::WritePng(m_shot, shot.width, shot.height, shot.pixels) && LooksRight(shot);
        End(1);
        return true;
    }

private:
    std::wstring m_shot;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring shot;
    for (int i = 1; i + 1 < argc; ++i)
        if (wcscmp(argv[i], L"--shot") == 0) shot = argv[i + 1];
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    common::LoadLanguageModule(GetModuleHandleW(nullptr), nullptr, common::kNoLanguageModule);
    common::RegisterControlClasses(common::kRegisterProgress | common::kRegisterWebLink);
    GalleryDialog dialog(shot);
    dialog.DoModal();
    if (!shot.empty() && dialog.passed) {
        FILE* marker = _wfopen((shot + L".ok").c_str(), L"w");
        if (marker) fclose(marker);
    }
    CoUninitialize();
    return shot.empty() || dialog.passed ? 0 : 1;
}
