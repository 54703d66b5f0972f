// davdrv: a test-only command line over the WebDAV client, for the peer tests and the benchmarks.
//
//   davdrv [options] URL COMMAND ARGS... [+ COMMAND ARGS...]...
//
// Options: --user NAME, --password TEXT (or the environment variable DAVDRV_PASSWORD), --timeout MS,
// --accept-untrusted (trust a server whose certificate authority is unknown), --allow-clear-password
// (answer yes when a server asks for Basic authentication over http, where the password travels in
// clear text; without it davdrv asks on a terminal and otherwise refuses), --codepage N,
// --lock-minutes 3|10|30, --overwrite-older, --replace (put over an existing file), --verify (print the
// running CRC-32 of each transfer), --time (print the seconds of each transfer, from opening the
// stream to closing it).
// Commands: ls PATH | stat PATH | get REMOTE LOCAL | put LOCAL REMOTE | mkdir PATH | rm PATH | rmdir PATH |
//           mv PATH NEWNAME | mvdir PATH NEWNAME | lock PATH | unlock | url PATH
// davdrv trust-root CERT.der adds a certificate to the current user's trusted roots and exits;
// davdrv parse FILE times three parses of a saved multistatus answer in one process.
// Exit code 0 on success, 1 on a failed command ("error N: text" on stderr), 2 on bad usage.
#include "client/DavClient.h"
#include "client/DavPaths.h"

#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>

#include <string>
#include <vector>

using namespace webdav;

namespace {

// Converts UTF-16 to UTF-8 in two passes. The first pass returns a size that counts the
// terminating NUL, so the string is one shorter. An empty input or a failed conversion returns an
// empty string.
std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Known client and WinINet codes get fixed texts, and a code from 300 to 599 is taken as an HTTP
// status. Anything else is looked up with FormatMessageW: in wininet.dll's message table when that
// module is loaded, and in the system table as well. Trailing line breaks and spaces are trimmed,
// and with no message the text is "error".
std::string ErrorText(uint32_t code) {
    switch (code) {
    case kDavExists: return "the target exists";
    case kDavLocked: return "the target is locked";
    case kDavMalformed: return "the answer is not well-formed XML";
    case kDavNoConnection: return "no connection";
    case kHttpTimedOut: return "timed out";
    case kHttpCleartextRefused:
        return "the password was not sent: the server asks for it over http, where it travels in clear text "
               "(use https, or --allow-clear-password)";
    case kDavInvalidName: return "invalid name";
    case ERROR_INTERNET_INVALID_CA: return "the certificate's authority is not trusted";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return "the certificate names another host";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID: return "the certificate has expired or is not yet valid";
    default: break;
    }
    if (code >= 300 && code < 600) return "HTTP status " + std::to_string(code);
    wchar_t* text = nullptr;
    HMODULE wininet = GetModuleHandleW(L"wininet.dll");
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                       (wininet ? FORMAT_MESSAGE_FROM_HMODULE : 0),
                   wininet, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = text ? Narrow(text) : "error";
    if (text) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
    return result;
}

// Reads the DER file whole and adds it to the current user's Root store;
// CERT_STORE_ADD_USE_EXISTING lets a certificate already present count as added. Returns 1 with a
// message on stderr if the file cannot be opened or the add fails, else 0.
int TrustRoot(const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fwprintf(stderr, L"error: cannot open %ls\n", path), 1;
    std::vector<BYTE> der(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, der.data(), static_cast<DWORD>(der.size()), &read, nullptr);
    CloseHandle(file);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    const BOOL added = store && CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), read,
                                                                 CERT_STORE_ADD_USE_EXISTING, nullptr);
    if (store) CertCloseStore(store, 0);
    if (!added) return fwprintf(stderr, L"error: cannot add the certificate (%lu)\n", GetLastError()), 1;
    return 0;
}

