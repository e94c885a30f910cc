/*
 * Checks the ev* functions that create, read, copy and convert host arrays holding text, numbers,
 * cells, logicals and strings. Most arrays are held in Owned and lent to the calls through get(),
 * whereas values put into a cell are passed raw because the cell takes them over. Text is read
 * back through two helpers that copy the returned buffer and then free it. Refused calls are run
 * inside hostErrorId, which yields the error identifier to compare.
 */
#include "Support.hpp"

#include <cstdint>
#include <cstring>

namespace {

using namespace kelo::test;

// Works for text arrays only: the conversion returns null for others, and a std::string cannot be
// built from null. The copy has to be made before the buffer is freed.
std::string utf8Of(const evArray_tag* a) {
    char* buffer = evArrayToString_UTF8(a);
    std::string s(buffer);
    evFree(buffer);
    return s;
}

// The UTF-16 buffer goes back through evFreeEx, not through evFree as the UTF-8 one does; keep
// each conversion with its own release call.
std::u16string utf16Of(const evArray_tag* a) {
    char16_t* buffer = evArrayToString_UTF16(a);
    std::u16string s(buffer);
    evFreeEx(buffer);
    return s;
}

// One text in both encodings. The name becomes part of the generated test name, so it must be
// unique and consist of letters, digits or underscores.
struct TextCase {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class TextRoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRoundTrip, BothEncodingsGiveTheSameText) {
    const TextCase& c = GetParam();
    Owned fromUtf16(evCreateString_UTF16(c.utf16.c_str()));
    Owned fromUtf8(evCreateString(c.utf8.c_str()));
    // Each array is read in the encoding it was not created from, so both directions of the
    // conversion are exercised.
    EXPECT_EQ(utf8Of(fromUtf16.get()), c.utf8);
    EXPECT_EQ(utf16Of(fromUtf8.get()), c.utf16);
    EXPECT_TRUE(evIsChar(fromUtf16.get()));
    // Elements count UTF-16 units, not characters or bytes: the surrogates case has two units for
    // U+1F600 and one for the exclamation mark, giving 3, while its UTF-8 form has 5 bytes.
    EXPECT_EQ(evGetNumberOfElements(fromUtf16.get()), c.utf16.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip,
                         ::testing::Values(TextCase{"empty", u"", ""}, TextCase{"ascii", u"abc", "abc"},
                                           TextCase{"latin", u"gr\u00fc\u00df", "gr\xc3\xbc\xc3\x9f"},
                                           TextCase{"cjk", u"\u6f22\u5b57", "\xe6\xbc\xa2\xe5\xad\x97"},
                                           TextCase{"surrogates", u"\U0001F600!", "\xf0\x9f\x98\x80!"}),
                         [](const auto& p) { return p.param.name; });

TEST(HostArray, TextEndsAtItsFirstNul) {
    // The closing 0 is written out because a brace list adds none; code that ran past the first
    // NUL would still stop there and return the c too.
    const char16_t withNul[] = {u'a', u'b', 0, u'c', 0};
    Owned a(evCreateString_UTF16(withNul));
    EXPECT_EQ(utf16Of(a.get()), u"ab");
    EXPECT_EQ(evGetN(a.get()), 2u);
}

TEST(HostArray, EmptyTextIsAnEmptyCharArray) {
    Owned a(evCreateString_UTF16(u""));
    EXPECT_TRUE(evIsChar(a.get()));
    EXPECT_TRUE(evIsEmpty(a.get()));
    EXPECT_EQ(utf16Of(a.get()), u"");
}

TEST(HostArray, OnlyTextConvertsToText) {
    Owned number(evCreateDoubleScalar(1));
    Owned cells(evCreateCellMatrix(1, 1));
    EXPECT_EQ(evArrayToString_UTF8(number.get()), nullptr);
    EXPECT_EQ(evArrayToString_UTF16(cells.get()), nullptr);
    EXPECT_EQ(evArrayToString_UTF16(nullptr), nullptr);
}

TEST(HostArray, NumericMatrixOfClass12HoldsInt32Codes) {
    Owned a(evCreateNumericMatrix(2, 3, 12, evREAL));
    EXPECT_EQ(evGetClassID(a.get()), evINT32_CLASS);
    EXPECT_STREQ(evGetClassName(a.get()), "int32");
    EXPECT_EQ(evGetM(a.get()), 2u);
    EXPECT_EQ(evGetN(a.get()), 3u);
    EXPECT_EQ(evGetNumberOfElements(a.get()), 6u);
    EXPECT_FALSE(evIsComplex(a.get()));
    auto* data = static_cast<std::int32_t*>(evGetData(a.get()));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(data[i], 0) << i;
    // Writing through the data pointer changes the array itself, and evGetScalar then returns the
    // first element converted to double.
    data[0] = -7;
    EXPECT_EQ(evGetScalar(a.get()), -7.0);
}

TEST(HostArray, ElementCountIsTheProductOfTheDimensions) {
    struct Dims {
        std::size_t rows, cols, count;
    };
    // A single zero dimension is enough to make an array empty: 0 by 5 has no elements, just as 0
    // by 0 has none.
    for (const Dims d : {Dims{0, 0, 0}, Dims{0, 5, 0}, Dims{3, 0, 0}, Dims{1, 1, 1}, Dims{4, 5, 20}}) {
        Owned numbers(evCreateNumericMatrix(d.rows, d.cols, evDOUBLE_CLASS, evREAL));
        Owned cells(evCreateCellMatrix(d.rows, d.cols));
        EXPECT_EQ(evGetNumberOfElements(numbers.get()), d.count);
        EXPECT_EQ(evGetNumberOfElements(cells.get()), d.count);
        EXPECT_EQ(evIsEmpty(cells.get()), d.count == 0);
    }
}

TEST(HostArray, UnknownNumericClassIsRefused) {
    EXPECT_EQ(hostErrorId([] { evCreateNumericMatrix(1, 1, 99, evREAL); }), "kelo:badClassId");
}

TEST(CellArray, CellsStartMissingAndTakeOverTheirValues) {
    Owned cells(evCreateCellMatrix(2, 1));
    EXPECT_EQ(evGetCell(cells.get(), 0), nullptr);
    evSetCell(cells.get(), 0, evCreateString("one"));
    evSetCell(cells.get(), 1, evCreateDoubleScalar(2));
    EXPECT_EQ(utf8Of(evGetCell(cells.get(), 0)), "one");
    EXPECT_EQ(evGetScalar(evGetCell(cells.get(), 1)), 2.0);
    // Replacing a cell frees what it held; the leak check sees a fault here.
    evSetCell(cells.get(), 0, evCreateString("two"));
    EXPECT_EQ(utf8Of(evGetCell(cells.get(), 0)), "two");
    // Storing null empties the cell again. Reading index 2, one past the end, also gives null,
    // although writing outside the range is an error.
    evSetCell(cells.get(), 1, nullptr);
    EXPECT_EQ(evGetCell(cells.get(), 1), nullptr);
    EXPECT_EQ(evGetCell(cells.get(), 2), nullptr);
}

TEST(CellArray, IndexOutsideIsRefusedAndTheValueFreed) {
    Owned cells(evCreateCellMatrix(1, 1));
    // The value is created inside the call expression and nothing here keeps its pointer, so a
    // refusal that did not free it would leak.
    EXPECT_EQ(hostErrorId([&] { evSetCell(cells.get(), 1, evCreateDoubleScalar(1)); }), "kelo:badIndex");
}

TEST(CellArray, DuplicateIsDeep) {
    Owned cells(evCreateCellMatrix(1, 1));
    evSetCell(cells.get(), 0, evCreateString("a"));
    Owned copy(evDuplicateArray(cells.get()));
    // Changes the original after the copy was taken; a copy sharing its cells would no longer read
    // as a.
    evSetCell(cells.get(), 0, evCreateString("b"));
    EXPECT_EQ(utf8Of(evGetCell(copy.get(), 0)), "a");
}

TEST(HostArray, IsClassNamesBuiltinClasses) {
    Owned cells(evCreateCellMatrix(0, 1));
    Owned text(evCreateString("x"));
    Owned flag(evCreateLogicalScalar(true));
    Owned strings(evCreateStringArray(1, 2));
    EXPECT_TRUE(evIsClass(cells.get(), "cell"));
    EXPECT_TRUE(evIsClass(text.get(), "char"));
    EXPECT_TRUE(evIsClass(flag.get(), "logical"));
    EXPECT_TRUE(evIsClass(strings.get(), "string"));
    EXPECT_FALSE(evIsClass(text.get(), "cell"));
    // A null class name matches nothing and is not an error. Logical values do not count as
    // numeric either.
    EXPECT_FALSE(evIsClass(text.get(), nullptr));
    EXPECT_FALSE(evIsNumeric(flag.get()));
}

} // namespace
