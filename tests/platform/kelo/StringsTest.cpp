/*
 * Checks how host arrays turn into UTF-16 text, either one string or a row or column of strings,
 * and which host errors answer arrays that do not fit. Inputs are built as host arrays and held in
 * Owned, and refusals are compared by error identifier through hostErrorId.
 */
#include "Support.hpp"

namespace {

using namespace kelo;
using namespace kelo::factory;
using namespace kelo::test;

evArray_tag* strings(std::initializer_list<const char16_t*> texts, bool column = false) {
    // Only the shape differs: the elements are written by linear index, so two texts give 1x2, or
    // 2x1 as a column.
    evArray_tag* a = column ? evCreateStringArray(texts.size(), 1) : evCreateStringArray(1, texts.size());
    std::size_t i = 0;
    for (const char16_t* t : texts)
        evSetString_UTF16(a, i++, t);
    return a;
}

TEST(ExtractString, TakesCharArraysAndOneStringAndGivesEmptyForEmpty) {
    Owned chars(evCreateString_UTF16(u"abc"));
    Owned one(strings({u"xyz"}));
    // An empty array counts as empty text even when its class is numeric, while the numeric scalar
    // in the next test is refused.
    Owned none(evCreateNumericMatrix(0, 0, evDOUBLE_CLASS, evREAL));
    EXPECT_EQ(extractString(chars.get()), u"abc");
    EXPECT_EQ(extractString(one.get()), u"xyz");
    EXPECT_EQ(extractString(none.get()), u"");
}

TEST(ExtractString, RefusesWhatIsNoText) {
    Owned number(evCreateDoubleScalar(3));
    Owned two(strings({u"a", u"b"}));
    EXPECT_EQ(hostErrorId([&] { extractString(number.get()); }), "kelo:factory:mustBeStringScalar");
    EXPECT_EQ(hostErrorId([&] { extractString(two.get()); }), "kelo:factory:mustBeStringScalar");
}

TEST(StringVector, RowsAndColumnsOfStringsAreVectors) {
    Owned row(strings({u"a", u"b"}));
    Owned column(strings({u"c", u"d", u"e"}, true));
    // Fails by shape, with both dimensions above one. The cell and char arrays below have a
    // vector's shape and fail by type.
    Owned square(evCreateStringArray(2, 2));
    Owned cells(evCreateCellMatrix(1, 2));
    Owned chars(evCreateString("a"));
    EXPECT_TRUE(isStringVector(row.get()));
    EXPECT_TRUE(isStringVector(column.get()));
    EXPECT_FALSE(isStringVector(square.get()));
    EXPECT_FALSE(isStringVector(cells.get()));
    EXPECT_FALSE(isStringVector(chars.get()));
    EXPECT_EQ(extractFromStringVector(column.get()), (std::vector<std::u16string>{u"c", u"d", u"e"}));
}

TEST(TextListErrors, AreHostErrorsThatNameTheCell) {
    try {
        errorMustBeString(1);
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.identifier(), "kelo:factory:mustBeString");
        // The index passed in appears in the message as it is, counted from zero.
        EXPECT_NE(std::string(e.what()).find('1'), std::string::npos) << e.what();
    }
    EXPECT_EQ(hostErrorId([] { errorMustBeCellArray(); }), "kelo:factory:mustBeCellArray");
    // Scripts catch them as runtime errors too.
    EXPECT_THROW(errorMustBeString(0), std::runtime_error);
}

} // namespace
