// The fixture of the update tests: an archive in memory with folders, files and a comment, and
// ways to look at everything a caller can observe of it.
#pragma once

#include "archive/ZipArchive.h"
#include "support/ArchiveHelpers.h"
#include "support/MemoryDriver.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <vector>

namespace ziptest {

inline const wchar_t kUpdatePath[] = L"\\dir\\t.zip";

// Waits of the replacement's retries, recorded instead of slept.
inline std::vector<uint32_t> g_waits;
inline void RecordWait(uint32_t ms) {
    g_waits.push_back(ms);
}

class UpdateFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Load(BuildStandard()), zip::kOk); }

    static std::string BuildStandard() {
        ArchiveShape shape;
        shape.comment = "kept comment";
        return BuildZip({StoredEntry("docs/", ""), DeflatedEntry("docs/a.txt", std::string(3000, 'a')),
                         StoredEntry("docs/b.txt", "bee"), DeflatedEntry("top.txt", "top level")},
                        shape);
    }
    zip::Status Load(const std::string& bytes) {
        m_archive.reset();
        m_driver.Put(kUpdatePath, bytes);
        return Remount();
    }
    zip::Status Remount() {
        m_archive = std::make_unique<zip::ZipArchive>(kUpdatePath, &m_driver);
        zip::RetryPolicy retry;
        retry.wait = RecordWait;
        m_archive->SetReplaceRetry(retry);
        g_waits.clear();
        return m_archive->Mount();
    }
    std::string File() const {
        const Bytes bytes = m_driver.Get(kUpdatePath);
        return std::string(bytes.begin(), bytes.end());
    }
    // Names, sizes, times and ids: everything a caller can observe of the table.
    std::string Snapshot() {
        std::string all;
        for (const std::wstring& name : ListAll(*m_archive)) {
            zip::EntryInfo info;
            m_archive->GetInfo(name.c_str(), nullptr, &info);
            all += Narrow(name) + ":" + std::to_string(info.size) + ":" + std::to_string(info.dosTime) + ":" +
                   std::to_string(info.id) + " ";
        }
        return all;
    }
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
    bool NoTemporaryFiles() const { return TemporaryFiles(m_driver.Matching(L"\\dir\\")).empty(); }
    std::string Content(const std::wstring& name) {
        std::string data;
        return ReadEntry(*m_archive, name, &data) == zip::kOk ? data : "<unreadable>";
    }

    MemoryDriver m_driver;
    std::unique_ptr<zip::ZipArchive> m_archive;
};

} // namespace ziptest
