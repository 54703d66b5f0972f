// Restoring recycled files through the engine's services: back to their places with the folders
// they need, onto existing files only when the user agrees, and never on a guess.
#include "FileItems.h"
#include "PidlArray.h"
#include "RecycleFixture.h"
#include "recycle/RecycleIndex.h"
#include "Language.h"
#include "ShellResources.h"
#include "device/Device.h"
#include "handles/Ref.h"
#include "vshell/Operations.h"

#include <algorithm>
#include <functional>
#include <deque>

using namespace shell;
using namespace recycletest;

namespace {

// The engine as a restore sees it: a work list, and a record of every question, report and
// notification, with the answers the test gives.
class FakeRun final : public RunServices {
  public:
    // Each failure passed to ReportFailure; detailed is true only when a non-empty detail string
    // came with it.
    struct Report {
        UINT message;
        std::wstring path;
        uint32_t code;
        bool detailed;
    };
    // Each change notification, with its event, first path and kind.
    struct Note {
        uint32_t event;
        std::wstring path;
        uint16_t kind;
    };

    FakeRun() : m_work(new PidlArray(kDefaultPoolBlock, nullptr)) {}

    // The item is made with the work list as its pool and marked as in the bin.
    // DevFindFirstEntry's result is not checked, so for a missing path the find data stays zeroed.
    void Add(const std::wstring& path) {
        CeFindData data{};
        platform::DevFindFirstEntry(path.c_str(), &data);
        FileItemOptions options;
        options.find = &data;
        options.absolute = true;
        options.pool = m_work.Get();
        PIDL item = CreateFileItem(path.c_str(), options);
        // A failing ASSERT here returns from Add only, so that item is missing from the work list.
        ASSERT_NE(item, nullptr);
        item->attributes |= kItemInRecycleBin;
    }

    HWND Owner() override { return nullptr; }
    uint32_t Operation() override { return CMD_RESTORE; }
    DynPidlArray* WorkList() override { return m_work.Get(); }
    bool Cancelled() override { return m_cancelled; }
    void Cancel() override { m_cancelled = true; }
    // Records each source and destination pair, expects every step to advance by exactly 1, and
    // always lets the run continue.
    bool Progress(const wchar_t* source, const wchar_t* destination, uint64_t advance) override {
        progress.emplace_back(source, destination);
        EXPECT_EQ(advance, 1u);
        return true;
    }
    // Records the target asked about and runs whileAsked while the question is open; the existing
    // file must never be a folder, since a folder in the way is reported rather than asked about.
    bool ConfirmReplace(const wchar_t* target, const CeFindData& existing, const CeFindData*) override {
        asked.push_back(target);
        if (whileAsked) whileAsked();
        EXPECT_FALSE(existing.attributes & kAttrDirectory);
        return replace;
    }
    // When goOn is false, the fake answers stop and also marks the run cancelled, so Cancelled
    // reports true from then on.
    bool ReportFailure(UINT messageId, const wchar_t* path, uint32_t code, const wchar_t* detail) override {
        reports.push_back({messageId, path, code, detail != nullptr && detail[0] != 0});
        if (!goOn) m_cancelled = true;
        return goOn;
    }
    void Notify(uint32_t event, const wchar_t* first, const wchar_t* second, uint16_t kind) override {
        // Every notification a restore sends carries a single path.
        EXPECT_EQ(second, nullptr);
        notes.push_back({event, first, kind});
    }
    void CountDone() override { ++done; }
    void CountSkipped() override { ++skipped; }
    void CountFailed(uint32_t) override { ++failed; }

    // Answers given to the restore: replace defaults to no, goOn to going on after a failure.
    bool replace = false;
    bool goOn = true;
    std::function<void()> whileAsked; // what happens elsewhere while the question is up
    std::vector<std::wstring> asked;
    std::vector<std::pair<std::wstring, std::wstring>> progress;
    std::vector<Report> reports;
    std::vector<Note> notes;
    int done = 0, skipped = 0, failed = 0;

