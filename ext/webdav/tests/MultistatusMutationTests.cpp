// A mutation run over the multistatus parser: answers captured from the three servers and the RFC
// example, changed at random (bytes flipped, spans cut, copied or repeated), must parse or fail
// cleanly, and nothing may keep growing. Bounded in time; the seed is fixed so a failure repeats.
#include "multistatus/Multistatus.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace webdav;

namespace {

std::string ReadData(const char* name) {
    std::ifstream file(std::string(WEBDAV_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters.PrivateUsage;
}

std::string Mutate(const std::string& seed, std::mt19937& random) {
    std::string text = seed;
    const int steps = 1 + static_cast<int>(random() % 6);
    static const char kInteresting[] = "<>/&;:%\"'= \r\n\0x\xC3\xFF";
    for (int i = 0; i < steps && !text.empty(); ++i) {
        const size_t at = random() % text.size();
        const size_t span = 1 + random() % std::min<size_t>(64, text.size() - at);
        switch (random() % 6) {
        case 0: text[at] = static_cast<char>(random()); break;
        case 1: text[at] = kInteresting[random() % (sizeof(kInteresting) - 1)]; break;
        case 2: text.erase(at, span); break;
        case 3: text.insert(random() % text.size(), text.substr(at, span)); break;
        case 4: {
            const std::string piece = text.substr(at, span);
            for (int k = 0; k < 8; ++k) text.insert(at, piece);
            break;
        }
        default: text.insert(at, "%0"); break;
        }
    }
    return text;
}

TEST(MultistatusMutation, TwelveThousandChangedAnswersParseOrFailCleanly) {
    const std::string seeds[] = {ReadData("apache.xml"), ReadData("nginx.xml"), ReadData("lighttpd.xml")};
    for (const std::string& seed : seeds) ASSERT_FALSE(seed.empty());
    std::mt19937 random(20261214);
    const DWORD start = GetTickCount();
    size_t baseline = 0;
    int parsed = 0, failed = 0;
    const int kRuns = 12000;
    for (int run = 0; run < kRuns; ++run) {
        const std::string text = Mutate(seeds[run % 3], random);
        DavResponseList list;
        const XmlResult result = ParseMultistatus(text.data(), text.size(), &list);
        ASSERT_NE(result, kXmlOutOfMemory);
        if (result == kXmlOk) {
            ++parsed;
            for (const DavResponse& response : list) {
                if (response.hrefValid) {
                    ASSERT_EQ(response.href.find('\0'), std::string::npos);
                }
                if (const DavProps* props = FindOkProps(response)) {
                    ASSERT_GE(props->contentLength, 0);
                }
            }
        } else {
            ++failed;
            ASSERT_TRUE(list.empty());
        }
        if (run == 1000) baseline = PrivateBytes();
        ASSERT_LT(GetTickCount() - start, 60000u) << "the run took too long at document " << run;
    }
    // Memory after the run is within a few MiB of what it was after the first thousand documents.
    EXPECT_LT(PrivateBytes(), baseline + (8u << 20));
    EXPECT_GT(parsed, 100);
    EXPECT_GT(failed, 100);
}

} // namespace
