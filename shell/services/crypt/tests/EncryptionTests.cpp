// Encryption through the stand-in module of tests/fakes (bin/fakes/VCrypting.dll), which reads the
// binding record as an outside module would, on a temporary device with a private registry.
#include "services/crypt/Encryption.h"
#include "services/crypt/ExistingOutput.h"
#include "FileItems.h"
#include "PidlArray.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "device/Device.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

using namespace shell;

// The stand-in's state (tests/fakes/FakeCryptModule.cpp).
struct FakeCryptRule {
    // The file name a rule applies to, without its folder (Script is given "bad.txt" for
    // "\F\bad.txt").
    wchar_t name[64];
    uint32_t result;
    uint32_t written; // 0 nothing, 1 half the output, 2 all of it
    // Non-zero makes the path rewrite refuse the file, which the step counts as a skip.
    uint32_t refusePath;
};
struct FakeCryptCalls {
    // What the password dialog answers; BindEncryption fails with 6000 when it is FALSE.
    int32_t passwordAnswer;
    uint8_t key;
    int32_t passwordCalls;
    int32_t lastEncryptFlag;
    HWND lastOwner;
    intptr_t lastReserved;
    // Counts of contexts made and freed; the tests expect them equal after every bind and release.
    int32_t created;
    int32_t destroyed;
    int32_t fileCalls;
    int32_t recordMismatches;
    void* lastProgress;
    // Host path of the last file the module was given.
    wchar_t lastSource[520];
    int32_t ruleCount;
    FakeCryptRule rules[8];
};

namespace {

// Under HKEY_LOCAL_MACHINE; the Library value here names the module to load.
constexpr wchar_t kModuleKey[] = L"Software\\Vendra\\Explorer\\Modules\\Crypting";
constexpr uint8_t kKey = 0x5A;

std::wstring FakeModulePath() {
    return testing_support::ProgramFolder() + L"\\fakes\\VCrypting.dll";
}

// What the stand-in writes for `plain`: its header and the bytes XOR the password's byte.
std::string Encrypted(const std::string& plain) {
    // Every output starts with this header, so an encrypted file is four bytes longer than its
    // plain text.
    std::string bytes = "FCRY";
    for (char c : plain)
        bytes += static_cast<char>(c ^ kKey);
    return bytes;
}

// The run as the engine would give it: a work list of absolute file items, scripted answers, and a
// record of what the step did.
class FakeRun final : public RunServices {
  public:
    struct Report {
        UINT message;
        std::wstring path;
        uint32_t code;
        std::wstring detail;
    };

    // The list is owned by the run and released in the destructor; Add puts items into it as their
    // pool.
    FakeRun() : m_list(new PidlArray(kDefaultPoolBlock, nullptr)) {}
    ~FakeRun() { m_list->Release(); }

    // Items are absolute with the given attributes, so a FILE_ATTRIBUTE_DIRECTORY item is a folder
    // the step passes over.
    void Add(const wchar_t* path, uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE) {
        CeFindData data = {};
        data.attributes = attributes;
        FileItemOptions options;
        options.find = &data;
        options.absolute = true;
        options.pool = m_list;
        ASSERT_NE(CreateFileItem(path, options), nullptr);
    }

