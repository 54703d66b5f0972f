// Opening archives by path and closing the idle ones.
#include "ArchiveRegistry.h"
#include "ZipArchiveFile.h"
#include "device/Device.h"

#include <string.h>

namespace zipshell {
namespace {

// A file that says it is a RAR archive.
bool LooksLikeRar(const std::wstring& path) {
    HANDLE file = platform::DevCreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return false;
    char head[4] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, head, sizeof(head), &got, nullptr) && got == sizeof(head);
    CloseHandle(file);
    return read && memcmp(head, "Rar!", 4) == 0;
}

} // namespace

ArchiveRegistry& TheRegistry() {
    static ArchiveRegistry registry;
    return registry;
}

ArchiveFile* ArchiveRegistry::Find(const std::wstring& path) const {
    for (size_t i = m_archives.size(); i-- > 0;)
        if (_wcsicmp(m_archives[i]->Path().c_str(), path.c_str()) == 0) return m_archives[i];
    return nullptr;
}

ArchiveFile* ArchiveRegistry::Open(const std::wstring& path) {
    if (ArchiveFile* known = Find(path)) return known;
    // RAR archives need the outside module; a file that only claims to be one is read as ZIP, but
    // never written: rewriting it as ZIP would lose what the module could have read.
    const bool rar = LooksLikeRar(path);
    auto* archive = new (std::nothrow) ZipArchiveFile(path, m_codePage, m_level, rar);
    if (!archive) return nullptr;
    if (archive->Open(path, m_codePage) != zip::kOk) {
        archive->Destroy();
        return nullptr;
    }
    // The caller acquires it when it uses it; until then it counts as idle.
    m_archives.push_back(archive);
    StartIdleTimer();
    return archive;
}

bool ArchiveRegistry::Dettach(const std::wstring& path) {
    ArchiveFile* archive = Find(path);
    if (!archive || !archive->IsOpen()) return true;
    if (archive->UseCount() > 0) return false;
    // Closing would discard an update that is still open.
    if (auto* zipFile = dynamic_cast<ZipArchiveFile*>(archive); zipFile && zipFile->Updating()) return false;
    return archive->Close() == zip::kOk;
}

void ArchiveRegistry::ApplyOptions(uint32_t codePage, int level) {
    m_codePage = codePage;
    m_level = level;
    for (ArchiveFile* archive : m_archives) {
        archive->SetCompressionLevel(level);
        if (auto* zipFile = dynamic_cast<ZipArchiveFile*>(archive)) zipFile->SetCodePage(codePage);
    }
}

void ArchiveRegistry::DestroyAll() {
    if (m_timer) KillTimer(nullptr, m_timer);
    m_timer = 0;
    for (ArchiveFile* archive : m_archives)
        archive->Destroy();
    m_archives.clear();
}

void ArchiveRegistry::StartIdleTimer() {
    if (!m_timer) m_timer = SetTimer(nullptr, kIdleTimerId, m_period, OnTimer);
}

void CALLBACK ArchiveRegistry::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    TheRegistry().CloseIdle(TheRegistry().Now());
}

void ArchiveRegistry::CloseIdle(DWORD now) {
    bool anyOpen = false;
    for (ArchiveFile* archive : m_archives) {
        if (!archive->IsOpen()) continue;
        if (archive->UseCount() == 0 && now - archive->LastUse() >= kIdleCloseMs)
            archive->Close();
        else
            anyOpen = true;
    }
    if (!anyOpen && m_timer) {
        KillTimer(nullptr, m_timer);
        m_timer = 0;
    }
}

} // namespace zipshell
