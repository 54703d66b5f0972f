// The password prompt of encrypted entries on the display, driven as a person would: type, tick
// "Remember password", tap OK or Cancel, read the refusal; and the owner window that answers
// before any dialog shows. VSHELL_TEST_LANGID (hexadecimal, e.g. 0804) picks the language module
// as the LangID setting does for the library; the gallery runs this program in each language.
#include "ArchiveFile.h"
#include "ArchiveRegistry.h"
#include "DialogDriver.h"
#include "Language.h"
#include "PasswordPrompt.h"
#include "Resources.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "ZipFolder.h"
#include "support/CipherEntries.h"
#include "vshell/Exports.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdlib.h>
#include <string>
#include <vector>

using namespace testing_support;
using namespace zipshell;

namespace {

// Loads the test program's language module once before all tests and unloads it after them, so
// Text() and the dialogs under test read the same texts.
class LanguageEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        wchar_t language[16] = L"";
        // A variable that is unset or empty leaves the built-in texts; both the returned length
        // and the first character are checked.
        if (GetEnvironmentVariableW(L"VSHELL_TEST_LANGID", language, 16) && language[0]) {
            // Read while the module loads its texts; a private registry keeps the setting from others.
            TestRegistry registry;
            // Read as hexadecimal, so "0804" becomes 0x0804; a value without hex digits becomes 0.
            registry.SetDword(L"Software\\Vendra\\Explorer", L"LangID", wcstoul(language, nullptr, 16));
            common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Explorer", L"Lang\\VZipShell", 0x0409);
            return;
        }
        // Without the variable, no language module is asked for and the built-in texts apply.
        common::LoadLanguageModule(GetModuleHandleW(nullptr), nullptr, common::kNoLanguageModule);
    }
    void TearDown() override { common::UnloadLanguageModule(); }
};

// The pointer is kept only so that registration runs during static initialisation, before the
// tests start; gtest owns the environment from here on.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new LanguageEnvironment);

constexpr char kPassword[] = "pw123";
constexpr char kContent[] = "the secret content";

// The text is copied into the returned string before the local buffer goes out of scope.
std::wstring Text(UINT id) {
    wchar_t text[256];
    return common::LoadStr(id, text, 256);
}

// An owner window that answers the password message from a list of answers, one per question.
class Owner {
  public:
    // `result` is what the window procedure returns to the asker; a null `password` leaves the
    // request's field as it was, and `remember` is copied as given.
    struct Answer {
        LRESULT result;
        const wchar_t* password;
        uint32_t remember = 0;
    };
    explicit Owner(std::vector<Answer> answers) : m_answers(std::move(answers)) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"PasswordOwner";
        // The second Owner's registration fails because the class already exists; the result is
        // ignored and CreateWindowW still finds the class.
        RegisterClassW(&cls);
        // HWND_MESSAGE makes a message-only window: it is never shown but still receives sent
        // messages, so it can stand as an owner without any dialog.
        m_window = CreateWindowW(cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                                 nullptr);
        // The procedure finds the Owner through GWLP_USERDATA; messages that arrive inside
        // CreateWindowW, before this line, see null and go to DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Owner() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }
    std::vector<WPARAM> asked; // 0 first, 1 after a wrong password
    // The entry name of each question, in order; a null entry is recorded as an empty string.
    std::vector<std::wstring> entries;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The same name always registers to the same id, so this matches the message the asker
        // sends.
        static const UINT passwordMessage = RegisterWindowMessageW(kPasswordMessageName);
        auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == passwordMessage) {
            auto* request = reinterpret_cast<PasswordRequest*>(lParam);
            EXPECT_EQ(request->size, sizeof(PasswordRequest));
            self->asked.push_back(wParam);
            self->entries.push_back(request->entry ? request->entry : L"");
            // Questions beyond the list are cancelled: with one answer, a second question gets
            // kPasswordCancelled, which also ends a loop of wrong passwords.
            if (self->asked.size() > self->m_answers.size()) return kPasswordCancelled;
            const Answer& answer = self->m_answers[self->asked.size() - 1];
            if (answer.password) wcscpy(request->password, answer.password);
            request->remember = answer.remember;
            return answer.result;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::vector<Answer> m_answers;
    HWND m_window;
};

