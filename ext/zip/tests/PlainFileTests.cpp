// Archives on the device's files through the plain-file driver: device paths, replacement at
// commit, a read-only archive that cannot be replaced, and the files beside an archive that an
// update must leave alone or may clear away.
#include "archive/LeftoverSweep.h"
#include "archive/PlainFileDriver.h"
#include "archive/TemporaryName.h"
#include "archive/ZipArchive.h"
#include "support/ArchiveHelpers.h"
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

using namespace zip;
using namespace ziptest;

namespace {

const wchar_t kArchive[] = L"\\My Documents\\a.zip";
// Ends in a backslash so that file names can be appended directly.
const wchar_t kFolder[] = L"\\My Documents\\";

// Lists the file names in the host directory that backs a device folder.
std::vector<std::wstring> NamesIn(const testing_support::TempDevice& device, const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.Host(folder)))
        names.push_back(entry.path().filename().wstring());
    return names;
}

// Joins the two halves of a FILETIME into one 64-bit count of 100-nanosecond ticks.
uint64_t Ticks(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A process that was started and has ended: no running process has its pid and start time.
ProcessIdentity EndedProcess() {
    ProcessIdentity ended;
    wchar_t self[MAX_PATH];
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH) ||
        !CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process))
        return ended;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user)) {
        ended.pid = process.dwProcessId;
        ended.started = Ticks(created);
    }
    TerminateProcess(process.hProcess, 1);
    // Waiting makes sure the process has ended before its identity is used.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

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
    // No temporary file may remain beside the archive.
    EXPECT_EQ(TemporaryFiles(NamesIn(device, kFolder)), std::vector<std::wstring>());
}