// Reads the file in a single ReadFile call and succeeds only if the call succeeds and the byte
// count read equals the file size.
bool ReadWholeFile(const wchar_t* path, std::string* bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr);
    CloseHandle(file);
    return ok && read == bytes->size();
}

// Parses the file three times in this process and prints each time: the first parse pays for fresh
// memory (page faults), the later ones run on a warm heap, as in a long-lived host.
int ParseFile(const wchar_t* path) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return fwprintf(stderr, L"error: cannot read %ls\n", path), 1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The output line is "responses", then after the first run the response count and the word
    // "seconds", then each run's time, e.g. "responses 4 seconds 0.0021 0.0012 0.0011".
    printf("responses");
    for (int run = 0; run < 3; ++run) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        // The list is created inside the loop, and its destruction comes after the second
        // timestamp, so freeing is not timed.
        DavResponseList list;
        const XmlResult result = ParseMultistatus(bytes.data(), bytes.size(), &list);
        QueryPerformanceCounter(&end);
        if (result != kXmlOk) return fwprintf(stderr, L"error: parse failed (%d)\n", result), 1;
        if (run == 0) printf(" %zu seconds", list.size());
        printf(" %.4f", static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    }
    printf("\n");
    return 0;
}

// FILETIME counts 100-ns ticks since 1601, and 116444736000000000 is the tick count at 1970-01-01.
// Dividing by 10,000,000 gives whole seconds. 0xFFFFFFFFFFFFFFFE and any time before 1970 print as
// 0.
uint64_t UnixSeconds(const FILETIME& time) {
    const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks == 0xFFFFFFFFFFFFFFFEull || ticks < 116444736000000000ull) return 0;
    return (ticks - 116444736000000000ull) / 10000000ull;
}

// Runs one command's words against a connected DavClient, printing results on stdout and returning
// 0 or an error code. The constructor flags fix the behaviour of mv, mvdir, get and put for the
// session.
class Driver {
  public:
    Driver(DavClient& client, bool replace, bool verify, bool time)
        : m_client(client), m_replace(replace), m_verify(verify), m_time(time) {}

    // args[0] is the verb, and need(n) holds when exactly n arguments follow it. A verb that is
    // unknown or has the wrong count returns 0 but sets m_usage, which the caller checks before
    // the code; once set it stays set.
    uint32_t Run(const std::vector<std::wstring>& args) {
        const std::wstring& verb = args[0];
        auto need = [&](size_t n) { return args.size() == n + 1; };
        if (verb == L"ls" && need(1)) return List(args[1]);
        if (verb == L"stat" && need(1)) return Stat(args[1]);
        if (verb == L"get" && need(2)) return Get(args[1], args[2].c_str());
        if (verb == L"put" && need(2)) return Put(args[1].c_str(), args[2]);
        if (verb == L"mkdir" && need(1)) return m_client.MakeCollection(args[1]);
        if (verb == L"rm" && need(1)) return m_client.DeleteItem(args[1], false);
        if (verb == L"rmdir" && need(1)) return m_client.DeleteItem(args[1], true);
        if (verb == L"mv" && need(2)) return m_client.MoveItem(args[1], args[2], false, m_replace);
        if (verb == L"mvdir" && need(2)) return m_client.MoveItem(args[1], args[2], true, m_replace);
        if (verb == L"lock" && need(1)) {
            const uint32_t result = m_client.LockItem(args[1]);
            // The token is printed only after a successful lock, as a tab-separated line.
            if (result == 0) printf("token\t%s\n", m_client.LockToken().c_str());
            return result;
        }
        if (verb == L"unlock" && need(0)) return m_client.UnlockItem();
        if (verb == L"url" && need(1)) {
            printf("%s\n", Narrow(m_client.ItemUrl(args[1], false)).c_str());
            return 0;
        }
        m_usage = true;
        return 0;
    }
    bool BadUsage() const { return m_usage; }