class PasswordPrompt : public testing::Test {
  protected:
    // Builds an archive with one traditionally encrypted entry, enumerates its root to get that
    // entry into m_secret, then looks up the archive object whose password fields the tests
    // inspect.
    void SetUp() override {
        m_device.WriteFile(L"\\s.zip", ziptest::BuildZip({ziptest::TraditionalEntry("secret.txt", kContent,
                                                                                    kPassword, false)}));
        ASSERT_EQ(VShellCreateFilePidl(L"\\s.zip", &m_file), 0);
        m_array = VShellCreateDynPidlArray(0, nullptr);
        ASSERT_NE(m_array, nullptr);
        ZipFolder* root = new ZipFolder(nullptr);
        ASSERT_EQ(root->BeginEnum(kEnumFolders | kEnumFiles, 1, &m_file, m_array, nullptr, nullptr), 0);
        ASSERT_EQ(root->Next(&m_secret), 0);
        root->EndEnum();
        root->Release();
        // The archive must already be in the registry once the enumeration has run.
        m_archive = TheRegistry().Find(L"\\s.zip");
        ASSERT_NE(m_archive, nullptr);
    }
    void TearDown() override {
        if (m_array) m_array->Release();
        TheRegistry().DestroyAll();
        ShellAllocator* allocator = nullptr;
        ASSERT_TRUE(VShellGetMalloc(&allocator));
        if (m_file) {
            m_file->handler->Release();
            allocator->Free(m_file);
        }
    }

    // Opens the encrypted entry as the engine would, through a folder of `owner`; the dialog, when
    // one shows, is handed to `drive`. Returns OpenRead's result and the entry's bytes.
    uint32_t Read(HWND owner, const std::function<void(HWND)>& drive, std::string* content,
                  bool dialog = true) {
        // A fresh folder for each read: a password that is not remembered is forgotten once this
        // folder is released, as the wrong-password test checks.
        ZipFolder* folder = new ZipFolder(owner);
        ShellStream* stream = nullptr;
        CeFindData data{};
        // While OpenRead blocks, RunModal hands each dialog it finds to the callback, which counts
        // it in m_dialogs before driving it.
        const uint32_t result = static_cast<uint32_t>(
            RunModal([&] { return static_cast<INT_PTR>(folder->OpenRead(m_secret, &data, &stream)); },
                     [&](HWND window) {
                         m_dialogs++;
                         drive(window);
                     },
                     10000, dialog));
        content->clear();
        if (stream) {
            char buffer[256];
            uint32_t got = 0;
            // Read returns 0 at the end and 0xFFFFFFFF on failure; either stops the loop, so a
            // failed read leaves only the bytes read so far.
            while ((got = stream->Read(buffer, sizeof(buffer))) > 0 && got != 0xFFFFFFFF)
                content->append(buffer, got);
            folder->CloseStream(&stream, 0);
        }
        folder->Release();
        return result;
    }

    // What a person sees on the dialog: the prompt, the masked field, nothing cut off.
    static void ExpectReadable(HWND dialog, UINT prompt) {
        // The expected prompt comes from the same language module, so the check holds in every
        // language.
        EXPECT_EQ(ControlText(dialog, IDC_PASSWORD_PROMPT), Text(prompt));
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD);
        for (int control : {IDC_PASSWORD_PROMPT, IDC_PASSWORD, IDC_REMEMBER_PASSWORD}) {
            EXPECT_TRUE(IsControlShown(dialog, control)) << control;
            EXPECT_TRUE(ControlFitsDialog(dialog, control)) << control;
        }
        // Top to bottom, without overlap.
        EXPECT_LE(ControlRect(dialog, IDC_PASSWORD_PROMPT).bottom, ControlRect(dialog, IDC_PASSWORD).top);
        EXPECT_LE(ControlRect(dialog, IDC_PASSWORD).bottom, ControlRect(dialog, IDC_REMEMBER_PASSWORD).top);
        // The dialog fills the screen's width, as the suite's other dialogs do.
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    }

    static void Type(HWND dialog, const wchar_t* password) {
        SetDlgItemTextW(dialog, IDC_PASSWORD, password);
    }

    TempDevice m_device;
    TestRegistry m_registry;
    PIDL m_file = nullptr;
    PIDL m_secret = nullptr;
    DynPidlArray* m_array = nullptr;
    ArchiveFile* m_archive = nullptr;
    int m_dialogs = 0;
};

TEST_F(PasswordPrompt, TheTypedPasswordAndRememberGoToTheArchive) {
    std::string content;
    // Starts true, so the check at the end fails if the callback never ran.
    bool typedShown = true;
    const uint32_t result = Read(
        nullptr,
        [&](HWND dialog) {
            ExpectReadable(dialog, IDS_ENTER_PASSWORD);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_REMEMBER_PASSWORD), BST_UNCHECKED)
                << "preset from the archive";
            Type(dialog, L"pw123");
            // The box starts unchecked, so one press ticks it, and the archive's rememberPassword
            // must then be true.
            PressButton(dialog, IDC_REMEMBER_PASSWORD);
            EXPECT_TRUE(GalleryShot(L"password"));
            // The field shows its mask, never the characters.
            typedShown = SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_GETPASSWORDCHAR, 0, 0) == 0;
            SendCommand(dialog, IDOK);
        },
        &content);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(content, kContent);
    EXPECT_FALSE(typedShown);
    EXPECT_EQ(m_archive->password, L"pw123");
    EXPECT_TRUE(m_archive->rememberPassword);
}

