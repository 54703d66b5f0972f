// The standard progress window's driver object and its messages.
// Single thread: the window belongs to the thread that created it; call every operation there.
#pragma once

#include "vshell/Types.h"

struct StdProgressInterface {
    virtual uint32_t Create(HWND owner, uint32_t total, uint32_t dual) = 0;
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0; // 0 when there is no window
    virtual LRESULT SetText(UINT message, const wchar_t* text) = 0;
    virtual uint32_t Pump() = 0;   // pumps pending messages; answers the cancel flag
    virtual HWND GetWindow() = 0;
    virtual uint32_t Close() = 0;  // 1 when a window was destroyed
    virtual void Release() = 0;    // Close, then free
};

constexpr UINT PRM_QUERYCANCEL = 32588;
constexpr UINT PRM_ADDBYTES = 32688;
constexpr UINT PRM_STARTTIMING = 32689;
constexpr UINT PRM_SETFILEPOS = 32690;
constexpr UINT PRM_SETFILERANGE = 32691;
constexpr UINT PRM_SETPOS = 32692;
constexpr UINT PRM_SETRANGE = 32693;
constexpr UINT PRM_SETTARGET = 32694;
constexpr UINT PRM_SETSOURCE = 32695;
constexpr UINT PRM_SETTARGETLABEL = 32696;
constexpr UINT PRM_SETSOURCELABEL = 32697;
constexpr UINT PRM_SETTITLE = 32698;
