// The driver object of the progress window (StdProgressInterface) and the export that makes it. The
// object owns the window object: Close destroys the window, Release frees both. Without a window
// (it could not be made, or it was closed) every message answers 0, so an operation runs on unseen.
#include "ProgressWindow.h"
#include "MessagePump.h"
#include "vshell/Exports.h"

#include <memory>
#include <new>

namespace shell {
namespace {

class StdProgress final : public StdProgressInterface {
public:
    uint32_t Create(HWND owner, uint32_t total, uint32_t dual) override {
        Close();
        try {
            auto window = std::make_unique<ProgressWindow>(owner, total, dual != 0);
            if (window->Open()) m_window = std::move(window);
        } catch (...) {
            // No memory for the window: the operation runs without one.
        }
        return 0;
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        HWND window = GetWindow();
        return window ? SendMessageW(window, message, wParam, lParam) : 0;
    }

    LRESULT SetText(UINT message, const wchar_t* text) override {
        return Send(message, 0, reinterpret_cast<LPARAM>(text));
    }

    uint32_t Pump() override {
        common::PumpMessages();
        return static_cast<uint32_t>(Send(PRM_QUERYCANCEL, 0, 0));
    }

    HWND GetWindow() override { return m_window ? m_window->Window() : nullptr; }

    uint32_t Close() override {
        HWND window = GetWindow();
        if (!window) return 0;
        DestroyWindow(window);
        return 1;
    }

    // Not to be called from inside a progress message (a bar message pumps): the window object must
    // outlive its own messages.
    void Release() override {
        Close();
        delete this;
    }

private:
    std::unique_ptr<ProgressWindow> m_window;
};

} // namespace
} // namespace shell

extern "C" StdProgressInterface* CreateStdProgressInterface(HWND owner, uint32_t total, uint32_t dual) {
    auto* progress = new (std::nothrow) shell::StdProgress;
    if (progress) progress->Create(owner, total, dual);
    return progress;
}