TEST(PlainFiles, LeavesOldFilesNamedLikeOldTemporaryFiles) {
    // The names earlier updates used, on files older than this process: they are the user's.
    testing_support::TempDevice device;
    ForgetLeftoverSweeps();
    std::vector<std::wstring> names;
    for (int i = 0; i < 100; ++i) {
        wchar_t name[32];
        // Names VEXP000.zip to VEXP099.zip in the archive's folder.
        swprintf(name, 32, L"%lsVEXP%03d.zip", kFolder, i);
        names.push_back(name);
        device.WriteFile(name, "the user's own file " + std::to_string(i));
        const std::filesystem::path host = device.Host(name);
        // Sets each file back ten years (24 * 3650 hours), so it is older than this process.
        std::filesystem::last_write_time(host, std::filesystem::last_write_time(host) -
                                                   std::chrono::hours(24 * 3650));
    }
    PlainFileDriver files;
    {
        ZipArchive archive(kArchive, &files);
        ASSERT_EQ(archive.MountOrCreate(), kOk);
        // Two adds: the first makes the archive and the second replaces it, so both the making and
        // the replacing path run beside the old files.
        ASSERT_EQ(AddEntry(archive, L"made.txt", "made"), kOk);   // makes the archive
        ASSERT_EQ(AddEntry(archive, L"added.txt", "added"), kOk); // replaces it
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(device.ReadFile(names[i]), "the user's own file " + std::to_string(i)) << i;
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    EXPECT_EQ(Joined(ListAll(archive)), L"added.txt made.txt");
    EXPECT_EQ(TemporaryFiles(NamesIn(device, kFolder)), std::vector<std::wstring>());
}

TEST(PlainFiles, RemovesTheTemporaryFilesOfEndedProcessesOnly) {
    testing_support::TempDevice device;
    ForgetLeftoverSweeps();
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    // This process's identity as a pid plus creation time.
    const ProcessIdentity self{GetCurrentProcessId(), Ticks(created)};
    const ProcessIdentity ended = EndedProcess();
    ASSERT_NE(ended.pid, 0u);
    ProcessIdentity reused = self; // this pid, another start
    // 10,000,000 ticks of 100 ns is one second, so this names an earlier process that had the same
    // pid.
    reused.started -= 10000000;
    // A temporary file of this running process, with sequence 1; it must survive both the sweep
    // and the commit.
    const std::wstring liveName = FormatTemporaryName({self, 1});
    const std::wstring live = kFolder + liveName;
    const std::wstring leftovers[] = {kFolder + FormatTemporaryName({ended, 2}),
                                      kFolder + FormatTemporaryName({reused, 3})};
    for (const std::wstring& name : leftovers)
        device.WriteFile(name, "left");
    device.WriteFile(live, "a live update's");
    device.WriteFile(kArchive, "");
    PlainFileDriver files;
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    ASSERT_EQ(archive.BeginUpdate(), kOk);
    // BeginUpdate has removed the files of the ended process and of the earlier holder of this
    // pid.
    for (const std::wstring& name : leftovers)
        EXPECT_FALSE(device.Exists(name));
    EXPECT_EQ(device.ReadFile(live), "a live update's");
    // The update's own file names this process as other processes see it.
    std::vector<std::wstring> temporary = TemporaryFiles(NamesIn(device, kFolder));
    // Dropping the live file leaves only the file the update itself made.
    temporary.erase(std::remove(temporary.begin(), temporary.end(), liveName), temporary.end());
    ASSERT_EQ(temporary.size(), 1u);
    TemporaryName own;
    ASSERT_TRUE(ParseTemporaryName(temporary[0], &own));
    EXPECT_EQ(own.owner.pid, self.pid);
    EXPECT_EQ(own.owner.started, self.started);
    ASSERT_EQ(AddEntry(archive, L"x.txt", "x"), kOk);
    ASSERT_EQ(archive.CommitUpdate(true, nullptr, nullptr), kOk);
    // After the commit only the live file remains, so the update removed its own temporary file.
    EXPECT_EQ(TemporaryFiles(NamesIn(device, kFolder)), std::vector<std::wstring>{liveName});
}

TEST(PlainFiles, EnumeratesAFolder) {
    testing_support::TempDevice device;
    device.WriteFile(L"\\Temp\\full\\b.txt", "bee");
    device.WriteFile(L"\\Temp\\full\\sub\\inner.txt", "");
    device.MakeFolder(L"\\Temp\\empty");
    PlainFileDriver files;
    // Sorted "name:size" of each entry, folders with a backslash.
    const auto list = [&](const wchar_t* folder, uint32_t flags, std::vector<std::wstring>* listing) {
        FindHandle* find = nullptr;
        ZIP_RETURN_IF_FAILED(files.FindFirst(folder, flags, &find));
        wchar_t name[MAX_PATH];
        EntryInfo info;
        Status status;
        while ((status = files.FindNext(find, name, MAX_PATH, &info)) == kOk)
            listing->push_back(std::wstring(name) + L":" + std::to_wstring(info.size) +
                               ((info.attributes & kEntryAttrFolder) ? L"\\" : L""));
        files.FindClose(find);
        std::sort(listing->begin(), listing->end());
        return status == ZIP_E_NO_MORE ? kOk : status;
    };
    const struct {
        const wchar_t* folder;
        uint32_t flags;
        Status status;
        const wchar_t* listing;
    } cases[] = {{L"\\Temp\\full", 0, kOk, L"b.txt:3 sub:0\\"},
                 {L"\\Temp\\full\\", kFindFoldersOnly, kOk, L"sub:0\\"},
                 {L"\\Temp\\empty", 0, kOk, L""},
                 {L"\\Temp\\missing", 0, kErrPathNotFound, L""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.flags);
        std::vector<std::wstring> listing;
        EXPECT_EQ(list(c.folder, c.flags, &listing), c.status);
        EXPECT_EQ(Joined(listing), c.listing);
    }
    // A name that does not fit is kept for the next call.
    FindHandle* find = nullptr;
    ASSERT_EQ(files.FindFirst(L"\\Temp\\full\\sub", 0, &find), kOk);
    wchar_t name[MAX_PATH];
    EntryInfo info;
    // "inner.txt" needs 10 characters with its terminator, so a 5-character buffer gets status 122
    // and the same entry comes back on the next call.
    EXPECT_EQ(files.FindNext(find, name, 5, &info), 122u);
    EXPECT_EQ(files.FindNext(find, name, MAX_PATH, &info), kOk);
    EXPECT_STREQ(name, L"inner.txt");
    EXPECT_EQ(files.FindNext(find, name, MAX_PATH, &info), ZIP_E_NO_MORE);
    files.FindClose(find);
}

// One entry stored and one deflated, read in turns so each stream must keep its own position in
// the shared archive file.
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
    // a and b start at 1 to enter the loop, and the loop ends once both reads return zero or less.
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
    // Marks the host file read-only, so replacing the archive at commit must fail.
    SetFileAttributesW(device.Host(kArchive).c_str(), FILE_ATTRIBUTE_READONLY);
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    // The add fails with status 5, leaves the archive's bytes unchanged and leaves no temporary
    // file behind.
    EXPECT_EQ(AddEntry(archive, L"more.txt", "more"), 5u);
    EXPECT_EQ(device.ReadFile(kArchive), before);
    EXPECT_EQ(TemporaryFiles(NamesIn(device, kFolder)), std::vector<std::wstring>());
    std::string data;
    EXPECT_EQ(ReadEntry(archive, L"keep.txt", &data), kOk);
    EXPECT_EQ(Joined(ListAll(archive)), L"keep.txt");
    archive.Close();
    // Restores the attributes so the host file can be removed afterwards.
    SetFileAttributesW(device.Host(kArchive).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(PlainFiles, FindsAndReadsAnArchiveBeyond4GiBOfItsFile) {
    // 5 GiB of data in front of a small archive (a sparse file): the end record, the directory and
    // the entries lie beyond what 32-bit positions reach, and the offsets do not count the data.
    testing_support::TempDevice device;
    device.WriteFile(kArchive, "");
    PlainFileDriver files;
    {
        ZipArchive archive(kArchive, &files);
        ASSERT_EQ(archive.Mount(), kOk);
        ASSERT_EQ(AddEntry(archive, L"small.txt", "small"), kOk);
    }
    const std::string small = device.ReadFile(kArchive);
    const std::wstring host = device.Host(kArchive);
    {
        // Writes a second copy of the archive at 5 GiB (5LL << 30 = 5,368,709,120 bytes), past the
        // end of the first, so the end record that is found lies beyond 32-bit positions.
        HANDLE file = CreateFileW(host.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = 5LL << 30;
        DWORD written = 0;
        const bool extended = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                              WriteFile(file, small.data(), static_cast<DWORD>(small.size()), &written, nullptr) &&
                              written == small.size();
        CloseHandle(file);
        ASSERT_TRUE(extended);
    }
    ZipArchive archive(kArchive, &files);
    ASSERT_EQ(archive.Mount(), kOk);
    std::string data;
    EXPECT_EQ(ReadEntry(archive, L"small.txt", &data), kOk);
    EXPECT_EQ(data, "small");
    archive.Close();
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    ASSERT_TRUE(GetFileAttributesExW(host.c_str(), GetFileExInfoStandard, &attributes));
    // The file must still be 5 GiB plus one copy of the archive.
    EXPECT_EQ((uint64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow, (5ULL << 30) + small.size());
}

} // namespace
