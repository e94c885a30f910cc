/*
 * Checks a path type built from UTF-16 text: its UTF-8 native form, appending to the name, and
 * extraction of the parent directory. The parent cases form a table of path and expected result,
 * run through one parameterized test.
 */
#include "jw/filesystem/basic_path.hpp"
#include "jw/filesystem/operations.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using jw::filesystem::basic_path;

TEST(BasicPath, NativeFormIsUtf8OfTheText) {
    const basic_path path(u"d\u00F6/\U0001F600.xml");
    EXPECT_EQ(path.native(), "d\xC3\xB6/\xF0\x9F\x98\x80.xml");
    EXPECT_EQ(path.std_path(), std::filesystem::path("d\xC3\xB6/\xF0\x9F\x98\x80.xml"));
}

TEST(BasicPath, AppendingFormsASiblingName) {
    // The plus operator joins text without adding a separator, and it returns a new path, so the
    // original must still compare equal to its first text.
    const basic_path original(u"dir/store.xml");
    EXPECT_EQ(original + u".old", basic_path(u"dir/store.xml.old"));
    EXPECT_EQ(original, basic_path(u"dir/store.xml"));
    EXPECT_TRUE(basic_path().empty());
}

struct ParentCase {
    const char* name;
    std::u16string path;
    std::u16string parent;
};

class ExtractParentPath : public ::testing::TestWithParam<ParentCase> {};

TEST_P(ExtractParentPath, GivesTheDirectoryPart) {
    EXPECT_EQ(jw::filesystem::detail::extract_parent_path(basic_path(GetParam().path)).u16string(),
              GetParam().parent);
}

// A trailing slash is not a level of its own, so "a/b/" gives "a", where std::filesystem would
// give "a/b". The root is its own parent, a bare name has an empty one, and doubled separators
// collapse.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExtractParentPath,
    ::testing::Values(ParentCase{"Nested", u"a/b/c", u"a/b"}, ParentCase{"UnderRoot", u"/x", u"/"},
                      ParentCase{"NameOnly", u"x", u""}, ParentCase{"Empty", u"", u""},
                      ParentCase{"TrailingSlash", u"a/b/", u"a"}, ParentCase{"Root", u"/", u"/"},
                      ParentCase{"DoubledSeparator", u"a//b", u"a"}, ParentCase{"DoubledRoot", u"//x", u"/"},
                      ParentCase{"Absolute", u"/tmp/store.xml", u"/tmp"},
                      ParentCase{"NonAscii", u"\u00D6rdner/na\u00EFve/\U0001D11E.txt",
                                 u"\u00D6rdner/na\u00EFve"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