    HWND Owner() override { return nullptr; }
    uint32_t Operation() override { return CMD_ENCRYPT; }
    DynPidlArray* WorkList() override { return m_list; }
    bool Cancelled() override { return cancelled; }
    void Cancel() override { cancelled = true; }
    // Sums every advance; a false answer once cancelled makes the step cancel.
    bool Progress(const wchar_t*, const wchar_t*, uint64_t advance) override {
        advanced += advance;
        return !cancelled;
    }
    // Records each question; the step passes the source's find data whenever it could read it, so
    // null here fails the test.
    bool ConfirmReplace(const wchar_t* target, const CeFindData&, const CeFindData* source) override {
        confirmed.push_back(target);
        EXPECT_NE(source, nullptr);
        return replaceAnswer;
    }
    // With goOnAfterFailure false this plays an answered No: the run is cancelled and false
    // returned.
    bool ReportFailure(UINT message, const wchar_t* path, uint32_t code, const wchar_t* detail) override {
        reports.push_back({message, path ? path : L"", code, detail ? detail : L"(none)"});
        if (!goOnAfterFailure) cancelled = true;
        return goOnAfterFailure;
    }
    // Kept as "delete <path>" or "update <path>" so tests compare notification order as strings.
    void Notify(uint32_t event, const wchar_t* first, const wchar_t*, uint16_t) override {
        notified.push_back((event == SHCNE_DELETE       ? L"delete "
                            : event == SHCNE_UPDATEITEM ? L"update "
                                                        : L"? ") +
                           std::wstring(first));
    }
    void CountDone() override { ++done; }
    void CountSkipped() override { ++skipped; }
    void CountFailed(uint32_t) override { ++failed; }

    bool replaceAnswer = true;
    bool goOnAfterFailure = true;
    bool cancelled = false;
    uint64_t advanced = 0;
    int done = 0, skipped = 0, failed = 0;
    std::vector<std::wstring> confirmed;
    std::vector<Report> reports;
    std::vector<std::wstring> notified;

  private:
    PidlArray* m_list;
};

// Records the three boxes instead of showing them; romAnswer scripts the ROM question.
class RecordingPrompts final : public CryptPrompts {
  public:
    void ReportModuleMissing(HWND) override { ++missing; }
    bool AskWriteOverRom(HWND, const wchar_t* path) override {
        romQuestions.push_back(path);
        return romAnswer;
    }
    void ShowSummary(HWND, const wchar_t* text) override { summaries.push_back(text); }

    int missing = 0;
    bool romAnswer = false;
    std::vector<std::wstring> romQuestions;
    std::vector<std::wstring> summaries;
};

class EncryptionTest : public testing::Test {
  protected:
    void SetUp() override {
        // Held for the whole test, so that the binding's load finds the same instance and its state.
        m_module = LoadLibraryW(FakeModulePath().c_str());
        ASSERT_NE(m_module, nullptr) << "bin/fakes/VCrypting.dll (target fake_crypt) must be built";
        using StateProc = FakeCryptCalls* (*)();
        fake = reinterpret_cast<StateProc>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "FakeCryptState")))();
        // Cleared so each test starts from zero counts and no rules; the password is then accepted
        // and the key set.
        memset(fake, 0, sizeof(*fake));
        fake->passwordAnswer = TRUE;
        fake->key = kKey;
        registry.SetString(kModuleKey, L"Library", FakeModulePath());
    }
    void TearDown() override {
        if (m_module) FreeLibrary(m_module);
    }

    void Script(const wchar_t* name, uint32_t result, uint32_t written = 0, bool refusePath = false) {
        // Appends one rule; ruleCount is cleared by the tests that script rules per case.
        FakeCryptRule& rule = fake->rules[fake->ruleCount++];
        wcsncpy(rule.name, name, 63);
        rule.result = result;
        rule.written = written;
        rule.refusePath = refusePath;
    }

    // Binds, runs one step over `run`'s work list and releases.
    uint32_t Run(FakeRun& run, bool encrypt, StdProgressInterface* progress = nullptr) {
        // A failed bind fails the test and its code is returned at once; otherwise the step runs
        // and the binding is released whatever the step answered.
        std::unique_ptr<EncryptionBinding> binding;
        const uint32_t bound = BindEncryption(nullptr, encrypt, &binding, prompts);
        EXPECT_EQ(bound, 0u);
        if (bound) return bound;
        const uint32_t result = RunEncryption(run, *binding, encrypt, progress, prompts);
        ReleaseEncryption(&binding);
        // ReleaseEncryption leaves the pointer empty.
        EXPECT_FALSE(binding);
        return result;
    }

    testing_support::TempDevice device;
    testing_support::TestRegistry registry;
    RecordingPrompts prompts;
    FakeCryptCalls* fake = nullptr;

  private:
    HMODULE m_module = nullptr;
};

