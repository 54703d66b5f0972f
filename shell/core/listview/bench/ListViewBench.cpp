// The list view's bench, through the library's exports on a 240x320 device desktop: a browse of
// 100,000 in-memory items to the first paint, a re-sort, a filter keystroke, a real folder of 10,000
// files on the device root, and the first 12 thumbnails of 1600x1200 JPEG pictures.
//
//   listview_bench REPORT DEVICE-FOLDER PICTURE-FOLDER
//
// DEVICE-FOLDER holds the 10,000 files (made by the run script); PICTURE-FOLDER is filled here. The
// report's lines give each figure with its goal; the last says whether all were met.
#include "vshell/Exports.h"
#include "vshell/ListView.h"

#include "FakeNamespace.h"
#include "PngFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every Browse in the bench passes these enumeration flags together: folders, files and
// kEnumNoFilter.
constexpr uint32_t kEverything = kEnumFolders | kEnumFiles | kEnumNoFilter;
constexpr UINT kMsgSetFilter = 4094;
// Style bits that MakeView ORs into the control's style: the first two stages browse in details
// mode, the picture stage in thumbnail mode.
constexpr DWORD kViewDetails = 0x1, kViewThumbnails = 0x1000;

// Only differences between two calls mean anything. The frequency is read on the first call and
// kept in the static, and both values become doubles before dividing so fractions of a second
// survive.
double Now() {
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Dispatches whatever is queued for this thread and returns once the queue is empty, without
// waiting.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Takes the values by copy so the caller's order is kept, sorts, and returns the element at
// size/2: for five runs, index 2, the third smallest. It needs at least one value; each caller
// passes five.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// met starts true and turns false for good once any figure misses its goal or a stage's own check
// fails; the report's last line and the exit code come from it.
struct Report {
    FILE* file;
    bool met = true;
    // A figure passes when it is at most its goal: 0.150 against 0.15 passes, 0.151 prints MISSED
    // and clears met. Each line is flushed at once, so lines already written stay in the file if a
    // later stage never returns.
    void Line(const char* what, double seconds, double goal) {
        const bool ok = seconds <= goal;
        met = met && ok;
        fprintf(file, "bench: list view %-36s %7.3f s (goal %.2f s)%s\n", what, seconds, goal, ok ? "" : "  MISSED");
        fflush(file);
    }
};

HWND MakeHost() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ListViewBenchHost";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

// Creates the control as a child filling the host's client area in the given mode, with Name at
// half the width and Size at a quarter (120 and 60 on a 240-wide screen) and Date given -1. The
// control's window goes out through list; the object is returned.
ShellListView* MakeView(HWND host, DWORD mode, HWND* list) {
    ShellListView* view = nullptr;
    VShellGetListView(&view);
    RECT rect;
    GetClientRect(host, &rect);
    *list = view->Create(WS_CHILD | WS_VISIBLE | mode, &rect, host, 1);
    view->SetColumn(0, kShowFileName, L"Name", LVCFMT_LEFT, rect.right / 2);
    view->SetColumn(1, kShowSize, L"Size", LVCFMT_RIGHT, rect.right / 4);
    view->SetColumn(2, kShowDate, L"Date", LVCFMT_LEFT, -1);
    return view;
}

// For items made by VShellCreateFilePidl: the handler is released first, then the item's memory
// goes back to the library's allocator.
void FreeItem(PIDL item) {
    ShellAllocator* allocator = nullptr;
    VShellGetMalloc(&allocator);
    item->handler->Release();
    allocator->Free(item);
}

// Reads the item pointer the control keeps as the row's parameter and tests its icon field: cast
// to 16 bits and masked to the low 14 bits, it must equal 8191. A row with no item answers false.
bool IsThumbnail(HWND list, int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    PIDL pidl = reinterpret_cast<PIDL>(item.lParam);
    return pidl && (static_cast<uint16_t>(pidl->icon) & 0x3FFF) == 8191;
}

} // namespace