  private:
    // Each line holds the kind, 64-bit size, Unix seconds, oid and UTF-8 name, separated by tabs.
    // Entries are read until NextEntry returns nonzero, and FreeListing then drops the listing. An
    // error from ListFolder returns before any output.
    uint32_t List(const std::wstring& path) {
        if (const uint32_t error = m_client.ListFolder(path)) return error;
        CeFindData entry;
        while (m_client.NextEntry(&entry, false) == 0) {
            const uint64_t size = (uint64_t(entry.sizeHigh) << 32) | entry.sizeLow;
            printf("%c\t%llu\t%llu\t%d\t%s\n", (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) ? 'd' : 'f',
                   static_cast<unsigned long long>(size),
                   static_cast<unsigned long long>(UnixSeconds(entry.lastWriteTime)), static_cast<int>(entry.oid),
                   Narrow(entry.name).c_str());
        }
        m_client.FreeListing();
        return 0;
    }

    // QueryItem reports 0 for an absent item and kDavExists when it filled data, so kDavExists is
    // the found case here and prints a line. Any other code is returned as an error.
    uint32_t Stat(const std::wstring& path) {
        CeFindData data{};
        const uint32_t result = m_client.QueryItem(path, &data);
        if (result == 0) return printf("absent\n"), 0;
        if (result != kDavExists) return result;
        const uint64_t size = (uint64_t(data.sizeHigh) << 32) | data.sizeLow;
        printf("exists\t%c\t%llu\t%llu\n", (data.attributes & FILE_ATTRIBUTE_DIRECTORY) ? 'd' : 'f',
               static_cast<unsigned long long>(size), static_cast<unsigned long long>(UnixSeconds(data.lastWriteTime)));
        return 0;
    }

    // The timer starts before the stream opens, so the printed seconds include the request. The
    // stream is opened before the local file is created, so a failed remote open leaves no file,
    // and a failed create closes the stream before returning.
    uint32_t Get(const std::wstring& remote, const wchar_t* local) {
        const double start = Now();
        DavStream* stream = nullptr;
        if (const uint32_t error = m_client.OpenReadStream(remote, &stream)) return error;
        // ContentLength is read right after opening; a negative value skips the length check
        // below.
        const int64_t expected = m_client.ContentLength();
        HANDLE file = CreateFileW(local, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            m_client.CloseDavStream(stream);
            return GetLastError();
        }
        std::vector<char> buffer(4 << 20);
        uint64_t total = 0;
        uint32_t result = 0;
        for (;;) {
            // Read returns 0 both at the end and on failure; the stream's GetLastError tells them
            // apart, with 0 meaning a clean end.
            const uint32_t read = stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
            if (read == 0) {
                result = stream->GetLastError();
                break;
            }
            DWORD written = 0;
            if (!WriteFile(file, buffer.data(), read, &written, nullptr) || written != read) {
                result = GetLastError();
                break;
            }
            total += read;
        }
        CloseHandle(file);
        // A connection that ends early is a failed download, not a short file.
        if (result == 0 && expected >= 0 && total != static_cast<uint64_t>(expected)) result = kDavReadFault;
        // The CRC is read before CloseDavStream, which is the last use of stream.
        if (result == 0 && m_verify) printf("crc\t%08x\n", stream->Crc());
        m_client.CloseDavStream(stream);
        if (result == 0 && m_time) printf("seconds\t%.4f\n", Now() - start);
        return result;
    }

