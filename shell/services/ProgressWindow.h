// The standard progress window: a modeless full-screen dialog with the banner, a bold caption line,
// the speed and time line, the source and destination lines, one or two bars and a Cancel button.
// It shows what its ProgressModel decides and answers the progress messages (PRM_*) with it.
//
// It lives on the thread that created it. Its owner (StdProgress) destroys the window and then
// deletes the object; the object never deletes itself, because the dialog framework still uses it
// after the window's last message.
#pragma once

#include "DialogBase.h"
#include "ProgressBanner.h"
#include "ProgressModel.h"

namespace shell {

// The banner's picture control, made when the window is.
constexpr int kProgressBannerControl = 251;

class ProgressWindow final : public common::DialogBase, private ProgressView {
public:
    ProgressWindow(HWND owner, uint32_t total, bool dual, TickSource& clock = SystemTicks());

    // Makes the window and shows it without taking the activation from whatever has it: the
    // operation's owner keeps the keyboard, and the window never blocks the caller. False when the
    // dialog could not be made.
    bool Open();
    bool Cancelled() const { return m_model.Cancelled(); }

protected:
    BOOL OnInit() override;
    void Layout() override;
    bool OnCommand(int control, int notification) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // ProgressView
    void ShowLine(ProgressLine line, const std::wstring& text) override;
    bool LineFits(ProgressLine line, const std::wstring& text) override;
    void SetBarRange(ProgressBar bar, int upper) override;
    void SetBarPosition(ProgressBar bar, int position) override;
    void AfterBarMessage() override;

    void PlaceBanner();
    void MeasurePathChars();

    ProgressModel m_model;
    bool m_dual;
    BannerPicture m_banner;
    BitmapOwner m_bannerShown; // the picture at the current screen's size
    int m_bannerWidth = 0;     // the screen width it was made for
};

} // namespace shell
