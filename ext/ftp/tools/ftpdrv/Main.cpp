// ftpdrv: a test-only command line over the FTP client, for the peer tests and the benchmarks.
//
//   ftpdrv [options] HOST PORT COMMAND ARGS... [+ COMMAND ARGS...]...
//
// Options: --user NAME, --password TEXT (or the environment variable FTPDRV_PASSWORD), --tls none|auto|
// required, --secure-data, --active, --codepage N, --trust SHA256HEX, --reply-timeout MS,
// --transfer-timeout MS, --log (the connection log on stderr at the end).
// Commands: ls DIR | get REMOTE LOCAL | head REMOTE COUNT | put LOCAL REMOTE | mkdir PARENT NAME | rm PATH |
//           mv DIR OLD NEW | size PATH | cd PATH | features
// ftpdrv trust-root CERT.der adds a certificate to the current user's trusted roots and exits;
// ftpdrv parse-listing FILE times the reading of a saved LIST reply.
// Exit code 0 on success, 1 on a failed command (a message on stderr), 2 on bad usage.
#include "client/FtpClient.h"
#include "listing/ListNames.h"

#include <windows.h>
#include <wincrypt.h>
#include <stdio.h>
#include <string>
#include <vector>

using namespace ftp;

namespace {

// The first call counts the UTF-8 bytes including the terminating NUL, because of the -1 length,
// so the string holds size - 1 bytes. An empty or failed conversion gives "".
std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Known client results get fixed texts. Any other value is treated as a Windows error code and
// looked up with FormatMessageW, with trailing CR, LF and blanks trimmed, or shown as "error" when
// the system has no text for it.
std::string StatusText(FtpResult status) {
    switch (status) {
    case kFtpConnectionClosed:
        return "the server closed the connection";
    case kFtpNotLoggedIn:
        return "login refused";
    case kFtpNoData:
        return "no data";
    case kFtpReadFault:
        return "the download ended before the size the server announced";
    case kFtpBusy:
        return "busy or not supported";
    case kFtpTlsRefused:
        return "the server refused TLS";
    case kFtpTlsFailed:
        return "TLS failed";
    case kFtpBadReply:
        return "unexpected reply";
    case kFtpNotConnected:
        return "not connected";
    default:
        break;
    }
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = text ? Narrow(text) : "error";
    if (text) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

// The last certificate or TLS line of the log, which says what was wrong with the server.
std::string TlsDetail(const std::string& log) {
    // Splits the log on '\n'. rfind(prefix, 0) == 0 is a starts-with test, and each matching line
    // replaces the last, so the final one wins. The result is "" when no line matches.
    std::string found;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.rfind("CertificateErr", 0) == 0 || line.rfind("TLS ", 0) == 0) found = line;
        start = end + 1;
    }
    return found;
}

