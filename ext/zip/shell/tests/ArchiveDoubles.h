// Test doubles of the archive namespace's tests: an archive object that passes every call to a real
// one (tests override the calls they make fail), and a host window that answers every question with
// yes and records the error boxes of a run (answering Yes, go on, where a box asks).
#pragma once

#include "ArchiveFile.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <string>
#include <vector>
#include <windows.h>

namespace zipshell {

class DelegatingArchive : public ArchiveFile {
  public:
    explicit DelegatingArchive(ArchiveFile* real) : m_real(real) {}

    void Destroy() override {}
    zip::Status Acquire() override { return m_real->Acquire(); }
    void Release() override { m_real->Release(); }
    uint32_t Capabilities() override { return m_real->Capabilities(); }
    const std::wstring& Path() override { return m_real->Path(); }
    bool IsOpen() override { return m_real->IsOpen(); }
    void SetCompressionLevel(int level) override { m_real->SetCompressionLevel(level); }
    zip::Status BeginUpdate() override { return m_real->BeginUpdate(); }
    zip::Status Commit(bool ok, StdProgressInterface* progress) override {
        return m_real->Commit(ok, progress);
    }
    zip::Status Open(const std::wstring& path, uint32_t codePage) override {
        return m_real->Open(path, codePage);
    }
    zip::Status FindFirst(const wchar_t* folder, uint32_t flags, zip::FindHandle** find) override {
        return m_real->FindFirst(folder, flags, find);
    }
    zip::Status FindNext(zip::FindHandle* find, wchar_t* name, uint32_t capacity,
                         zip::EntryInfo* info) override {
        return m_real->FindNext(find, name, capacity, info);
    }
    zip::Status FindClose(zip::FindHandle* find) override { return m_real->FindClose(find); }
    zip::Status OpenEntry(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                          zip::ByteStream** stream) override {
        return m_real->OpenEntry(path, access, info, stream);
    }
    zip::Status CloseEntry(zip::ByteStream* stream, bool abort) override {
        return m_real->CloseEntry(stream, abort);
    }
    zip::Status Reserved15() override { return m_real->Reserved15(); }
    zip::Status Reserved16() override { return m_real->Reserved16(); }
    zip::Status Delete(const wchar_t* path) override { return m_real->Delete(path); }
    zip::Status Rename(const wchar_t* from, const wchar_t* to) override { return m_real->Rename(from, to); }
    zip::Status Close() override { return m_real->Close(); }
    void Reserved20() override {}

  protected:
    ArchiveFile* m_real;
};

// The owner window of a run: no settings (every question comes here and is answered yes) and the
// error boxes recorded and answered with Yes (go on) or OK.
class AnsweringHost {
  public:
    AnsweringHost() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"ZipShellTestHost";
        RegisterClassW(&cls);
        m_window = CreateWindowW(cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                                 nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~AnsweringHost() { DestroyWindow(m_window); }
    AnsweringHost(const AnsweringHost&) = delete;
    AnsweringHost& operator=(const AnsweringHost&) = delete;
    HWND Window() const { return m_window; }
    // Runs `operation` on `items` into `target` through the shell's engine, without progress or
    // notifications, with this window as the owner.
    uint32_t Run(uint32_t operation, std::vector<PIDL> items, PIDL target) {
        StreamOppRequest request{};
        request.size = sizeof(request);
        request.operation = operation;
        request.flags = SOF_NO_PROGRESS | SOF_NO_NOTIFY;
        request.owner = m_window;
        request.count = static_cast<uint32_t>(items.size());
        request.items = items.data();
        request.target = target;
        return VShellStreamOpp(&request);
    }
    std::vector<std::wstring> errors;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<AnsweringHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_SHELL_REPORTERROR) {
            const auto* report = reinterpret_cast<const ErrorReport*>(lParam);
            self->errors.push_back(report->text);
            return report->ask ? IDYES : IDOK;
        }
        if (message == WM_SHELL_CONFIRM) return 1;
        if (message == WM_SHELL_GETCONFIRMSETTINGS) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window;
};

} // namespace zipshell