    // An absent item (0) proceeds, and an existing one (kDavExists) proceeds only with --replace.
    // Otherwise kDavExists or the query's error is returned. The timer starts after this check, at
    // opening the write stream.
    uint32_t Put(const wchar_t* local, const std::wstring& remote) {
        HANDLE file = CreateFileW(local, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return GetLastError();
        LARGE_INTEGER size;
        GetFileSizeEx(file, &size);
        CeFindData data{};
        GetFileTime(file, &data.creationTime, nullptr, &data.lastWriteTime);
        // As the namespace does: look first, and replace an existing file only when asked to.
        uint32_t result = m_client.QueryItem(remote, &data);
        if (result == kDavExists && m_replace) result = 0;
        DavStream* stream = nullptr;
        const double start = Now();
        // The whole local size is given to OpenWriteStream before any byte is written.
        if (result == 0) result = m_client.OpenWriteStream(remote, static_cast<uint64_t>(size.QuadPart), &stream);
        if (result) {
            CloseHandle(file);
            return result;
        }
        std::vector<char> buffer(4 << 20);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
                result = GetLastError();
                break;
            }
            if (read == 0) break;
            DWORD at = 0;
            // Write may take fewer bytes than offered, so the rest is offered again until all of
            // it is taken or Write returns 0.
            while (at < read) {
                const uint32_t written = stream->Write(buffer.data() + at, read - at);
                if (written == 0) break;
                at += written;
            }
            if (at < read) {
                // kDavWriteFault is used when the stream reports no code, so a stalled write still
                // fails.
                result = stream->GetLastError() ? stream->GetLastError() : kDavWriteFault;
                break;
            }
        }
        CloseHandle(file);
        // The CRC is read before CloseDavStream, and the stream is closed even after a failed
        // write. A transfer error takes precedence over the close's result, and the CRC and time
        // are printed only when both are 0.
        const uint32_t crc = stream->Crc();
        const uint32_t closed = m_client.CloseDavStream(stream);
        if (!result && !closed && m_verify) printf("crc\t%08x\n", crc);
        if (!result && !closed && m_time) printf("seconds\t%.4f\n", Now() - start);
        return result ? result : closed;
    }

    DavClient& m_client;
    bool m_replace;
    bool m_verify;
    bool m_time;
    bool m_usage = false;

    // Seconds from the performance counter; only the difference between two calls means anything.
    static double Now() {
        LARGE_INTEGER frequency, counter;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&counter);
        return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
    }
};

// Prints the usage text and returns 2, the bad-usage exit code, so callers can return it directly.
int Usage() {
    fwprintf(stderr,
             L"usage: davdrv [options] URL COMMAND ARGS... [+ COMMAND ARGS...]...\n"
             L"       davdrv trust-root CERT.der | davdrv parse FILE\n"
             L"options: --user NAME --password TEXT --timeout MS --accept-untrusted\n"
             L"         --allow-clear-password (send a password over http, in clear text; else asked\n"
             L"         on a terminal, refused without one) --codepage N --lock-minutes 3|10|30\n"
             L"         --overwrite-older --replace --verify --time\n"
             L"commands: ls PATH | stat PATH | get REMOTE LOCAL | put LOCAL REMOTE | mkdir PATH |\n"
             L"          rm PATH | rmdir PATH | mv PATH NEWNAME | mvdir PATH NEWNAME | lock PATH |\n"
             L"          unlock | url PATH\n");
    return 2;
}