TEST_F(PasswordPrompt, AnEmptyPasswordIsRefusedAndCancelGivesNone) {
    std::string content;
    std::wstring refusal, title;
    bool stayed = false;
    const uint32_t result = Read(
        nullptr,
        [&](HWND dialog) {
            ExpectReadable(dialog, IDS_ENTER_PASSWORD);
            Type(dialog, L"");
            // OK on an empty field opens a modal message box, so OK is sent inside a nested
            // RunModal whose callback receives that box.
            RunModal(
                [&] {
                    SendCommand(dialog, IDOK);
                    return static_cast<INT_PTR>(0);
                },
                [&](HWND box) {
                    wchar_t text[256] = L"";
                    // The refusal is the text of the box's first Static child that has any; a
                    // Static without text, such as one holding an icon, is skipped.
                    for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
                         label = FindWindowExW(box, label, L"Static", nullptr))
                        if (GetWindowTextW(label, text, 256)) break;
                    refusal = text;
                    GetWindowTextW(box, text, 256);
                    title = text;
                    EXPECT_TRUE(GalleryShot(L"password-required"));
                    PressButton(box, IDOK);
                });
            // Checked after the box has closed and before Cancel: the refusal must not end the
            // dialog.
            stayed = IsWindow(dialog) && IsWindowVisible(dialog);
            SendCommand(dialog, IDCANCEL);
        },
        &content);
    EXPECT_EQ(refusal, Text(IDS_PASSWORD_REQUIRED));
    EXPECT_EQ(title, Text(IDS_ERROR_TITLE));
    EXPECT_TRUE(stayed) << "the dialog stays open after the refusal";
    EXPECT_EQ(result, 12000u) << "cancel ends the read as cancelled";
    EXPECT_TRUE(content.empty());
    EXPECT_TRUE(m_archive->password.empty());
}

TEST_F(PasswordPrompt, AWrongPasswordIsAskedForAgain) {
    // The prompt after a wrong password, on the display.
    const INT_PTR given =
        RunModal([&] { return static_cast<INT_PTR>(AskPassword(nullptr, m_archive, L"secret.txt", true)); },
                 [&](HWND dialog) {
                     ExpectReadable(dialog, IDS_REENTER_PASSWORD);
                     Type(dialog, L"again");
                     EXPECT_TRUE(GalleryShot(L"password-again"));
                     SendCommand(dialog, IDOK);
                 });
    EXPECT_TRUE(given);
    EXPECT_EQ(m_archive->password, L"again");
    // Remember was not ticked here.
    EXPECT_FALSE(m_archive->rememberPassword);
    // And the loop around it: a wrong answer is asked for again, marked as such.
    m_archive->ForgetPassword();
    // Wrong first, right second: the read asks twice, with wParam 0 and then 1.
    Owner owner({{kPasswordEntered, L"wrong"}, {kPasswordEntered, L"pw123"}});
    std::string content;
    EXPECT_EQ(Read(
                  owner.Window(), [](HWND) {}, &content, false),
              0u);
    EXPECT_EQ(content, kContent);
    EXPECT_EQ(owner.asked, (std::vector<WPARAM>{0, 1}));
    EXPECT_EQ(owner.entries, (std::vector<std::wstring>{L"secret.txt", L"secret.txt"}));
    EXPECT_TRUE(m_archive->password.empty()) << "not remembered: forgotten when the read's folder let go";
}

TEST_F(PasswordPrompt, TheOwnersAnswerComesBeforeAnyDialog) {
    std::string content;
    {
        // A single cancelling answer: the read ends as cancelled, after one question, with no
        // password kept.
        Owner owner({{kPasswordCancelled, nullptr}});
        EXPECT_EQ(Read(
                      owner.Window(), [](HWND dialog) { SendCommand(dialog, IDCANCEL); }, &content, false),
                  12000u);
        EXPECT_EQ(owner.asked.size(), 1u);
        EXPECT_TRUE(m_archive->password.empty());
    }
    {
        // The third field is `remember`, so the password stays on the archive after the read.
        Owner owner({{kPasswordEntered, L"pw123", 1}});
        EXPECT_EQ(Read(
                      owner.Window(), [](HWND dialog) { SendCommand(dialog, IDCANCEL); }, &content, false),
                  0u);
        EXPECT_EQ(content, kContent);
        EXPECT_EQ(m_archive->password, L"pw123") << "kept: the owner ticked remember";
        EXPECT_TRUE(m_archive->rememberPassword);
    }
    // Counted across both reads above.
    EXPECT_EQ(m_dialogs, 0) << "no dialog when the owner answers";
}

} // namespace