// Only hex digits are kept, so separators such as ':' or blanks are allowed. Exactly 64 digits are
// required, for 32 bytes. On failure the fingerprint is left unchanged.
bool ParseFingerprint(const std::wstring& text, Fingerprint* fingerprint) {
    std::string hex;
    for (wchar_t c : text)
        if (iswxdigit(c)) hex += static_cast<char>(c);
    if (hex.size() != 64) return false;
    for (size_t i = 0; i < 32; ++i)
        (*fingerprint)[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    return true;
}

// Reads the whole file as DER and adds it to the current user's "Root" system store.
// CERT_STORE_ADD_USE_EXISTING counts a certificate that is already there as success. Only the
// bytes actually read are passed on. Returns 0, or 1 with a message.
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

// Runs one command's words against an already connected client and notes bad usage, so that wmain
// can exit with 2 rather than 1.
class Driver {
  public:
    explicit Driver(FtpClient& client) : m_client(client) {}

    FtpResult Run(const std::vector<std::wstring>& args) {
        const std::wstring& verb = args[0];
        // The verb must be followed by exactly n arguments; any other count falls through to the
        // bad-command path.
        auto need = [&](size_t n) { return args.size() == n + 1; };
        if (verb == L"ls" && need(1)) return List(args[1].c_str());
        if (verb == L"get" && need(2)) return Get(args[1].c_str(), args[2].c_str());
        // _wtoi gives 0 for text that is not a number, which Head turns into a 1-byte read.
        if (verb == L"head" && need(2)) return Head(args[1].c_str(), _wtoi(args[2].c_str()));
        if (verb == L"put" && need(2)) return Put(args[1].c_str(), args[2].c_str());
        if (verb == L"mkdir" && need(2)) return m_client.MakeDirectory(args[1].c_str(), args[2].c_str());
        if (verb == L"rm" && need(1)) return m_client.DeleteItem(args[1].c_str());
        if (verb == L"mv" && need(3))
            return m_client.RenameItem(args[1].c_str(), args[2].c_str(), args[3].c_str());
        if (verb == L"cd" && need(1)) return m_client.ChangeDirectory(args[1].c_str(), true);
        if (verb == L"size" && need(1)) {
            uint64_t size = 0;
            const FtpResult status = m_client.QuerySize(args[1].c_str(), &size);
            if (status == kFtpOk) printf("%llu\n", static_cast<unsigned long long>(size));
            return status;
        }
        if (verb == L"features" && need(0)) {
            printf("mlsd=%d epsv=%d codepage=%d secure=%d home=%s\n", m_client.UsesMlsd(),
                   m_client.UsesEpsv(), m_client.CodePage(), m_client.ControlSecure(),
                   m_client.HomeDirectory().c_str());
            return kFtpOk;
        }
        // An unknown verb or a wrong argument count sets m_usage and returns a failure, so wmain
        // stops the chain and, seeing UsageError, exits with 2.
        fwprintf(stderr, L"error: bad command %ls\n", verb.c_str());
        m_usage = true;
        return kFtpBadReply;
    }
    bool UsageError() const { return m_usage; }

  private:
    // Prints one tab-separated line per entry: d or f, size, time and the UTF-8 name. EndList is
    // always called. kFtpNoData marks a normal end, in which case EndList's result is returned;
    // any other stopping status wins.
    FtpResult List(const wchar_t* directory) {
        FtpResult status = m_client.BeginList(directory);
        if (status != kFtpOk) return status;
        FtpListEntry entry;
        while ((status = m_client.NextListEntry(&entry)) == kFtpOk)
            printf("%c\t%llu\t%u\t%s\n", entry.directory ? 'd' : 'f',
                   static_cast<unsigned long long>(entry.size), entry.time, Narrow(entry.name).c_str());
        const FtpResult ended = m_client.EndList();
        return status == kFtpNoData ? ended : status;
    }

    // The size from QuerySize (0 when unknown) goes to OpenTransfer as the expected length. The
    // first failure wins over the close status. Any failure, including one reported only by
    // CloseTransfer, deletes the local file so no partial copy is left behind.
    FtpResult Get(const wchar_t* remote, const wchar_t* local) {
        uint64_t size = 0;
        if (m_client.QuerySize(remote, &size) != kFtpOk) size = 0;
        std::unique_ptr<FtpTransferStream> stream;
        FtpResult status = m_client.OpenTransfer(remote, false, size, &stream);
        if (status != kFtpOk) return status;
        HANDLE file = CreateFileW(local, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // The Windows error code is passed on as the result, which StatusText later renders
            // through FormatMessageW.
            const FtpResult error = static_cast<FtpResult>(GetLastError());
            m_client.CloseTransfer(std::move(stream));
            return error;
        }
        std::vector<char> buffer(1 << 20);
        FtpResult failure = kFtpOk;
        while (!stream->Complete()) {
            const size_t got = stream->Read(buffer.data(), buffer.size());
            // A read of 0 bytes before Complete ends the loop, and the stream's Status says why.
            if (got == 0) {
                failure = stream->Status();
                break;
            }
            DWORD written = 0;
            if (!WriteFile(file, buffer.data(), static_cast<DWORD>(got), &written, nullptr) ||
                written != got) {
                failure = static_cast<FtpResult>(GetLastError());
                break;
            }
        }
        CloseHandle(file);
        status = m_client.CloseTransfer(std::move(stream));
        if (failure == kFtpOk) failure = status;
        if (failure != kFtpOk) DeleteFileW(local);
        return failure;
    }

    // Reads the first `count` bytes of a file, prints how many arrived and closes the transfer early.
    FtpResult Head(const wchar_t* remote, int count) {
        std::unique_ptr<FtpTransferStream> stream;
        const FtpResult status = m_client.OpenTransfer(remote, false, 0, &stream);
        if (status != kFtpOk) return status;
        std::vector<char> buffer(count > 0 ? static_cast<size_t>(count) : 1);
        const size_t got = stream->Read(buffer.data(), buffer.size());
        printf("%zu\n", got);
        const FtpResult failure = stream->Status();
        const FtpResult closed = m_client.CloseTransfer(std::move(stream));
        return failure != kFtpOk ? failure : closed;
    }

    // A ReadFile error is returned in preference to the close status. A short Write only ends the
    // loop and leaves its error for CloseTransfer to report. A read of 0 bytes means the end of
    // the file.
    FtpResult Put(const wchar_t* local, const wchar_t* remote) {
        HANDLE file = CreateFileW(local, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return static_cast<FtpResult>(GetLastError());
        std::unique_ptr<FtpTransferStream> stream;
        FtpResult status = m_client.OpenTransfer(remote, true, 0, &stream);
        if (status != kFtpOk) {
            CloseHandle(file);
            return status;
        }
        std::vector<char> buffer(1 << 20);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
                status = static_cast<FtpResult>(GetLastError());
                break;
            }
            if (read == 0) break;
            if (stream->Write(buffer.data(), read) != read) break;
        }
        CloseHandle(file);
        const FtpResult closed = m_client.CloseTransfer(std::move(stream));
        return status != kFtpOk ? status : closed;
    }

    FtpClient& m_client;
    bool m_usage = false;
};