// The question before a password goes over http in clear text: once per session, on standard error.
bool AllowClearPassword(bool allowedByOption, const std::wstring& host, const std::wstring& realm) {
    fprintf(stderr,
            "davdrv: %s (realm \"%s\") asks for the password over http, where it travels in clear text\n",
            Narrow(host).c_str(), Narrow(realm).c_str());
    if (allowedByOption) {
        fprintf(stderr, "davdrv: sending it, as --allow-clear-password says\n");
        return true;
    }
    // A console, not any character device: NUL is one too, and nobody answers there.
    DWORD mode = 0;
    // GetConsoleMode fails for a redirected or NUL standard input, so the question is asked only
    // where a person can answer.
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        fprintf(stderr, "davdrv: not sending it: no terminal to ask (--allow-clear-password sends it)\n");
        return false;
    }
    fprintf(stderr, "Send it for the rest of this session? [y/N] ");
    fflush(stderr);
    char answer[16] = {};
    // End of input counts as no; only a line starting with y or Y counts as yes.
    if (!fgets(answer, sizeof(answer), stdin)) return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // trust-root and parse are recognised only with exactly one argument after them, and before
    // any option parsing.
    if (argc == 3 && wcscmp(argv[1], L"trust-root") == 0) return TrustRoot(argv[2]);
    if (argc == 3 && wcscmp(argv[1], L"parse") == 0) return ParseFile(argv[2]);
    std::wstring user, password;
    // The environment password is read first, so a --password option replaces it.
    if (const wchar_t* fromEnvironment = _wgetenv(L"DAVDRV_PASSWORD")) password = fromEnvironment;
    DWORD timeout = 30000;
    bool acceptUntrusted = false, allowClearPassword = false, replace = false, timeTransfers = false;
    uint32_t codePage = kCodePageUtf8;
    DavClientOptions options;
    int at = 1;
    // Options end at the first argument not starting with "--", which is the URL. An option that
    // needs a value but has none after it, or an unknown option, falls through to Usage.
    for (; at < argc && wcsncmp(argv[at], L"--", 2) == 0; ++at) {
        const std::wstring option = argv[at];
        const bool hasValue = at + 1 < argc;
        if (option == L"--user" && hasValue) user = argv[++at];
        else if (option == L"--password" && hasValue) password = argv[++at];
        else if (option == L"--timeout" && hasValue) timeout = static_cast<DWORD>(_wtoi(argv[++at]));
        else if (option == L"--codepage" && hasValue) codePage = static_cast<uint32_t>(_wtoi(argv[++at]));
        else if (option == L"--lock-minutes" && hasValue) {
            const int minutes = _wtoi(argv[++at]);
            // 3, 10 and 30 map to lock modes 1, 2 and 3; any other value leaves mode 0.
            options.lockMode = minutes == 3 ? 1 : minutes == 10 ? 2 : minutes == 30 ? 3 : 0;
        } else if (option == L"--accept-untrusted") acceptUntrusted = true;
        else if (option == L"--allow-clear-password") allowClearPassword = true;
        else if (option == L"--overwrite-older") options.overwriteOlder = true;
        else if (option == L"--replace") replace = true;
        else if (option == L"--verify") options.verify = true;
        else if (option == L"--time") timeTransfers = true;
        else return Usage();
    }
    // The URL and at least one command word must follow the options.
    if (at + 1 >= argc) return Usage();
    DavClient client;
    client.SetTimeout(timeout);
    client.SetUrl(argv[at++]);
    client.SetUser(user, password);
    client.SetCodePage(codePage);
    client.SetOptions(options);
    client.SetAcceptUntrusted(acceptUntrusted);
    // Every setting is applied before DavConnect, and the lambda captures the option by value for
    // later questions.
    client.SetCleartextConsent([allowClearPassword](const std::wstring& host, const std::wstring& realm) {
        return AllowClearPassword(allowClearPassword, host, realm);
    });
    // A failed connect exits 1 before any command runs.
    if (const uint32_t error = client.DavConnect()) {
        fprintf(stderr, "error %u: %s\n", error, ErrorText(error).c_str());
        return 1;
    }
    // options.verify goes to the client and also tells the driver to print CRCs.
    Driver driver(client, replace, options.verify, timeTransfers);
    // Commands are split at each "+", and the ++at below steps over the "+" or past the end. An
    // empty command, from a leading or doubled "+", is bad usage. Commands run in order in one
    // session; the first failure ends the run with exit 1, and what earlier commands did stays
    // done.
    while (at < argc) {
        std::vector<std::wstring> command;
        for (; at < argc && wcscmp(argv[at], L"+") != 0; ++at) command.push_back(argv[at]);
        ++at;
        if (command.empty()) return Usage();
        const uint32_t error = driver.Run(command);
        // BadUsage is checked before the error code because a bad command returns 0.
        if (driver.BadUsage()) return Usage();
        if (error) {
            fprintf(stderr, "error %u: %s\n", error, ErrorText(error).c_str());
            return 1;
        }
        // stdout is flushed after each command, so its output comes before anything the next
        // command writes to stderr.
        fflush(stdout);
    }
    return 0;
}