// ---- Binding

TEST_F(EncryptionTest, EncryptionBindingTakesTheConfiguredLibraryOnlyWhenItsFileExists) {
    // Two bytes are enough: only the file's existence decides whether the configured path is
    // taken.
    device.WriteFile(L"\\Windows\\Crypt.dll", "MZ");
    const std::wstring beside = testing_support::ProgramFolder() + L"\\VCrypting.dll";
    struct Case {
        std::wstring value; // empty: no value
        std::wstring expected;
    } const cases[] = {
        {L"", beside},
        {L"\\Windows\\Missing.dll", beside},
        {L"\\Windows\\Crypt.dll", L"\\Windows\\Crypt.dll"},
        {FakeModulePath(), FakeModulePath()},
    };
    for (const auto& c : cases) {
        // The value is removed before each case, so an empty value leaves none and the path falls
        // back to VCrypting.dll beside the shell library.
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kModuleKey, L"Library");
        if (!c.value.empty()) registry.SetString(kModuleKey, L"Library", c.value);
        EXPECT_EQ(CryptLibraryPath(), c.expected) << testing_support::Narrow(c.value);
    }
}

TEST_F(EncryptionTest, EncryptionBindingHandsTheModuleItsRecordAndAsksForThePassword) {
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt);
        memset(fake, 0, sizeof(*fake));
        fake->passwordAnswer = TRUE;
        // Any handle value works: it is only passed through and compared.
        const HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
        std::unique_ptr<EncryptionBinding> binding;
        ASSERT_EQ(BindEncryption(owner, encrypt, &binding, prompts), 0u);
        ASSERT_TRUE(binding);
        EXPECT_EQ(fake->passwordCalls, 1);
        EXPECT_EQ(fake->lastEncryptFlag, encrypt ? 1 : 0);
        EXPECT_EQ(fake->lastOwner, owner);
        EXPECT_EQ(fake->lastReserved, 0);
        EXPECT_EQ(fake->recordMismatches, 0) << "flag at 2564, then library handle and context";
        EXPECT_EQ(fake->created, 1);
        ReleaseEncryption(&binding);
        EXPECT_EQ(fake->destroyed, 1);
    }
    EXPECT_EQ(prompts.missing, 0);
}

