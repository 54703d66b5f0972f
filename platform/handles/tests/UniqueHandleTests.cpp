// The handle owner: every handle it owns closed exactly once, nothing closed that it does not own.
#include "handles/UniqueHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Handles are small numbers; closing one records it, and fails as a close of a bad handle would.
std::vector<int> g_closed;

// Handles are ints, and -1 is the value that owns nothing. Close records the handle and then
// overwrites the last error, so the tests can see whether Reset restores the caller's error.
struct RecordingTraits {
    using Handle = int;
    static Handle Invalid() noexcept { return -1; }
    static void Close(Handle handle) noexcept {
        g_closed.push_back(handle);
        SetLastError(ERROR_INVALID_HANDLE);
    }
};
using Recorded = platform::UniqueHandle<RecordingTraits>;

class UniqueHandle : public testing::Test {
  protected:
    // `g_closed` is shared by every test in this file, so it is cleared before each one and each
    // test sees only its own closes.
    void SetUp() override { g_closed.clear(); }
};

TEST_F(UniqueHandle, ClosesWhatItOwnsOnceAndNeverTheValueThatOwnsNothing) {
    {
        Recorded owner(7);
        Recorded empty;
        // An owner given the invalid value behaves like a default-constructed one: its destructor
        // skips Close.
        Recorded failedOpen(RecordingTraits::Invalid());
        EXPECT_TRUE(owner);
        EXPECT_FALSE(empty);
        EXPECT_FALSE(failedOpen);
    }
    EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(UniqueHandle, AMovedFromOwnerClosesNothing) {
    {
        Recorded first(1);
        // The move constructor detaches the handle from `first`, leaving -1 there.
        Recorded second(std::move(first));
        EXPECT_FALSE(first);
        Recorded third(3);
        // Move-assignment is Reset(other.Detach()): handle 3 is closed at once, and `third` takes
        // handle 1 while `second` is emptied.
        third = std::move(second);
        EXPECT_EQ(g_closed, std::vector<int>{3}) << "assigning over an owner closes its old handle at once";
        EXPECT_EQ(third.Get(), 1);
        EXPECT_FALSE(second);
    }
    // At the scope's end only `third` still holds anything, so the order of closes is 3 and then
    // 1.
    EXPECT_EQ(g_closed, (std::vector<int>{3, 1}));
}

TEST_F(UniqueHandle, ResetAndPutCloseTheOldHandleOnceAndADetachedOneIsTheCallers) {
    Recorded owner(1);
    owner.Reset(2);
    EXPECT_EQ(g_closed, std::vector<int>{1});
    // Put first closes handle 2 through Reset, then returns the slot, which now holds -1.
    int* out = owner.Put();
    EXPECT_EQ(g_closed, (std::vector<int>{1, 2}));
    EXPECT_EQ(*out, RecordingTraits::Invalid()) << "an out parameter starts empty";
    *out = 5; // as a call that returns a handle through its parameter
    EXPECT_EQ(owner.Detach(), 5);
    // After Detach the owner holds -1, so this Reset closes nothing, and handle 5 is left to the
    // caller.
    owner.Reset();
    EXPECT_EQ(g_closed, (std::vector<int>{1, 2}));
}

TEST_F(UniqueHandle, ClosingKeepsTheErrorTheCallerIsAboutToRead) {
    {
        Recorded owner(1);
        // The error is set after the owner exists. At the scope's end, Close overwrites it with
        // ERROR_INVALID_HANDLE, and Reset restores it.
        SetLastError(ERROR_PATH_NOT_FOUND);
    }
    EXPECT_EQ(g_closed, std::vector<int>{1});
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(UniqueFile, AFileHeldExclusivelyIsFreeAgainOnceItsOwnerGoes) {
    testing_support::TempDevice device;
    device.WriteFile(L"\\a.txt", "x");
    const std::wstring path = device.Host(L"\\a.txt");
    auto openExclusively = [&] {
        return platform::UniqueFile(
            CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    };
    {
        const platform::UniqueFile held = openExclusively();
        ASSERT_TRUE(held);
        // The temporary from the failed open holds INVALID_HANDLE_VALUE, so destroying it closes
        // nothing.
        EXPECT_FALSE(openExclusively()) << "the file is held";
    }
    EXPECT_TRUE(openExclusively()) << "the owner closed it";
}

} // namespace