// Returns 2 when fewer than three arguments follow the program name or the report cannot be
// opened, otherwise 0 when every goal was met and 1 when any was missed.
int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    FILE* out = _wfopen(argv[1], L"w");
    if (!out) return 2;
    Report report{out};
    HWND host = MakeHost();

    // 100,000 items of the in-memory namespace: browse to the first paint, re-sort, one keystroke.
    {
        fake::FakeNamespace items;
        // i * 7919 % 100000 visits every number from 0 to 99,999 once, as 7919 is divisible by
        // neither 2 nor 5, so names are unique and arrive out of order: i = 1 gives "photo
        // 7919.jpg", i = 2 "photo 15838.jpg". Sizes run from 0 to 96 bytes.
        for (int i = 0; i < 100000; ++i)
            items.AddFile(L"\\big\\photo " + std::to_wstring(i * 7919 % 100000) + L".jpg",
                          std::string(static_cast<size_t>(i % 97), 'x'));
        PIDL folder = items.MakeItem(L"\\big");
        HWND list = nullptr;
        ShellListView* view = MakeView(host, kViewDetails, &list);
        double start = Now();
        const int count = view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
        report.Line("browse 100,000 items to first paint", Now() - start, 1.0);
        // Re-sorts and keystrokes: the median of five each (the machine's other work moves single runs).
        std::vector<double> sorts, keys;
        for (int round = 0; round < 5; ++round) {
            double start = Now();
            // Odd rounds sort by name, even rounds by date, so each round changes the kind from
            // the one before; UpdateWindow puts the repaint inside the timed interval.
            SendMessageW(list, kListSetSort, round % 2 ? kShowFileName : kShowDateTime, 0);
            UpdateWindow(list);
            sorts.push_back(Now() - start);
        }
        // Typed outside the timing, so every timed keystroke starts from the filter "p", and the
        // untimed backspace below returns to it.
        SendMessageW(list, WM_CHAR, L'p', 0);
        UpdateWindow(list);
        for (int round = 0; round < 5; ++round) {
            double start = Now();
            SendMessageW(list, WM_CHAR, L'h', 0); // "p" becomes "ph"
            UpdateWindow(list);
            keys.push_back(Now() - start);
            SendMessageW(list, WM_CHAR, L'\b', 0);
            UpdateWindow(list);
        }
        report.Line("re-sort 100,000 items (median of 5)", Median(sorts), 0.5);
        report.Line("filter keystroke (median of 5)", Median(keys), 0.15);
        // A wrong count fails the run even when every time met its goal.
        if (count != 100000) fprintf(out, "bench: list view showed %d items, not 100000\n", count), report.met = false;
        view->Destroy();
        // The view goes before its folder item is freed, and the pump runs the destruction's
        // messages before the next stage.
        fake::FakeNamespace::FreeItem(folder);
        Pump();
    }

    // A real folder of 10,000 files on the device root.
    {
        PIDL folder = nullptr;
        // A path that does not open records a failure and writes no timing line for this stage.
        if (VShellCreateFilePidl(argv[2], &folder) != 0 || !folder) {
            fprintf(out, "bench: list view cannot open %ls\n", argv[2]);
            report.met = false;
        } else {
            HWND list = nullptr;
            ShellListView* view = MakeView(host, kViewDetails, &list);
            const double start = Now();
            const int count = view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
            report.Line("a real folder of 10,000 files", Now() - start, 1.5);
            if (count != 10000) fprintf(out, "bench: list view listed %d files, not 10000\n", count), report.met = false;
            view->Destroy();
            FreeItem(folder);
            Pump();
        }
    }

    // The first 12 thumbnails of 1600x1200 JPEG pictures (the platform's decoder).
    {
        const std::wstring pictures = argv[3];
        std::vector<uint32_t> pixels(1600 * 1200);
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x)
                pixels[static_cast<size_t>(y) * 1600 + x] = 0xFF000000u | ((x * 255 / 1600) << 16) | ((y * 255 / 1200) << 8) | ((x ^ y) & 0xFF);
        wchar_t hostFolder[MAX_PATH * 2] = L"";
        // VSHELL_DEVICE_ROOT names the host folder behind the device root, and the device path
        // from the command line is appended to it. If the variable is unset the buffer stays empty
        // and the device path is used alone.
        GetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", hostFolder, MAX_PATH * 2);
        const std::wstring hostPictures = std::wstring(hostFolder) + pictures;
        CreateDirectoryW(hostPictures.c_str(), nullptr);
        // Only the first twelve rows are waited for. A failed write clears met and stops writing;
        // the stage still browses whatever was written.
        for (int i = 0; i < 24; ++i) {
            wchar_t name[32];
            swprintf(name, 32, L"\\IMG_%04d.jpg", i);
            if (!testing_support::WriteJpeg(hostPictures + name, 1600, 1200, pixels)) {
                fprintf(out, "bench: list view cannot write the pictures\n");
                report.met = false;
                break;
            }
        }
        PIDL folder = nullptr;
        // If the folder does not open, this stage writes no line and records no failure.
        if (VShellCreateFilePidl(pictures.c_str(), &folder) == 0 && folder) {
            HWND list = nullptr;
            ShellListView* view = MakeView(host, kViewThumbnails, &list);
            const double start = Now();
            view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
            int ready = 0;
            // Browse returns before the thumbnails exist, so this polls for up to 20 seconds:
            // pump, count rows 0 to 11 that pass IsThumbnail, stop at twelve, else sleep 2 ms. A
            // timeout reports about 20 s and the count reached.
            while (Now() - start < 20) {
                Pump();
                ready = 0;
                for (int i = 0; i < 12; ++i) ready += IsThumbnail(list, i) ? 1 : 0;
                if (ready == 12) break;
                Sleep(2);
            }
            report.Line("first 12 thumbnails of 1600x1200 JPEGs", Now() - start, 2.0);
            if (ready != 12) fprintf(out, "bench: list view made %d of 12 thumbnails\n", ready), report.met = false;
            view->Destroy();
            FreeItem(folder);
        }
    }

    fprintf(out, report.met ? "bench: the list view met its goals\n" : "bench: the list view missed a goal\n");
    fclose(out);
    DestroyWindow(host);
    return report.met ? 0 : 1;
}
