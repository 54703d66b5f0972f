// The mutation run over both listing parsers: lines of every layout, damaged by replacing, inserting,
// deleting and repeating bytes (favouring the bytes the layouts split on) and by cutting them short.
// Each damaged line sits at the very end of a readable page with an inaccessible page after it, so a
// read one byte past the line ends the test with an access violation instead of going unnoticed.
#include "listing/ListParser.h"
#include "listing/MlsdParser.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <random>
#include <string>
#include <vector>

using namespace ftp;

namespace {

constexpr int kLines = 200000;

const char* const kSeeds[] = {
    "-rw-r--r--   1 owner    group        2048 Mar  5 14:07 notes.txt",
    "drwxr-xr-x    2 ftp      ftp          4096 Jul 10  9:30 pub",
    "lrwxrwxrwx   1 root root 9 Jan  1  2020 docs -> /srv/docs",
    "d [R----F--] supervisor            512       Jan 16 18:53    login",
    "drwxrwxr-x               folder        2 May 10  1996 network",
    "crw-rw-rw- 1 root root 1, 3 Jan  1  2020 null",
    "+i8388621.44468,m839956783,r,s10376,up644,\tRFCEPLF",
    "+m900000000,/,\tpub",
    "ARCHIVE.DIR;1  1  12-MAR-2001 08:30 [SYSTEM] (RWE,RWE,RE,RE)",
    "00README.TXT;1      2 30-DEC-1996 17:44 [SYSTEM] (RWED,RWED,RE,RE)",
    "11-30-09  07:15PM       <DIR>          backup",
    "04-27-98  09:09AM           5000000000 old image.iso",
    "type=file;size=1024;modify=20230102030405;perm=r; a b;c.txt",
    "type=dir;sizd=4096;modify=19990101000000.123; pub",
};

const char kSplitters[] = " :-;,<>=\t./+0123456789APMdlr";

// A page that can be read followed by one that cannot; lines are copied so that they end at the
// boundary.
class GuardedLine {
  public:
    GuardedLine() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        m_page = info.dwPageSize;
        m_base =
            static_cast<char*>(VirtualAlloc(nullptr, m_page * 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        if (m_base) VirtualProtect(m_base + m_page, m_page, PAGE_NOACCESS, &old);
    }
    ~GuardedLine() {
        if (m_base) VirtualFree(m_base, 0, MEM_RELEASE);
    }
    bool Valid() const { return m_base != nullptr; }
    const char* Place(const std::string& line) {
        char* start = m_base + m_page - line.size();
        memcpy(start, line.data(), line.size());
        return start;
    }

  private:
    size_t m_page = 0;
    char* m_base = nullptr;
};

std::string Mutate(std::string line, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
        const size_t at = line.empty() ? 0 : random() % line.size();
        const char byte = random() % 3 == 0 ? static_cast<char>(random() & 0xFF)
                                            : kSplitters[random() % (sizeof(kSplitters) - 1)];
        switch (random() % 6) {
        case 0:
            if (!line.empty()) line[at] = byte;
            break;
        case 1:
            line.insert(line.begin() + static_cast<ptrdiff_t>(at), byte);
            break;
        case 2:
            if (!line.empty()) line.erase(at, 1 + random() % 4);
            break;
        case 3:
            line.resize(at);
            break;
        case 4:
            line.insert(at, std::string(1 + random() % 40, byte));
            break;
        case 5:
            if (!line.empty()) line.insert(at, line.substr(random() % line.size(), 1 + random() % 12));
            break;
        }
    }
    return line.size() > 3000 ? line.substr(0, 3000) : line;
}

TEST(ListMutation, DamagedLinesNeverReadOutsideTheLine) {
    GuardedLine guard;
    ASSERT_TRUE(guard.Valid());
    std::mt19937 random(20261213);
    const ListClock clock = ListClock::At(1781524800);
    int accepted = 0;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = Mutate(kSeeds[i % (sizeof(kSeeds) / sizeof(kSeeds[0]))], random);
        const char* placed = guard.Place(line);
        ListEntry entry;
        for (int parser = 0; parser < 2; ++parser) {
            const int read = parser == 0 ? ParseListLine(&entry, placed, line.size(), clock)
                                         : ParseMlsdLine(&entry, placed, line.size());
            if (!read) continue;
            ++accepted;
            ASSERT_GE(entry.name, placed) << line;
            ASSERT_LE(entry.name + entry.nameLength, placed + line.size()) << line;
        }
    }
    // The damage must leave enough lines readable to reach the code after the layouts' checks.
    EXPECT_GT(accepted, kLines / 10);
}

} // namespace