// Times the reading of a saved LIST reply as the listing reader reads it: lines, the parser, the
// names' conversion from UTF-8 and their check. The file's reading is not timed.
int ParseListing(const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fwprintf(stderr, L"error: cannot open %ls\n", path), 1;
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    std::vector<char> text(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // One clock is taken inside the timed part and passed to every line.
    const ListClock clock = ListClock::Current();
    size_t lines = 0, accepted = 0;
    uint64_t bytes = 0;
    std::wstring name;
    // Splits on LF and drops a CR just before it; a last line without LF still counts. For
    // "a\r\nb" the first line has length 1 and the next starts at offset 3.
    for (size_t at = 0; at < read;) {
        const char* line = text.data() + at;
        const char* lf = static_cast<const char*>(memchr(line, '\n', read - at));
        size_t length = lf ? static_cast<size_t>(lf - line) : read - at;
        at += length + 1;
        if (length > 0 && line[length - 1] == '\r') --length;
        ++lines;
        ListEntry entry;
        if (!ParseListLine(&entry, line, length, clock)) continue;
        // The first call measures the UTF-16 length. A failed conversion leaves an empty name,
        // which IsUsableListName refuses.
        const int chars =
            MultiByteToWideChar(CP_UTF8, 0, entry.name, static_cast<int>(entry.nameLength), nullptr, 0);
        name.resize(static_cast<size_t>(chars > 0 ? chars : 0));
        if (chars > 0)
            MultiByteToWideChar(CP_UTF8, 0, entry.name, static_cast<int>(entry.nameLength), name.data(),
                                chars);
        if (!IsUsableListName(name.data(), name.size())) continue;
        ++accepted;
        // Only the sizes of accepted entries are added up.
        bytes += entry.size;
    }
    QueryPerformanceCounter(&end);
    // Elapsed seconds are the counter ticks divided by the counter frequency.
    printf("lines %zu accepted %zu bytes %llu seconds %.4f\n", lines, accepted,
           static_cast<unsigned long long>(bytes),
           static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    return 0;
}

int Usage() {
    fwprintf(stderr, L"usage: ftpdrv [options] HOST PORT COMMAND ARGS... [+ COMMAND ARGS...]...\n"
                     L"       ftpdrv trust-root CERT.der\n");
    return 2;
}

} // namespace

// trust-root and parse-listing are recognised only as the sole two arguments; anything else is
// parsed as options, HOST, PORT and commands.
int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && wcscmp(argv[1], L"trust-root") == 0) return TrustRoot(argv[2]);
    if (argc == 3 && wcscmp(argv[1], L"parse-listing") == 0) return ParseListing(argv[2]);
    std::wstring user, password, tls = L"none";
    uint32_t secureData = 0;
    bool passive = true, showLog = false;
    int codePage = kCodePageAuto;
    DWORD replyTimeout = 60000, transferTimeout = 60000;
    Fingerprint trusted;
    bool hasTrusted = false;
    // The environment is read before the options, so --password overrides FTPDRV_PASSWORD.
    if (const wchar_t* fromEnvironment = _wgetenv(L"FTPDRV_PASSWORD")) password = fromEnvironment;
    int i = 1;
    // Options are read only before HOST. An option that needs a value but comes last, or an
    // unknown option, ends in Usage.
    for (; i < argc && wcsncmp(argv[i], L"--", 2) == 0; ++i) {
        const std::wstring option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == L"--user" && hasValue)
            user = argv[++i];
        else if (option == L"--password" && hasValue)
            password = argv[++i];
        else if (option == L"--tls" && hasValue)
            tls = argv[++i];
        else if (option == L"--secure-data")
            secureData = kSecureData;
        else if (option == L"--active")
            passive = false;
        else if (option == L"--log")
            showLog = true;
        else if (option == L"--codepage" && hasValue)
            codePage = _wtoi(argv[++i]);
        else if (option == L"--reply-timeout" && hasValue)
            replyTimeout = static_cast<DWORD>(_wtoi(argv[++i]));
        else if (option == L"--transfer-timeout" && hasValue)
            transferTimeout = static_cast<DWORD>(_wtoi(argv[++i]));
        else if (option == L"--trust" && hasValue) {
            if (!ParseFingerprint(argv[++i], &trusted)) return Usage();
            hasTrusted = true;
        } else
            return Usage();
    }
    // HOST, PORT and at least one verb are required.
    if (argc - i < 3) return Usage();
    const wchar_t* host = argv[i];
    const int port = _wtoi(argv[i + 1]);
    // A port that is not a number becomes 0 through _wtoi and fails the range check.
    if (port <= 0 || port > 65535) return Usage();
    uint32_t mode = kSecurityNone;
    if (tls == L"auto")
        mode = kSecurityIfOffered;
    else if (tls == L"required")
        mode = kSecurityRequired;
    else if (tls != L"none")
        return Usage();

    // "+" separates commands: "ls / + size a.txt" gives {ls, /} and {size, a.txt}. A leading,
    // trailing or doubled "+" leaves an empty command, which is a usage error.
    std::vector<std::vector<std::wstring>> commands(1);
    for (int a = i + 2; a < argc; ++a) {
        if (wcscmp(argv[a], L"+") == 0)
            commands.emplace_back();
        else
            commands.back().push_back(argv[a]);
    }
    for (const auto& command : commands)
        if (command.empty()) return Usage();

    FtpClient client;
    client.SetTimeouts(replyTimeout, transferTimeout);
    client.SetTrustedFingerprint(hasTrusted ? &trusted : nullptr);
    FtpResult status = client.Connect(host, static_cast<uint16_t>(port), user.c_str(), password.c_str(),
                                      nullptr, mode | secureData, passive, codePage);
    Driver driver(client);
    if (status == kFtpOk) {
        // The chain stops at the first command that fails.
        for (const auto& command : commands) {
            status = driver.Run(command);
            if (status != kFtpOk) break;
        }
    }
    // The log is printed before the exit code is decided, on success and on failure alike.
    if (showLog) fprintf(stderr, "%s", client.Log().c_str());
    // Checked before the status, so a bad command exits with 2 even though its status is also a
    // failure.
    if (driver.UsageError()) return 2;
    if (status != kFtpOk) {
        // A TLS or certificate line from the log is preferred. For statuses that come from a
        // reply, the server's last code and text are used instead.
        std::string detail = TlsDetail(client.Log());
        const bool fromReply = status == kFtpFileNotFound || status == kFtpAccessDenied ||
                               status == kFtpDiskFull || status == kFtpNotLoggedIn || status == kFtpBadReply;
        if (detail.empty() && fromReply && client.LastReplyCode() != 0) {
            detail =
                "the server said " + std::to_string(client.LastReplyCode()) + " " + client.LastReplyText();
        }
        // The status is shown in decimal and as 8-digit hex, which also makes Windows error values
        // readable.
        fprintf(stderr, "error: %s (%d / 0x%08x)%s%s\n", StatusText(status).c_str(), status,
                static_cast<unsigned>(status), detail.empty() ? "" : ": ", detail.c_str());
        return 1;
    }
    return 0;
}