  private:
    platform::Ref<DynPidlArray> m_work;
    // Set by Cancel, or by a failure answered with stop.
    bool m_cancelled = false;
};

class RecycleRestore : public RecycleTest {
  protected:
    // Puts a file with `content` at `path` and sends it to the bin.
    void Recycled(const std::wstring& path, const std::string& content) {
        device.WriteFile(path, content);
        // The 10 is the percentage limit passed through; a result of 0 means the move succeeded.
        ASSERT_EQ(MoveToRecycleBin(path.c_str(), 10), 0u);
    }
    std::wstring BinTitle() {
        wchar_t title[64];
        return common::LoadStr(IDS_RECYCLE_BIN, title, 64);
    }
    FakeRun run;
};

TEST_F(RecycleRestore, AFileGoesBackToItsPlaceWithTheFoldersItNeeds) {
    Recycled(L"\\Docs\\Deep\\er\\a.txt", "content");
    // The whole folder chain is removed after recycling, so the restore has to make all three
    // folders again.
    testing_support::RemoveTree(device.Host(L"\\Docs"));
    run.Add(L"\\~Recycled\\a.txt");
    EXPECT_EQ(RestoreItems(run), 0u);
    EXPECT_EQ(device.ReadFile(L"\\Docs\\Deep\\er\\a.txt"), "content");
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\a.txt"));
    EXPECT_TRUE(PathsIn().empty());
    EXPECT_EQ(run.done, 1);
    ASSERT_EQ(run.progress.size(), 1u);
    EXPECT_EQ(run.progress[0].first, L"\\~Recycled\\a.txt");
    EXPECT_EQ(run.progress[0].second, L"\\Docs\\Deep\\er\\a.txt");
    // Five notes come in order: the three folders made, outermost first, then the item leaving the
    // bin, then the restored file.
    ASSERT_EQ(run.notes.size(), 5u);
    const std::wstring made[] = {L"\\Docs", L"\\Docs\\Deep", L"\\Docs\\Deep\\er"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run.notes[i].event, static_cast<uint32_t>(SHCNE_MKDIR));
        EXPECT_EQ(run.notes[i].path, made[i]);
        EXPECT_EQ(run.notes[i].kind, 0x10);
    }
    EXPECT_EQ(run.notes[3].event, static_cast<uint32_t>(SHCNE_DELETE));
    // The bin's item is named under a path built from the bin's title, not under its folder on the
    // device.
    EXPECT_EQ(run.notes[3].path, L"\\" + BinTitle() + L"\\a.txt");
    EXPECT_EQ(run.notes[3].kind, 0x810);
    EXPECT_EQ(run.notes[4].event, static_cast<uint32_t>(SHCNE_UPDATEITEM));
    EXPECT_EQ(run.notes[4].path, L"\\Docs\\Deep\\er\\a.txt");
}

