// What the recycle-bin tests share: a private device root and registry, and a look at a bin's index
// and files from outside the code under test.
#pragma once

#include "IndexBytes.h"
#include "recycle/IndexFormat.h"
#include "recycle/RecycleBin.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace recycletest {

constexpr wchar_t kRootBin[] = L"\\~Recycled";
constexpr wchar_t kCardBin[] = L"\\Storage Card\\~Recycled";

class RecycleTest : public testing::Test {
  protected:
    RecycleTest() { device.MakeFolder(L"\\Storage Card"); }

    std::wstring IndexPath(const std::wstring& bin) const { return bin + L"\\~Recycle.rrb"; }
    std::vector<uint8_t> IndexBytesOf(const std::wstring& bin = kRootBin) const {
        return AsBytes(device.ReadFile(IndexPath(bin)));
    }
    // A 32-bit field of the index's header (the header must be there).
    uint32_t HeaderWord(size_t at, const std::wstring& bin = kRootBin) const {
        const std::vector<uint8_t> bytes = IndexBytesOf(bin);
        EXPECT_GE(bytes.size(), 16u) << "no index header";
        return bytes.size() >= 16 ? shell::GetU32(bytes.data() + at) : 0xDEADBEEFu;
    }
    // The bin's index as the check reads it.
    shell::ParsedIndex ReadIndex(const std::wstring& bin = kRootBin) const {
        const std::vector<uint8_t> bytes = IndexBytesOf(bin);
        return shell::ParseIndex(bytes.data(), bytes.size());
    }
    std::vector<std::wstring> PathsIn(const std::wstring& bin = kRootBin) const {
        std::vector<std::wstring> paths;
        for (const shell::IndexEntry& entry : ReadIndex(bin).model.entries)
            paths.push_back(entry.path);
        return paths;
    }
    void PutIndex(const std::wstring& bin, const std::vector<uint8_t>& bytes) const {
        device.MakeFolder(bin);
        device.WriteFile(IndexPath(bin), AsString(bytes));
    }
    DWORD Attributes(const std::wstring& devicePath) const {
        return GetFileAttributesW(device.Host(devicePath).c_str());
    }
    bool Hidden(const std::wstring& devicePath) const {
        const DWORD attributes = Attributes(devicePath);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
    }

    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
};

} // namespace recycletest