TEST_F(EncryptionTest, EncryptionBindingEndsWith6000WhenTheModuleIsMissingOrRefused) {
    struct Case {
        const char* name;
        std::wstring library;
        bool passwordGiven;
        int reported;
    } const cases[] = {
        // No file there, and none beside the shell library either.
        {"missing", L"\\Windows\\Missing.dll", true, 1},
        // A library that loads but is not the module.
        {"not the module", L"C:\\windows\\system32\\version.dll", true, 1},
        // The user cancelled the password dialog: nothing to report, the context is freed.
        {"password refused", FakeModulePath(), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library value is replaced per case; a missing file and a library without the
        // module's entry points both get the missing-module box, a refused password gets none.
        registry.SetString(kModuleKey, L"Library", c.library);
        fake->passwordAnswer = c.passwordGiven;
        prompts.missing = 0;
        std::unique_ptr<EncryptionBinding> binding;
        EXPECT_EQ(BindEncryption(nullptr, true, &binding, prompts), 6000u);
        EXPECT_FALSE(binding);
        EXPECT_EQ(prompts.missing, c.reported);
        // Every context made is freed again, whichever way binding ended.
        EXPECT_EQ(fake->created, fake->destroyed);
    }
}

// ---- The step

TEST_F(EncryptionTest, EncryptionRunThereAndBackRestoresEveryByte) {
    // Lengths are given so embedded zeros count: binary is 10 bytes, and its 0x5A byte becomes
    // zero once XORed with kKey while its zero byte becomes 0x5A.
    const std::string text("plain text\r\n", 12);
    const std::string binary("\0\x01\xFF\x5A"
                             "binary",
                             10);
    device.WriteFile(L"\\Docs\\a.txt", text);
    device.WriteFile(L"\\Docs\\b.bin", binary);

    FakeRun encrypting;
    // The folder item comes first and is passed over; it is not counted and its files are only
    // processed through their own items.
    encrypting.Add(L"\\Docs", FILE_ATTRIBUTE_DIRECTORY);
    encrypting.Add(L"\\Docs\\a.txt");
    encrypting.Add(L"\\Docs\\b.bin");
    EXPECT_EQ(Run(encrypting, true), 0u);
    EXPECT_EQ(device.List(L"\\Docs"), (std::vector<std::wstring>{L"a.txt.enc", L"b.bin.enc"}));
    EXPECT_EQ(device.ReadFile(L"\\Docs\\a.txt.enc"), Encrypted(text));
    // Each file gives a delete for its vanished source, then an update for its output, in
    // work-list order.
    EXPECT_EQ(encrypting.notified,
              (std::vector<std::wstring>{L"delete \\Docs\\a.txt", L"update \\Docs\\a.txt.enc",
                                         L"delete \\Docs\\b.bin", L"update \\Docs\\b.bin.enc"}));
    EXPECT_EQ(encrypting.done, 2);
    // 12 + 10 = 22 bytes, each file's size added once the module is done with it.
    EXPECT_EQ(encrypting.advanced, text.size() + binary.size())
        << "without a progress object the bar is ours";
    // The module opens files itself: it is given host paths.
    EXPECT_EQ(std::wstring(fake->lastSource), device.Host(L"\\Docs\\b.bin"));

    FakeRun decrypting;
    decrypting.Add(L"\\Docs\\a.txt.enc");
    decrypting.Add(L"\\Docs\\b.bin.enc");
    // Decryption rewrites "x.enc" back to "x".
    EXPECT_EQ(Run(decrypting, false), 0u);
    EXPECT_EQ(device.List(L"\\Docs"), (std::vector<std::wstring>{L"a.txt", L"b.bin"}));
    EXPECT_EQ(device.ReadFile(L"\\Docs\\a.txt"), text);
    EXPECT_EQ(device.ReadFile(L"\\Docs\\b.bin"), binary);
    EXPECT_EQ(decrypting.done, 2);
    // No failure reports and, with nothing passed over, no summary box.
    EXPECT_TRUE(encrypting.reports.empty() && decrypting.reports.empty() && prompts.summaries.empty());
    EXPECT_EQ(fake->recordMismatches, 0);
}

TEST_F(EncryptionTest, EncryptionRunCountsSkippedFilesAndSumsThemUp) {
    for (const wchar_t* name : {L"done.txt", L"before.txt.enc", L"one.txt", L"two.txt", L"refused.txt"})
        device.WriteFile(std::wstring(L"\\S\\") + name, "x");
    // Results 1 and 2 are counted as skips, and refusing the path is one too, so with
    // "before.txt.enc" refused as already encrypted four files are skipped.
    Script(L"one.txt", 1);
    Script(L"two.txt", 2);
    Script(L"refused.txt", 0, 0, true);

    FakeRun run;
    for (const wchar_t* name : {L"done.txt", L"before.txt.enc", L"one.txt", L"two.txt", L"refused.txt"})
        run.Add((std::wstring(L"\\S\\") + name).c_str());
    // The last file is a refusal, which answers 0.
    EXPECT_EQ(Run(run, true), 0u);
    EXPECT_EQ(run.done, 1);
    EXPECT_EQ(run.skipped, 4);
    EXPECT_TRUE(run.reports.empty()) << "skips are silent";
    EXPECT_EQ(run.notified,
              (std::vector<std::wstring>{L"delete \\S\\done.txt", L"update \\S\\done.txt.enc"}));
    // One summary because skips were counted; its text is CryptSummaryText with 1 done and 4
    // skipped.
    ASSERT_EQ(prompts.summaries.size(), 1u);
    EXPECT_EQ(prompts.summaries[0], CryptSummaryText(true, 1, 4));
    EXPECT_EQ(device.List(L"\\S"), (std::vector<std::wstring>{L"before.txt.enc", L"done.txt.enc", L"one.txt",
                                                              L"refused.txt", L"two.txt"}));
}

TEST_F(EncryptionTest, EncryptionRunReportsFailuresWithTheModulesTextAndGoesOn) {
    struct Case {
        const char* name;
        bool encrypt;
        uint32_t result;
        uint32_t written;
        UINT message;
    } const cases[] = {
        {"encryption fails", true, 42, 0, IDS_CANNOT_ENCRYPT},
        {"encryption fails half-way", true, 42, 1, IDS_CANNOT_ENCRYPT},
        {"decryption fails half-way", false, 42, 1, IDS_CANNOT_DECRYPT},
        // Output written, original kept: the original stays the only file.
        {"original cannot be deleted", true, 7, 2, IDS_CANNOT_DELETE_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDevice fresh;
        fake->ruleCount = 0;
        const std::wstring bad = c.encrypt ? L"\\F\\bad.txt" : L"\\F\\bad.txt.enc";
        const std::wstring good = c.encrypt ? L"\\F\\good.txt" : L"\\F\\good.txt.enc";
        const std::string content = c.encrypt ? "content" : Encrypted("content");
        fresh.WriteFile(bad, content);
        fresh.WriteFile(good, content);
        // substr(3) drops "\F\", leaving the file name the rule matches.
        Script(bad.substr(3).c_str(), c.result, c.written);

        FakeRun run;
        run.Add(bad.c_str());
        run.Add(good.c_str());
        // The good file comes last and succeeds, so the step answers 0 though one file failed.
        EXPECT_EQ(Run(run, c.encrypt), 0u) << "the last file's result";
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_EQ(run.reports[0].message, c.message);
        EXPECT_EQ(run.reports[0].path, bad);
        EXPECT_EQ(run.reports[0].code, c.result);
        // The detail is the module's own error text for the code.
        EXPECT_EQ(run.reports[0].detail, L"fake error " + std::to_wstring(c.result));
        EXPECT_EQ(run.failed, 1);
        EXPECT_EQ(run.done, 1);
        EXPECT_EQ(fresh.ReadFile(bad), content);
        // Two names remain: the untouched bad source and the good file's output. For code 7 a
        // complete output was written, yet it is deleted because the result is not success, no
        // file of that name existed and the source is still there.
        EXPECT_EQ(fresh.List(L"\\F").size(), 2u) << "no partial output is left beside the source";
    }
}

TEST_F(EncryptionTest, EncryptionRunKeepsAnExistingOutputUntilTheModuleHasSucceeded) {
    struct Case {
        const char* name;
        uint32_t result; // 0: the module succeeds
        uint32_t written;
    } const cases[] = {
        {"succeeds", 0, 0},
        {"fails half-way", 42, 1},
        {"cancelled half-way", 12000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDevice fresh;
        fake->ruleCount = 0;
        fresh.WriteFile(L"\\E\\a.txt", "new plain");
        fresh.WriteFile(L"\\E\\a.txt.enc", "old output");
        // Read-only shows whether the old output's attributes survive being moved aside and put
        // back.
        platform::DevSetAttributes(L"\\E\\a.txt.enc", FILE_ATTRIBUTE_READONLY);
        const DWORD before = platform::DevGetAttributes(L"\\E\\a.txt.enc");
        ASSERT_TRUE(before & FILE_ATTRIBUTE_READONLY);
        if (c.result) Script(L"a.txt", c.result, c.written);

        FakeRun run;
        run.Add(L"\\E\\a.txt");
        // The step answers the module's result: 0, 42, or 12000 for the cancel.
        EXPECT_EQ(Run(run, true), c.result);
        EXPECT_EQ(run.confirmed, std::vector<std::wstring>{L"\\E\\a.txt.enc"});
        if (c.result == 0) {
            // On success the old output's temporary copy is gone and the source too.
            EXPECT_EQ(fresh.List(L"\\E"), std::vector<std::wstring>{L"a.txt.enc"});
            EXPECT_EQ(fresh.ReadFile(L"\\E\\a.txt.enc"), Encrypted("new plain"));
            continue;
        }
        EXPECT_EQ(fresh.List(L"\\E"), (std::vector<std::wstring>{L"a.txt", L"a.txt.enc"}))
            << "no temporary name left";
        EXPECT_EQ(fresh.ReadFile(L"\\E\\a.txt.enc"), "old output");
        EXPECT_EQ(platform::DevGetAttributes(L"\\E\\a.txt.enc"), before) << "still read-only";
        EXPECT_EQ(fresh.ReadFile(L"\\E\\a.txt"), "new plain");
        platform::DevSetAttributes(L"\\E\\a.txt.enc", FILE_ATTRIBUTE_NORMAL);
    }
}

// Declining the replace question skips the file before the module is called; that skip is counted
// but not added to the summary's count.
TEST_F(EncryptionTest, EncryptionRunLeavesADeclinedOutputAlone) {
    device.WriteFile(L"\\E\\a.txt", "plain");
    device.WriteFile(L"\\E\\a.txt.enc", "old output");
    FakeRun run;
    run.replaceAnswer = false;
    run.Add(L"\\E\\a.txt");
    EXPECT_EQ(Run(run, true), 0u);
    EXPECT_EQ(fake->fileCalls, 0);
    EXPECT_EQ(run.skipped, 1);
    EXPECT_EQ(device.ReadFile(L"\\E\\a.txt.enc"), "old output");
    EXPECT_EQ(device.ReadFile(L"\\E\\a.txt"), "plain");
    EXPECT_TRUE(prompts.summaries.empty()) << "the summary counts what the module passed over";
}

TEST_F(EncryptionTest, EncryptionRunStopsAtACancelOrAnAnsweredNo) {
    struct Case {
        const char* name;
        uint32_t result;
        bool goOnAfterFailure;
    } const cases[] = {
        {"module cancelled", 12000, true},
        {"No in the error box", 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDevice fresh;
        // State is cleared per case, rules included, so no rule from an earlier case applies.
        memset(fake, 0, sizeof(*fake));
        fake->passwordAnswer = TRUE;
        fake->key = kKey;
        prompts.summaries.clear();
        for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt", L"4.txt.enc"})
            fresh.WriteFile(std::wstring(L"\\C\\") + name, "x");
        Script(L"2.txt", c.result);

        FakeRun run;
        run.goOnAfterFailure = c.goOnAfterFailure;
        for (const wchar_t* name : {L"1.txt", L"2.txt", L"3.txt", L"4.txt.enc"})
            run.Add((std::wstring(L"\\C\\") + name).c_str());
        // Both ways end in 12000: the module's cancel, or the answered No which cancelled the run
        // inside ReportFailure.
        EXPECT_EQ(Run(run, true), 12000u);
        // The first file is encrypted, the second stops the loop, so the third and fourth are
        // never handed over.
        EXPECT_EQ(fake->fileCalls, 2) << "nothing after the second file";
        EXPECT_EQ(fresh.List(L"\\C"),
                  (std::vector<std::wstring>{L"1.txt.enc", L"2.txt", L"3.txt", L"4.txt.enc"}));
        EXPECT_TRUE(prompts.summaries.empty()) << "no summary after a cancel";
    }
}

TEST_F(EncryptionTest, EncryptionRunHandsTheModuleTheProgressObject) {
    device.WriteFile(L"\\P\\a.txt", "12345");
    FakeRun run;
    run.Add(L"\\P\\a.txt");
    // Never called: the stand-in only passes the pointer on.
    auto* progress = reinterpret_cast<StdProgressInterface*>(static_cast<uintptr_t>(0x5000));
    // The step passes the pointer to the module and never advances the bar itself; the zero-byte
    // Progress call before each file adds nothing.
    EXPECT_EQ(Run(run, true, progress), 0u);
    EXPECT_EQ(fake->lastProgress, static_cast<void*>(progress));
    EXPECT_EQ(run.advanced, 0u) << "the module moves the bars";
}

// ---- An existing output that cannot be moved aside

TEST_F(EncryptionTest, EncryptionExistingOutputInRomIsWrittenOverOnlyWhenTheUserAgrees) {
    struct Case {
        const char* name;
        uint32_t attributes;
        bool romAnswer;
        ReplaceOutcome expected;
        size_t reports;
    } const cases[] = {
        {"ROM, yes", FILE_ATTRIBUTE_ARCHIVE | kAttrInRom, true, ReplaceOutcome::GoOn, 0},
        {"ROM module, no", kAttrRomModule, false, ReplaceOutcome::Skipped, 0},
        {"not in ROM", FILE_ATTRIBUTE_ARCHIVE, true, ReplaceOutcome::Failed, 1},
        {"a folder", FILE_ATTRIBUTE_DIRECTORY, true, ReplaceOutcome::Failed, 1},
    };
    device.WriteFile(L"\\R\\out.enc", "rom");
    // Open without delete sharing: the rename aside fails, as it does for a file in ROM.
    platform::UniqueFile held(
        platform::DevCreateFile(L"\\R\\out.enc", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    // The file is held open so moving it aside fails; the ROM decision comes from the case's
    // attributes, not from the file.
    ASSERT_TRUE(held.IsValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        prompts.romAnswer = c.romAnswer;
        prompts.romQuestions.clear();
        CeFindData existing = {}, source = {};
        existing.attributes = c.attributes;
        AsideFile aside;
        std::minstd_rand random(1);
        uint32_t failure = 0;
        EXPECT_EQ(PrepareReplace(run, prompts, L"\\R\\out.enc", existing, &source, &aside, random, &failure),
                  c.expected);
        EXPECT_FALSE(aside.Pending());
        // Only the ROM bits bring the question; the folder is refused with ERROR_ALREADY_EXISTS
        // before the replace question or any move.
        const bool rom = (c.attributes & (kAttrInRom | kAttrRomModule)) != 0;
        EXPECT_EQ(prompts.romQuestions,
                  rom ? std::vector<std::wstring>{L"\\R\\out.enc"} : std::vector<std::wstring>{});
        ASSERT_EQ(run.reports.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(run.reports[0].message, static_cast<UINT>(IDS_CANNOT_OVERWRITE));
            // The reported code is the one handed back through failure.
            EXPECT_EQ(run.reports[0].code, failure);
            EXPECT_NE(failure, 0u);
        }
        // Whatever the outcome, the held file keeps its content, since nothing was moved or
        // written.
        EXPECT_EQ(device.ReadFile(L"\\R\\out.enc"), "rom");
    }
}

// ---- The summary's text

TEST(EncryptionSummary, CountsGoIntoTheTextsWithoutInterpretingAnythingElse) {
    struct Case {
        const wchar_t* format;
        uint32_t number;
        const wchar_t* expected;
    } const cases[] = {
        {L"%d 文件已经加密。", 3, L"3 文件已经加密。"},
        {L"%d%% of %d, %s", 4294967295u, L"4294967295% of %d, %s"},
        {L"no count", 1, L"no count"},
    };
    // The second case shows only the first %d taking the number (the largest uint32_t), %% turning
    // into %, and the rest left as text; the third drops the number.
    for (const auto& c : cases)
        EXPECT_EQ(FormatWithCount(c.format, c.number), c.expected);
    // The two lines are joined by a single "\n"; decryption uses its own pair of texts.
    EXPECT_EQ(CryptSummaryText(true, 3, 2), L"3 文件已经加密。\n2 文件之前已加密。");
    EXPECT_EQ(CryptSummaryText(false, 0, 5), L"0 文件已经解密。\n5 文件被跳过 (未加密)。");
}

} // namespace