// The file in the bin replaces the one in its place only after a yes, and then in one step.
TEST_F(RecycleRestore, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    // The first pass answers no and the second yes; each pass recycles note.txt and then writes a
    // newer read-only file in its place.
    for (const bool agree : {false, true}) {
        Recycled(L"\\Storage Card\\note.txt", "recycled");
        device.WriteFile(L"\\Storage Card\\note.txt", "newer");
        SetFileAttributesW(device.Host(L"\\Storage Card\\note.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        FakeRun asking;
        asking.replace = agree;
        asking.Add(L"\\Storage Card\\~Recycled\\note.txt");
        // While the user decides, the bin takes other files: the restore does not hold its index.
        uint32_t deletedMeanwhile = ~0u;
        asking.whileAsked = [&] {
            device.WriteFile(L"\\Storage Card\\other.txt", "other");
            deletedMeanwhile = MoveToRecycleBin(L"\\Storage Card\\other.txt", 10);
        };
        EXPECT_EQ(RestoreItems(asking), 0u);
        EXPECT_EQ(deletedMeanwhile, 0u);
        EXPECT_TRUE(device.Exists(L"\\Storage Card\\~Recycled\\other.txt"));
        EXPECT_EQ(asking.asked, (std::vector<std::wstring>{L"\\Storage Card\\note.txt"}));
        EXPECT_EQ(device.ReadFile(L"\\Storage Card\\note.txt"), agree ? "recycled" : "newer");
        EXPECT_EQ(device.Exists(L"\\Storage Card\\~Recycled\\note.txt"), !agree);
        // other.txt always adds an entry; on a yes note.txt's entry goes, leaving 1, and on a no
        // it stays, leaving 2.
        EXPECT_EQ(PathsIn(kCardBin).size(), agree ? 1u : 2u);
        EXPECT_EQ(asking.skipped, agree ? 0 : 1);
        EXPECT_EQ(asking.done, agree ? 1 : 0);
        EXPECT_TRUE(asking.reports.empty());
        // The read-only bit is cleared so the file can be deleted, and the card bin is removed so
        // the next pass starts empty.
        SetFileAttributesW(device.Host(L"\\Storage Card\\note.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(device.Host(L"\\Storage Card\\note.txt").c_str());
        testing_support::RemoveTree(device.Host(kCardBin));
    }
}

// Without a trustworthy record of where a file was, it stays in the bin and the user is told; the
// next item is restored all the same.
TEST_F(RecycleRestore, AnItemWithoutAUsableRecordStaysInTheBin) {
    struct Case {
        const char* name;
        std::vector<uint8_t> index; // empty: no index at all
    };
    // In every case a lost.txt lies in the root bin with no usable record of where it came from,
    // and a properly recycled found.txt lies in the card bin.
    const std::vector<Case> cases = {
        {"no index", {}},
        {"no entry of that name", Bytes(IndexOf({L"\\Docs\\other.txt"}, {1}))},
        {"a path with a drive", Bytes(IndexOf({L"C:\\Windows\\lost.txt"}, {1}))},
        {"a path that climbs out", Bytes(IndexOf({L"\\Docs\\..\\..\\lost.txt"}, {1}))},
        {"a path of another name", Bytes(IndexOf({L"\\Docs\\lost.txt\\"}, {1}))},
        {"the path's name, but stored under another",
         Bytes(IndexOf({L"\\Docs\\lost.txt"}, {1}, false, 256, {L"lost (2).txt"}))},
        {"stored under a name the path never had",
         Bytes(IndexOf({L"\\Windows\\lost.lnk"}, {1}, false, 256, {L"lost.txt"}))},
        {"a damaged index", AsBytes("garbage")},
    };
    for (const Case& c : cases) {
        // Both bins are cleared each round, so the only index the root bin has is the case's own.
        testing_support::RemoveTree(device.Host(kRootBin));
        testing_support::RemoveTree(device.Host(kCardBin));
        if (!c.index.empty()) PutIndex(kRootBin, c.index);
        device.WriteFile(L"\\~Recycled\\lost.txt", "lost");
        Recycled(L"\\Storage Card\\found.txt", "found");
        FakeRun guessing;
        guessing.Add(L"\\~Recycled\\lost.txt");
        guessing.Add(L"\\Storage Card\\~Recycled\\found.txt");
        EXPECT_EQ(RestoreItems(guessing), 0u) << c.name;
        EXPECT_EQ(device.ReadFile(L"\\~Recycled\\lost.txt"), "lost") << c.name;
        ASSERT_EQ(guessing.reports.size(), 1u) << c.name;
        EXPECT_EQ(guessing.reports[0].message, static_cast<UINT>(IDS_CANNOT_MOVE)) << c.name;
        EXPECT_EQ(guessing.reports[0].path, L"\\~Recycled\\lost.txt") << c.name;
        EXPECT_EQ(guessing.reports[0].code, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND)) << c.name;
        EXPECT_TRUE(guessing.reports[0].detailed) << c.name;
        EXPECT_EQ(guessing.failed, 1) << c.name;
        EXPECT_EQ(device.ReadFile(L"\\Storage Card\\found.txt"), "found") << c.name;
        // No file appears under \Windows, neither by the name in the bin nor by the name the
        // entry's path gives.
        EXPECT_FALSE(device.Exists(L"\\Windows\\lost.txt")) << c.name;
        EXPECT_FALSE(device.Exists(L"\\Windows\\lost.lnk")) << c.name;
    }
}

TEST_F(RecycleRestore, StoppingAfterAFailureEndsTheRunWithItsError) {
    device.WriteFile(L"\\~Recycled\\lost.txt", "lost");
    Recycled(L"\\Docs\\found.txt", "found");
    // goOn is false, so the fake answers the first failure with stop.
    run.goOn = false;
    run.Add(L"\\~Recycled\\lost.txt");
    run.Add(L"\\~Recycled\\found.txt");
    // lost.txt fails first, and stopping ends the run with that failure's code, before found.txt
    // is tried.
    EXPECT_EQ(RestoreItems(run), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\found.txt"));
    EXPECT_FALSE(device.Exists(L"\\Docs\\found.txt"));
}

// Files of one name deleted with their folder each go back to their own place with their own
// bytes, and their read-only bit with them; the properties' look-up names the same places.
TEST_F(RecycleRestore, SameNamedFilesEachGoBackToTheirOwnPlace) {
    // a's readme is recycled first and keeps its name in the bin; b's readme, recycled after it,
    // is stored as "readme (2).txt".
    Recycled(L"\\Proj\\a\\readme.txt", "a's readme");
    device.WriteFile(L"\\Proj\\b\\readme.txt", "b's readme");
    SetFileAttributesW(device.Host(L"\\Proj\\b\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(MoveToRecycleBin(L"\\Proj\\b\\readme.txt", 10), 0u);
    testing_support::RemoveTree(device.Host(L"\\Proj"));

    std::wstring original;
    ASSERT_TRUE(OriginalPlaceOf(L"\\~Recycled\\readme.txt", &original));
    EXPECT_EQ(original, L"\\Proj\\a\\readme.txt");
    // The look-up matches the bin's name without regard to case.
    ASSERT_TRUE(OriginalPlaceOf(L"\\~Recycled\\README (2).txt", &original));
    EXPECT_EQ(original, L"\\Proj\\b\\readme.txt");
    EXPECT_FALSE(OriginalPlaceOf(L"\\~Recycled\\readme (3).txt", &original));
    EXPECT_FALSE(OriginalPlaceOf(L"\\Proj\\readme (2).txt", &original)) << "not in a bin";

    // The second file is listed first, so the first SHCNE_DELETE in the notes is for "readme
    // (2).txt".
    run.Add(L"\\~Recycled\\readme (2).txt");
    run.Add(L"\\~Recycled\\readme.txt");
    EXPECT_EQ(RestoreItems(run), 0u);
    EXPECT_EQ(run.done, 2);
    EXPECT_EQ(device.ReadFile(L"\\Proj\\a\\readme.txt"), "a's readme");
    EXPECT_EQ(device.ReadFile(L"\\Proj\\b\\readme.txt"), "b's readme");
    EXPECT_TRUE(Attributes(L"\\Proj\\b\\readme.txt") & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(Attributes(L"\\Proj\\a\\readme.txt") & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\readme.txt"));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\readme (2).txt"));
    EXPECT_TRUE(PathsIn().empty());
    const auto removed = std::find_if(run.notes.begin(), run.notes.end(),
                                      [](const FakeRun::Note& note) { return note.event == SHCNE_DELETE; });
    ASSERT_NE(removed, run.notes.end());
    EXPECT_EQ(removed->path, L"\\" + BinTitle() + L"\\readme (2).txt") << "the bin's item, by its name there";
}

// While another operation holds the bin's index the file stays in the bin, and the user is told why.
TEST_F(RecycleRestore, AHeldIndexLeavesTheFileInTheBin) {
    Recycled(L"\\Docs\\a.txt", "a");
    // The index exists after Recycled, so opening it without create succeeds and holds it for the
    // whole restore.
    RecycleIndex holder(kRootBin, false);
    ASSERT_TRUE(holder.IsValid());
    run.Add(L"\\~Recycled\\a.txt");
    EXPECT_EQ(RestoreItems(run), 0u);
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].code, kErrRecycleBinBusy);
    EXPECT_FALSE(device.Exists(L"\\Docs\\a.txt"));
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\a.txt"), "a");
}

TEST_F(RecycleRestore, AFolderInTheWayOfTheFileIsReported) {
    Recycled(L"\\Docs\\a.txt", "a");
    // A folder takes the file's name at its original place.
    device.MakeFolder(L"\\Docs\\a.txt");
    run.Add(L"\\~Recycled\\a.txt");
    EXPECT_EQ(RestoreItems(run), 0u);
    // A folder in the way is reported, never offered for replacing, and the file keeps both its
    // place in the bin and its entry.
    EXPECT_TRUE(run.asked.empty());
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].code, static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\a.txt"));
    EXPECT_EQ(PathsIn().size(), 1u);
}

} // namespace
