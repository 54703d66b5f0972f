// The archive objects of the namespace: the registry's idle close (with its clock set by the test),
// what blocks it, archives that only claim to be RAR, and how new entries are enciphered.
#include "ArchiveRegistry.h"
#include "TemporaryFolder.h"
#include "TestSupport.h"
#include "ZipArchiveFile.h"
#include "ZipFolder.h"
#include "vshell/Exports.h"
#include "support/ArchiveHelpers.h"
#include "support/ZipBuilder.h"

#include "vshell/Progress.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zipshell;

namespace {

// The one archive of every test; the registry is also opened with an upper-case spelling of it,
// which must give the same object.
const wchar_t kArchive[] = L"\\a.zip";

// A progress window whose person pressed Cancel.
struct CancellingProgress final : StdProgressInterface {
    // Counts the calls to Pump; the cancelled-commit test requires at least one, to prove the
    // commit asked before it gave up.
    int pumps = 0;
    uint32_t Create(HWND, uint32_t, uint32_t) override { return 1; }
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
    LRESULT SetText(UINT, const wchar_t*) override { return 0; }
    // Always returns 1, since pumps is above zero after every increment, so each poll reports the
    // Cancel press.
    uint32_t Pump() override { return ++pumps > 0; }
    HWND GetWindow() override { return nullptr; }
    uint32_t Close() override { return 0; }
    void Release() override {}
};

// Each test starts from a one-entry archive, with the registry reading its time from m_now, so
// idle closing moves only when a test advances that value.
class Archives : public ::testing::Test {
  protected:
    void SetUp() override {
        m_device.WriteFile(kArchive, ziptest::BuildZip({ziptest::StoredEntry("x.txt", "data")}));
        // The lambda captures this, so TearDown clears the clock before the fixture goes away.
        TheRegistry().SetClock([this] { return m_now; });
    }
    void TearDown() override {
        // Destroying every archive first releases the device's file; the timer period is restored
        // because one test shortens it.
        TheRegistry().DestroyAll();
        TheRegistry().SetClock(nullptr);
        TheRegistry().SetTimerPeriod(kIdleCloseMs);
    }
    // Serves this thread's messages (the idle timer's ticks among them) until `done` or `ms` passed.
    static void Pump(DWORD ms, const std::function<bool()>& done = nullptr) {
        // DWORD subtraction keeps the elapsed time right even when GetTickCount wraps.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms && !(done && done())) {
            // Waits at most 10 ms for a message, so `done` is checked often without spinning.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
    }
    // Another program's exclusive open of the archive file.
    bool OthersCanHaveIt() {
        // Share mode 0 asks for sole access, which fails while the registry still holds the file
        // open; true therefore means the archive is closed.
        HANDLE file = CreateFileW(m_device.Host(kArchive).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    }

    testing_support::TempDevice m_device;
    // Tests move this only in steps of kIdleCloseMs, or hand CloseIdle a time derived from it.
    DWORD m_now = 1000;
};

TEST_F(Archives, AreClosedAMinuteAfterTheirLastUse) {
    ArchiveFile* archive = TheRegistry().Open(kArchive);
    ASSERT_NE(archive, nullptr);
    // Lookup ignores case: both spellings name one object.
    EXPECT_EQ(TheRegistry().Open(L"\\A.ZIP"), archive); // one object per file
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    EXPECT_FALSE(OthersCanHaveIt());
    // Detaching is refused while an Acquire is still outstanding.
    EXPECT_FALSE(TheRegistry().Dettach(kArchive)); // in use
    m_now += 10 * kIdleCloseMs;
    // Even ten idle periods later, an acquired archive stays open.
    TheRegistry().CloseIdle(m_now);
    EXPECT_TRUE(archive->IsOpen()); // still in use
    archive->Release();
    // Idleness counts from the Release at m_now: one millisecond short of kIdleCloseMs keeps the
    // file open, and exactly kIdleCloseMs closes it.
    TheRegistry().CloseIdle(m_now + kIdleCloseMs - 1);
    EXPECT_FALSE(OthersCanHaveIt());
    TheRegistry().CloseIdle(m_now + kIdleCloseMs);
    EXPECT_FALSE(archive->IsOpen());
    EXPECT_TRUE(OthersCanHaveIt());
    // Used again, it opens again; a program that changed the file meanwhile is noticed.
    m_device.WriteFile(kArchive, ziptest::BuildZip({ziptest::StoredEntry("y.txt", "other")}));
    // Acquiring a closed archive reopens the file and reads its directory again, so y.txt, written
    // while it was closed, is found.
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    zip::EntryInfo info;
    EXPECT_EQ(archive->OpenEntry(L"y.txt", zip::kOpenExisting, &info, nullptr), zip::kOk);
    archive->Release();
    // With no use left, detaching succeeds and the file is freed at once.
    EXPECT_TRUE(TheRegistry().Dettach(kArchive));
    EXPECT_TRUE(OthersCanHaveIt());
}

TEST_F(Archives, TheIdleTimerGoesOnClosingAfterTheOptionsChange) {
    // The timer ticks often here; the minute of idleness is still measured on the test's clock.
    TheRegistry().SetTimerPeriod(20);
    ArchiveFile* archive = TheRegistry().Open(kArchive);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    archive->Release(); // idle from now on
    // 65001 is the UTF-8 code page; the options change must leave the idle timer running.
    TheRegistry().ApplyOptions(65001, 9);
    EXPECT_EQ(TheRegistry().CodePage(), 65001u);
    EXPECT_EQ(TheRegistry().Level(), 9);
    Pump(200);
    EXPECT_TRUE(archive->IsOpen()) << "closed before its minute was up";
    m_now += kIdleCloseMs;
    // Pumps until the timer closes the archive, giving up after three seconds.
    Pump(3000, [&] { return !archive->IsOpen(); });
    EXPECT_FALSE(archive->IsOpen()) << "the idle timer stopped with the options change";
    EXPECT_TRUE(OthersCanHaveIt());
    // Opened again on use, with the new settings, and closed again when idle.
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    archive->Release();
    // A second options change, after a reopen, must not stop the timer either.
    TheRegistry().ApplyOptions(1, 5);
    m_now += kIdleCloseMs;
    Pump(3000, [&] { return !archive->IsOpen(); });
    EXPECT_FALSE(archive->IsOpen());
}

TEST_F(Archives, AnOpenUpdateKeepsTheFileFromBeingDetached) {
    ArchiveFile* archive = TheRegistry().Open(kArchive);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    ASSERT_EQ(archive->BeginUpdate(), zip::kOk);
    // Zero uses remain, but the update begun above still holds the file.
    archive->Release(); // no use left, but the update is still open
    EXPECT_FALSE(TheRegistry().Dettach(kArchive));
    EXPECT_TRUE(archive->IsOpen());
    // Committing with false ends the update without a progress window; only then can the file be
    // detached.
    EXPECT_EQ(archive->Commit(false, nullptr), zip::kOk);
    EXPECT_TRUE(TheRegistry().Dettach(kArchive));
    EXPECT_TRUE(OthersCanHaveIt());
}

TEST_F(Archives, AFileThatSaysRarButReadsAsZipIsReadOnly) {
    // The file starts with the RAR marker bytes, followed by a complete zip.
    m_device.WriteFile(L"\\r.zip", "Rar!" + ziptest::BuildZip({ziptest::StoredEntry("x.txt", "data")}));
    ArchiveFile* archive = TheRegistry().Open(L"\\r.zip");
    ASSERT_NE(archive, nullptr);
    // No capabilities: the archive offers no changes, and BeginUpdate must fail with status 50.
    EXPECT_EQ(archive->Capabilities(), 0u);
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    EXPECT_EQ(archive->BeginUpdate(), 50u);
    archive->Release();
    // A path with no file behind it yields no object.
    EXPECT_EQ(TheRegistry().Open(L"\\missing.zip"), nullptr);
}

TEST_F(Archives, NewEntriesAreEncipheredExactlyAsChosen) {
    ArchiveFile* archive = TheRegistry().Open(kArchive);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    // Creates a one-byte entry and returns the first status that is not kOk, from the open or from
    // the close.
    const auto add = [&](const wchar_t* name) {
        zip::EntryInfo info;
        // The mask tells OpenEntry which fields of info the caller filled in.
        info.mask = zip::kInfoAttributes | zip::kInfoTime | zip::kInfoSizes;
        info.dosTime = ziptest::kSomeDosTime;
        info.size = 1;
        zip::ByteStream* stream = nullptr;
        zip::Status status = archive->OpenEntry(name, zip::kOpenCreateNew | zip::kOpenWrite, &info, &stream);
        if (status != zip::kOk) return status;
        zip::Status error = 0;
        stream->Write("z", 1, &error);
        return archive->CloseEntry(stream, false);
    };
    // Reads an entry's attributes, ignoring the status of the open.
    const auto attributes = [&](const wchar_t* name) {
        zip::EntryInfo info;
        archive->OpenEntry(name, zip::kOpenExisting, &info, nullptr);
        return info.attributes;
    };
    // A password is set even for the unenciphered entry, which must still come out with attributes
    // 0.
    archive->password = L"remembered for reading";
    archive->encryption = kEncryptNone;
    ASSERT_EQ(add(L"plain.txt"), zip::kOk);
    EXPECT_EQ(attributes(L"plain.txt"), 0u);
    archive->encryption = kEncryptAes;
    archive->aesStrength = 4;
    // AES strength 4 is refused with status 87; strength 3 is accepted.
    EXPECT_EQ(add(L"refused.txt"), 87u);
    archive->aesStrength = 3;
    ASSERT_EQ(add(L"aes.txt"), zip::kOk);
    archive->encryption = kEncryptStandard;
    ASSERT_EQ(add(L"standard.txt"), zip::kOk);
    // AES and standard enciphering both mark the entry kEntryAttrEncrypted.
    EXPECT_EQ(attributes(L"aes.txt"), zip::kEntryAttrEncrypted);
    EXPECT_EQ(attributes(L"standard.txt"), zip::kEntryAttrEncrypted);
    archive->Release();
}

TEST_F(Archives, ACancelledCommitLeavesTheArchiveByteForByte) {
    std::vector<ziptest::RawEntry> entries;
    // Four stored entries of 100000 bytes each give the commit data to copy; the test then
    // requires at least one pump.
    for (int i = 0; i < 4; ++i)
        entries.push_back(ziptest::StoredEntry("big" + std::to_string(i) + ".bin", std::string(100000, char('a' + i))));
    m_device.WriteFile(kArchive, ziptest::BuildZip(entries));
    const std::string before = m_device.ReadFile(kArchive);
    ArchiveFile* archive = TheRegistry().Open(kArchive);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Acquire(), zip::kOk);
    ASSERT_EQ(archive->BeginUpdate(), zip::kOk);
    // A deletion and an addition are both pending when the commit is cancelled.
    ASSERT_EQ(archive->Delete(L"big1.bin"), zip::kOk);
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime | zip::kInfoSizes;
    info.dosTime = ziptest::kSomeDosTime;
    info.size = 3;
    zip::ByteStream* stream = nullptr;
    ASSERT_EQ(archive->OpenEntry(L"new.txt", zip::kOpenCreateNew | zip::kOpenWrite, &info, &stream), zip::kOk);
    zip::Status error = 0;
    stream->Write("new", 3, &error);
    ASSERT_EQ(archive->CloseEntry(stream, false), zip::kOk);
    CancellingProgress progress;
    EXPECT_NE(archive->Commit(true, &progress), zip::kOk) << "a cancelled commit is no success";
    EXPECT_GT(progress.pumps, 0);
    // The file on the device must be identical to its bytes before the update.
    EXPECT_EQ(m_device.ReadFile(kArchive), before);
    // What is read afterwards is the archive as it stands.
    EXPECT_EQ(archive->OpenEntry(L"big1.bin", zip::kOpenExisting, &info, nullptr), zip::kOk);
    EXPECT_NE(archive->OpenEntry(L"new.txt", zip::kOpenExisting, &info, nullptr), zip::kOk);
    archive->Release();
    // Only a.zip may remain in the device root.
    EXPECT_EQ(m_device.List(L"\\"), std::vector<std::wstring>{L"a.zip"}) << "no temporary file is left";
}

TEST_F(Archives, TheModulesTemporaryFolderGoesWithEverythingInIt) {
    const std::wstring folder = TemporaryFolder();
    m_device.WriteFile(folder + L"\\a.txt", "a");
    m_device.WriteFile(folder + L"\\deep\\er\\b.txt", "b");
    // A read-only file inside the folder must still be removed.
    SetFileAttributesW(m_device.Host(folder + L"\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // A file in \Temp outside the module's folder must survive the removal.
    m_device.WriteFile(L"\\Temp\\other.txt", "kept");
    EXPECT_TRUE(RemoveTemporaryFolder());
    EXPECT_FALSE(m_device.Exists(folder));
    EXPECT_TRUE(m_device.Exists(L"\\Temp\\other.txt"));
    // A second removal, with nothing left, still returns true.
    EXPECT_TRUE(RemoveTemporaryFolder()) << "nothing to remove is no failure";
}

TEST_F(Archives, NamesFromOtherNamespacesPassTheChecksOfNamesReadFromOne) {
    // Names an FTP or WebDAV server may send: none of them may land outside the target folder.
    PIDL item = nullptr;
    ASSERT_EQ(VShellCreateFilePidl(kArchive, &item), 0);
    // The file item of the archive carries kItemArchive, which routes it to the archive namespace.
    ASSERT_NE(item->attributes & kItemArchive, 0u);
    ZipFolder* folder = new ZipFolder(nullptr);
    CeFindData data{};
    data.attributes = FILE_ATTRIBUTE_ARCHIVE;
    data.sizeLow = 2;
    ShellStream* stream = nullptr;
    // Names that climb out, start at the root, hold an empty part, end in a separator, carry a
    // drive or are empty; each must be refused with kErrInvalidName for files and folders alike,
    // with the stream left null.
    for (const wchar_t* name : {L"..", L"..\\up.txt", L"a\\..\\..\\b.txt", L"\\rooted.txt", L"a\\\\b.txt",
                                L"trailing\\", L"c:x.txt", L""}) {
        EXPECT_EQ(folder->OpenWrite(item, name, &data, &stream), kErrInvalidName) << name;
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(folder->CreateFolder(item, name), kErrInvalidName) << name;
    }
    // A name with one subfolder is accepted and stored with a forward slash, as in/ok.txt.
    ASSERT_EQ(folder->OpenWrite(item, L"in\\ok.txt", &data, &stream), 0u);
    EXPECT_EQ(stream->Write("ok", 2), 2u);
    EXPECT_EQ(folder->FinishWrite(&stream, &data), 0u);
    // Ending the transfer commits the written entry into the archive file.
    EXPECT_EQ(folder->EndTransfer(0), 0u);
    folder->Release();
    // Releasing the handler and freeing through the shell allocator is how these tests dispose of
    // a file item.
    item->handler->Release();
    ShellAllocator* allocator = nullptr;
    ASSERT_TRUE(VShellGetMalloc(&allocator));
    allocator->Free(item);
    // Another program reads the file while the shell still holds the archive (after an append in
    // place too, the shell keeps it open for reading only).
    const std::string bytes = m_device.ReadFile(kArchive);
    // The device read succeeds while the shell still holds the archive, and it sees the new entry.
    EXPECT_NE(bytes.find("in/ok.txt"), std::string::npos);
    EXPECT_EQ(bytes.find("up.txt"), std::string::npos);
}

TEST_F(Archives, AnEnumerationTakesOneUseOfEachArchiveHowEverOftenItComesBack) {
    PIDL item = nullptr;
    ASSERT_EQ(VShellCreateFilePidl(kArchive, &item), 0);
    DynPidlArray* array = VShellCreateDynPidlArray(0, nullptr);
    ASSERT_NE(array, nullptr);
    ZipFolder* folder = new ZipFolder(nullptr);
    // One archive item listed three times.
    const PIDL items[] = {item, item, item};
    ASSERT_EQ(folder->BeginEnum(kEnumFolders | kEnumFiles, 3, items, array, nullptr, nullptr), 0);
    int found = 0;
    for (PIDL next = nullptr; folder->Next(&next) == 0;)
        ++found;
    // x.txt is returned once for each listed item, three in all.
    EXPECT_EQ(found, 3); // x.txt, once per listed archive item
    ArchiveFile* archive = TheRegistry().Find(kArchive);
    ASSERT_NE(archive, nullptr);
    // Three listings still share a single use of the archive.
    EXPECT_EQ(archive->UseCount(), 1);
    folder->EndEnum();
    folder->Release();
    // Ending the enumeration and releasing the folder drops that one use.
    EXPECT_EQ(archive->UseCount(), 0);
    array->Release();
    item->handler->Release();
    ShellAllocator* allocator = nullptr;
    ASSERT_TRUE(VShellGetMalloc(&allocator));
    allocator->Free(item);
}

} // namespace
