// The texts of the questions and of the error box: shortened paths, sizes, message formatting and
// the bounded composition of the error text.
#include "ConfirmTexts.h"
#include "ErrorBox.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace shell;

namespace {

// A path of exactly `length` characters: "\" and components of nine letters.
std::wstring PathOf(size_t length, bool separators = true) {
    // Index i gets a backslash when i is a multiple of ten and a letter otherwise, so PathOf(26)
    // has separators at 0, 10 and 20; with separators false the path is letters only.
    std::wstring path;
    while (path.size() < length)
        path += (separators && path.size() % 10 == 0) ? L'\\' : static_cast<wchar_t>(L'a' + path.size() % 26);
    return path;
}

// The overwrite form keeps at most the last 25 characters behind "...". PathOf(26) has its last 25
// starting at index 1, and the first separator from there is at 10, so the tail is substr(10); for
// PathOf(51) the last 25 start at 26 and the first separator is at 30.
TEST(ShortenedPaths, TheOverwriteFormKeepsTheTailFromASeparator) {
    const struct {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {PathOf(25), PathOf(25)},                     // short enough: whole
        {PathOf(26), L"..." + PathOf(26).substr(10)}, // tail from the first separator in the last 25
        {PathOf(50), L"..." + PathOf(50).substr(30)},
        {PathOf(51), L"..." + PathOf(51).substr(30)},
        {L"\\My Documents\\Reports\\2009\\budget.xls", L"...\\Reports\\2009\\budget.xls"},
        {L"http://server/a/b/c/d/e/f/g/file.txt", L".../a/b/c/d/e/f/g/file.txt"},
        {L"\\" + std::wstring(60, L'x'), L"..." + std::wstring(25, L'x')}, // no separator in the tail
        {L"", L""},
    };
    for (const auto& c : cases) {
        const std::wstring shown = ShortenForOverwrite(c.path.c_str());
        EXPECT_EQ(shown, c.expected) << testing_support::Narrow(c.path);
        // Three dots plus at most 25 characters of tail give the bound of 28, which also holds
        // when no separator is found and the plain last 25 are kept.
        EXPECT_LE(shown.size(), 28u);
    }
    // A null path gives an empty text.
    EXPECT_EQ(ShortenForOverwrite(nullptr), L"");
}

// The delete form works the same way with 45 characters of tail: PathOf(46) keeps from index 10,
// the first separator in its last 45, and a path with no separator keeps its plain last 45, here
// substr(155) of 200.
TEST(ShortenedPaths, TheDeleteFormDropsLeadingComponents) {
    const struct {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {PathOf(45), PathOf(45)},
        {PathOf(46), L"..." + PathOf(46).substr(10)},
        {PathOf(50), L"..." + PathOf(50).substr(10)},
        {L"\\My Documents\\Personal\\Letters\\2009\\December\\to the bank.doc",
         L"...\\Letters\\2009\\December\\to the bank.doc"},
        {L"\\" + std::wstring(80, L'y'), L"..." + std::wstring(45, L'y')}, // one long component
        {PathOf(200, false), L"..." + PathOf(200, false).substr(155)},
    };
    for (const auto& c : cases) {
        const std::wstring shown = ShortenForDelete(c.path.c_str());
        EXPECT_EQ(shown, c.expected) << testing_support::Narrow(c.path);
        EXPECT_LE(shown.size(), 48u);
    }
}

// The value is bytes over 1024, rounded to the nearest hundredth: 6 bytes is about 0.0059 and
// shows 0.01, 1023 shows 1.00, and the largest 64-bit count gives 18014398509481983.999..., shown
// as 18014398509481984.00.
TEST(ConfirmTexts, KilobytesHaveTwoDecimalsAtAnySize) {
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {{0, L"0.00"},
                 {1, L"0.00"},
                 {6, L"0.01"},
                 {1024, L"1.00"},
                 {1536, L"1.50"},
                 {1023, L"1.00"},
                 {5ull << 30, L"5242880.00"},
                 {0xFFFFFFFFFFFFFFFFull, L"18014398509481984.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(KilobytesText(c.bytes), c.text) << c.bytes;
}

// Only the first %s takes the text and %% becomes %; later conversions stay as written, so a
// format cannot read an argument that was never passed.
TEST(ConfirmTexts, FormatsInsertOneTextAndNothingElse) {
    EXPECT_EQ(FormatWithText(L"删除“%s”吗?", L"a.txt"), L"删除“a.txt”吗?");
    EXPECT_EQ(FormatWithText(L"100%% of %s", L"x"), L"100% of x");
    EXPECT_EQ(FormatWithText(L"%s and %s %d", L"one"), L"one and %s %d")
        << "a translation cannot read more arguments";
    EXPECT_EQ(FormatWithText(L"%s", L"50%s"), L"50%s") << "the inserted text is not read again";
    EXPECT_EQ(FormatWithText(L"no place", L"x"), L"no place");
    EXPECT_EQ(FormatWithText(nullptr, L"x"), L"");
}

// ItemNameOf points at what follows the last backslash, or at the whole name when there is none.
// ComposeErrorText fills the message's %s with the name, adds a blank and the detail only when the
// detail is not empty, then appends the question unchanged.
TEST(ErrorBoxText, NamesTheItemAndAddsTheDetail) {
    EXPECT_STREQ(ItemNameOf(L"\\My Documents\\a.txt"), L"a.txt");
    EXPECT_STREQ(ItemNameOf(L"plain"), L"plain");
    EXPECT_EQ(ItemNameOf(nullptr), nullptr);
    EXPECT_EQ(ComposeErrorText(L"无法删除文件“%s”。", L"a.txt", L"拒绝存取。", L""),
              L"无法删除文件“a.txt”。 拒绝存取。");
    EXPECT_EQ(ComposeErrorText(L"无法创建新文件夹。", nullptr, L"", L""), L"无法创建新文件夹。")
        << "no blank without detail";
    EXPECT_EQ(ComposeErrorText(L"", nullptr, L"detail alone", L""), L"detail alone");
    EXPECT_EQ(ComposeErrorText(L"m %s", L"n", L"d", L"\n\nask"), L"m n d\n\nask");
}

// With a name or detail of 3000 characters the text is cut to exactly kErrorTextChars, and the cut
// falls before the question, so the text still ends with it.
TEST(ErrorBoxText, StaysWithinItsBufferAndKeepsTheQuestion) {
    const std::wstring longName(3000, L'n'), longDetail(3000, L'd');
    const std::wstring ask = L"\n\n按“是”继续。";
    for (const auto& [name, detail] :
         {std::pair{longName, std::wstring(L"short")}, std::pair{std::wstring(L"a"), longDetail},
          std::pair{longName, longDetail}}) {
        const std::wstring text =
            ComposeErrorText(L"无法复制“%s”。", name.c_str(), detail.c_str(), ask.c_str());
        EXPECT_EQ(text.size(), kErrorTextChars);
        EXPECT_EQ(text.substr(text.size() - ask.size()), ask) << "the question the buttons answer stays";
    }
    // Even a 600-character question with no name and no detail gives a text of exactly
    // kErrorTextChars.
    EXPECT_EQ(ComposeErrorText(L"m", nullptr, nullptr, std::wstring(600, L'q').c_str()).size(),
              kErrorTextChars);
}

// A given text wins over the code; code 0 reads the thread's last error, so each SetLastError must
// come directly before the call it prepares.
TEST(ErrorBoxText, TheDetailComesFromTheCodeOrTheLastError) {
    EXPECT_EQ(ErrorDetail(L"given", 5), L"given");
    EXPECT_EQ(ErrorDetail(nullptr, kNoErrorDetail), L"") << "code -1: no detail";
    SetLastError(0);
    EXPECT_EQ(ErrorDetail(nullptr, 0), L"") << "code 0 and no last error: the message alone";
    SetLastError(5);
    EXPECT_EQ(ErrorDetail(nullptr, 0), L"拒绝存取。") << "code 0 takes the thread's last error";
    EXPECT_EQ(ErrorDetail(nullptr, 996), L"已到达文件尾部。");
}

} // namespace
