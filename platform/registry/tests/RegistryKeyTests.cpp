// Registry keys: the reads that check a value's shape, value names, and opening without creating.
#include "registry/RegistryKey.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The base path the fixture's key opens; the tests write values and subkeys below it under
// HKEY_LOCAL_MACHINE.
constexpr wchar_t kKey[] = L"Software\\Vendra\\Test";

class RegistryKeyTest : public testing::Test {
  protected:
    // Writes bytes of any type and length, so a test can store a value whose shape is wrong for
    // its type, such as a two-byte DWORD or an unterminated MULTI_SZ. A failed ASSERT here ends
    // only this helper, not the test.
    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, name, type, data, bytes), ERROR_SUCCESS);
    }
    testing_support::TestRegistry registry;
    // Built unopened; each test opens it itself with Open or OpenExisting.
    platform::RegistryKey key{HKEY_LOCAL_MACHINE, kKey};
};

TEST_F(RegistryKeyTest, ReadsMultiStringsOnlyFromMultiStringValues) {
    registry.SetMultiString(kKey, L"List", {L"one", L"two"});
    registry.SetMultiString(kKey, L"Empty", {});
    registry.SetString(kKey, L"Text", L"one");
    // Stored without its terminators: the list still ends where the data does.
    const wchar_t bare[] = {L'o', L'n', L'e', 0, L't', L'w', L'o'};
    SetRaw(L"Bare", REG_MULTI_SZ, bare, sizeof(bare));
    ASSERT_TRUE(key.Open(nullptr, false));
    const struct {
        const wchar_t* name;
        bool read;
        std::vector<std::wstring> values;
    } cases[] = {{L"List", true, {L"one", L"two"}},
                 {L"Bare", true, {L"one", L"two"}},
                 {L"Empty", true, {}},
                 {L"Text", false, {L"kept"}},
                 {L"Missing", false, {L"kept"}}};
    for (const auto& c : cases) {
        // Seeding with "kept" tells a failed read (the vector is untouched) from a successful read
        // of an empty list (the vector is cleared).
        std::vector<std::wstring> values = {L"kept"};
        EXPECT_EQ(key.ReadMultiString(c.name, &values), c.read) << testing_support::Narrow(c.name);
        EXPECT_EQ(values, c.values) << testing_support::Narrow(c.name);
    }
}

TEST_F(RegistryKeyTest, ReadsDataOfAnyTypeWithinTheBufferAndTellsItsType) {
    const BYTE two[] = {0x12, 0x34};
    SetRaw(L"Short", REG_DWORD, two, sizeof(two));
    registry.SetString(kKey, L"Text", L"longer than four bytes");
    ASSERT_TRUE(key.Open(nullptr, false));
    // The buffer starts as all ones so that bytes the read does not write stay visible. The two
    // stored bytes 0x12, 0x34 fill the low half on a little-endian machine, which gives
    // 0xFFFF3412.
    DWORD value = 0xFFFFFFFF, bytes = sizeof(value);
    ASSERT_TRUE(key.ReadData(L"Short", &value, &bytes));
    EXPECT_EQ(bytes, 2u);
    EXPECT_EQ(key.LastType(), static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0xFFFF3412u) << "only the value's own bytes are written";
    // ReadDword refuses the same two-byte value that ReadData accepted.
    EXPECT_FALSE(key.ReadDword(L"Short", &value)) << "a DWORD is four bytes";
    // ReadData set bytes to 2, so it is reset. The string needs more than four bytes, so this read
    // fails.
    bytes = sizeof(value);
    EXPECT_FALSE(key.ReadData(L"Text", &value, &bytes)) << "larger than the buffer";
}

TEST_F(RegistryKeyTest, ListsTheNamesOfValuesUpToTheLengthAsked) {
    // Names of exactly 10 and 11 characters test the boundary: a name of maxLength characters is
    // kept, and one character more is left out.
    const std::wstring fits(10, L'f'), tooLong(11, L'l');
    registry.SetDword(kKey, fits.c_str(), 1);
    registry.SetDword(kKey, tooLong.c_str(), 2);
    registry.SetDword(kKey, L"short", 3);
    ASSERT_TRUE(key.Open(nullptr, false));
    std::vector<std::wstring> names = key.ValueNames(10);
    // Sorted, because ValueNames keeps the registry's order, which the test does not fix.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{fits, L"short"}));
    EXPECT_EQ(key.ValueNames(11).size(), 3u);
    key.Close();
    EXPECT_TRUE(key.ValueNames(10).empty()) << "a closed key has no values";
}

TEST_F(RegistryKeyTest, OpensAnExistingKeyWithTheRightsAskedAndCreatesNothing) {
    // Even with all rights, a missing subkey is not opened and is not created.
    EXPECT_FALSE(key.OpenExisting(L"Sub", KEY_ALL_ACCESS));
    EXPECT_FALSE(registry.KeyExists(L"Software\\Vendra\\Test\\Sub"));
    // A value two levels down makes Sub a tree with a nested key, so DeleteSubKey must remove what
    // lies below Sub too.
    registry.SetDword(L"Software\\Vendra\\Test\\Sub\\Deeper", L"X", 1);
    ASSERT_TRUE(key.OpenExisting(nullptr, KEY_ALL_ACCESS));
    EXPECT_TRUE(key.DeleteSubKey(L"Sub"));
    EXPECT_FALSE(registry.KeyExists(L"Software\\Vendra\\Test\\Sub"));
    ASSERT_TRUE(key.OpenExisting(nullptr, KEY_READ));
    // KEY_READ rights refuse the write.
    EXPECT_FALSE(key.WriteDword(L"Y", 1)) << "opened for reading only";
}

} // namespace
