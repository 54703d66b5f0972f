// Archives on the device's files through the plain-file driver: device paths, replacement at
// commit, and a read-only archive that cannot be replaced.
#include "archive/PlainFileDriver.h"
#include "archive/ZipArchive.h"
#include "support/ArchiveHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace ziptest;

namespace {

const wchar_t kArchive[] = L"\\My Documents\\a.zip";

TEST(PlainFiles, CreatesAndUpdatesAnArchiveByDevicePath) {
    testing_support::TempDevice device;
    device.WriteFile(kArchive, "");
    PlainFileDriver files;
    {
        ZipArchive archive(kArchive, &files);
        ASSERT_EQ(archive.Mount(), kOk);
        ASSERT_EQ(AddFolder(archive, L"sub"), kOk);
        ASSERT_EQ(AddEntry(archive, L"sub\\x.txt", std::string(10000, 'x'), L"pw"), kOk);
        ASSERT_EQ(AddEntry(archive, L"y.txt", "why"), kOk);
        ASSERT_EQ(archive.Delete(L"y.txt"), kOk);
    }
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    std::string data;
    EXPECT_EQ(ReadEntry(archive, L"sub\\x.txt", &data, L"pw"), kOk);
    EXPECT_EQ(data, std::string(10000, 'x'));
    EXPECT_EQ(Joined(ListAll(archive)), L"sub\\ sub\\x.txt");
    EXPECT_FALSE(device.Exists(L"\\My Documents\\VEXP000.zip"));
}

TEST(PlainFiles, InterleavedReadersKeepTheirOwnPlaces) {
    testing_support::TempDevice device;
    device.WriteFile(kArchive, "");
    PlainFileDriver files;
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    std::string first, second;
    for (int i = 0; i < 30000; ++i) {
        first += static_cast<char>('a' + i % 26);
        second += static_cast<char>('0' + i % 10);
    }
    archive.SetCompressionLevel(0);
    ASSERT_EQ(AddEntry(archive, L"one.txt", first), kOk);
    archive.SetCompressionLevel(6);
    ASSERT_EQ(AddEntry(archive, L"two.txt", second), kOk);
    ByteStream* one = nullptr;
    ByteStream* two = nullptr;
    ASSERT_EQ(archive.Open(L"one.txt", kOpenExisting, nullptr, nullptr, &one), kOk);
    ASSERT_EQ(archive.Open(L"two.txt", kOpenExisting, nullptr, nullptr, &two), kOk);
    std::string gotOne, gotTwo;
    char buffer[777];
    for (int32_t a = 1, b = 1; a > 0 || b > 0;) {
        if ((a = one->Read(buffer, sizeof(buffer))) > 0) gotOne.append(buffer, a);
        if ((b = two->Read(buffer, sizeof(buffer))) > 0) gotTwo.append(buffer, b);
    }
    EXPECT_EQ(archive.CloseStream(one), kOk);
    EXPECT_EQ(archive.CloseStream(two), kOk);
    EXPECT_TRUE(gotOne == first);
    EXPECT_TRUE(gotTwo == second);
}

TEST(PlainFiles, AReadOnlyArchiveStaysAsItWas) {
    testing_support::TempDevice device;
    device.WriteFile(kArchive, "");
    PlainFileDriver files;
    {
        ZipArchive archive(kArchive, &files);
        ASSERT_EQ(archive.Mount(), kOk);
        ASSERT_EQ(AddEntry(archive, L"keep.txt", "keep"), kOk);
    }
    const std::string before = device.ReadFile(kArchive);
    SetFileAttributesW(device.Host(kArchive).c_str(), FILE_ATTRIBUTE_READONLY);
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    EXPECT_EQ(AddEntry(archive, L"more.txt", "more"), 5u);
    EXPECT_EQ(device.ReadFile(kArchive), before);
    EXPECT_FALSE(device.Exists(L"\\My Documents\\VEXP000.zip"));
    std::string data;
    EXPECT_EQ(ReadEntry(archive, L"keep.txt", &data), kOk);
    EXPECT_EQ(Joined(ListAll(archive)), L"keep.txt");
    archive.Close();
    SetFileAttributesW(device.Host(kArchive).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(PlainFiles, RefusesAnArchiveLargerThan4GiB) {
    // A valid archive at the start of a sparse file of 5 GiB and a byte: a size reported in 32
    // bits would find that archive's end record and a commit would replace the whole file with it.
    testing_support::TempDevice device;
    device.WriteFile(kArchive, "");
    PlainFileDriver files;
    {
        ZipArchive archive(kArchive, &files);
        ASSERT_EQ(archive.Mount(), kOk);
        ASSERT_EQ(AddEntry(archive, L"small.txt", "small"), kOk);
    }
    const std::wstring host = device.Host(kArchive);
    {
        HANDLE file = CreateFileW(host.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = 5LL << 30;
        DWORD written = 0;
        const bool extended = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                              WriteFile(file, "!", 1, &written, nullptr) && written == 1;
        CloseHandle(file);
        ASSERT_TRUE(extended);
    }
    ZipArchive archive(kArchive, &files);
    EXPECT_EQ(archive.Mount(), kErrFileTooLarge);
    EXPECT_FALSE(archive.IsMounted());
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(host.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, (5ULL << 30) + 1);
}

} // namespace
