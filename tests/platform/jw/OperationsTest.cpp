/*
 * Runs the path functions of jw::filesystem against real files: status, existence, write times,
 * directory creation and renaming. The fixture builds its directory with the standard library, and
 * the tests turn names into char16_t paths with at() or makeFile() before passing them to the
 * calls under test. Failures surface in three ways: a missing path is a not_found status,
 * set_last_write_time returns false, and other refusals throw filesystem_error.
 */
#include "jw/filesystem/operations.hpp"
#include "jw/i18n/convert.hpp"
#include "support/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

namespace fs = jw::filesystem;
using fs::basic_path;
using fs::file_time;
using fs::file_type;

// Each test works in a fresh directory whose name holds a non-ASCII character, so every call has to
// carry the UTF-16 text through to the OS intact.
class JwOperations : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(root_); }

    // The name is kept as bytes, C3 A9 being é in UTF-8, and becomes char16_t text here before any
    // path is built from it.
    basic_path root() const { return basic_path(jw::i18n::to_ustring(root_.string())); }
    basic_path at(const std::u16string& name) const { return root() + u"/" + name; }

    // The unnamed stream is destroyed at the end of its statement, so the file is flushed and
    // closed before a test renames it or sets its time.
    basic_path makeFile(const std::u16string& name) const {
        basic_path path = at(name);
        std::ofstream(path.std_path()) << "content";
        return path;
    }

    // Must stay declared above root_, whose initializer uses it; members are initialized in
    // declaration order.
    vesk::qrv::test::ScratchDir scratch_{"jw_tests"};
    std::filesystem::path root_ = scratch_ / "r\xC3\xA9pertoire";
};

TEST_F(JwOperations, MissingPathsAreNotFoundWithTheEarliestTime) {
    const basic_path file = makeFile(u"plain");
    // Covers a missing name, a missing parent, a path that runs through a regular file, and the
    // empty path. The second and third can yield different OS errors, yet all four must read as
    // not_found without throwing.
    for (const basic_path& missing : {at(u"absent"), at(u"absent/below"), file + u"/below", basic_path()}) {
        SCOPED_TRACE(missing.native());
        const fs::file_status status = fs::status(missing);
        EXPECT_EQ(status.type(), file_type::not_found);
        EXPECT_EQ(status.last_write_time().kind(), file_time::kind_type::neg_infinity);
        EXPECT_FALSE(fs::exists(missing));
    }
}

// The system reads a path only up to a NUL character: such a path names no file, and nothing
// happens to the one named by the part before it.
TEST_F(JwOperations, APathWithANulCharacterNamesNoFileAndIsNotCutShort) {
    // The explicit length is needed: built from the pointer alone, the string would end at the
    // leading NUL and be empty, and the test would then use ordinary paths.
    const std::u16string nul(u"\0x", 2);
    const basic_path file = makeFile(u"plain");
    EXPECT_EQ(fs::status(file + nul).type(), file_type::not_found);
    EXPECT_FALSE(fs::exists(file + nul));

    EXPECT_THROW(fs::create_directory(at(u"folder" + nul)), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(at(u"folder")));
    // The two renames put the NUL in the target and then in the source. Cut short, either would
    // move plain to moved, which the existence checks below would show.
    EXPECT_THROW(fs::rename(file, at(u"moved" + nul)), fs::filesystem_error);
    EXPECT_THROW(fs::rename(file + nul, at(u"moved")), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(at(u"moved")));
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(JwOperations, StatusTellsFilesFromDirectories) {
    const basic_path file = makeFile(u"\u00FCber.xml");
    EXPECT_EQ(fs::status(file).type(), file_type::regular);
    EXPECT_EQ(fs::status(file).last_write_time().kind(), file_time::kind_type::finite);
    EXPECT_TRUE(fs::exists(file));

    EXPECT_EQ(fs::status(root()).type(), file_type::directory);
    EXPECT_TRUE(fs::exists(root()));
}

TEST_F(JwOperations, OtherOsErrorsThrowNamingThePath) {
    // A name of 300 characters exceeds the 255 that common file systems allow, so the OS reports
    // an error other than a missing file.
    const basic_path tooLong = at(std::u16string(300, u'n'));
    try {
        fs::status(tooLong);
        // FAIL() records the failure and leaves the test; without it, a call that returned
        // normally would pass unnoticed.
        FAIL() << "expected filesystem_error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path(), tooLong);
        EXPECT_NE(std::string(error.what()).find(tooLong.native()), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(error.code().message()), std::string::npos);
    }
}

class JwLastWriteTime : public JwOperations, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(JwLastWriteTime, ReadsBackWhatWasSet) {
    const basic_path file = makeFile(u"timed");
    const std::int64_t micros = GetParam();
    // Asserted because the values read back mean nothing when the time was not set.
    ASSERT_TRUE(fs::set_last_write_time(file, file_time::from_micros(micros)));
    const file_time read = fs::status(file).last_write_time();
    EXPECT_EQ(read.micros_since_epoch(), micros);
    // Integer division truncates toward zero: -1500 gives -1 where flooring gives -2, and -1 gives
    // 0 where flooring gives -1.
    EXPECT_EQ(read.milliseconds_since_epoch(), micros / 1000);
}

// Includes times before 1970, where truncation toward zero and flooring differ.
INSTANTIATE_TEST_SUITE_P(Micros, JwLastWriteTime,
                         ::testing::Values(0, 1700000000123456, 1500, -1500, -1, -86400000000123));

TEST_F(JwOperations, SettingATimeFailsForSpecialValuesAndMissingFiles) {
    const basic_path file = makeFile(u"timed");
    EXPECT_FALSE(fs::set_last_write_time(file, file_time::pos_infinity()));
    EXPECT_FALSE(fs::set_last_write_time(file, file_time::not_a_date_time()));
    EXPECT_FALSE(fs::set_last_write_time(at(u"absent"), file_time::from_micros(0)));
    // The largest count is refused with false as well, not stored as some other time.
    EXPECT_FALSE(fs::set_last_write_time(file, file_time::from_micros(INT64_MAX)));
}

TEST_F(JwOperations, CreateDirectoryMakesOneLevel) {
    const basic_path directory = at(u"n\u00E9w");
    fs::create_directory(directory);
    EXPECT_EQ(fs::status(directory).type(), file_type::directory);
    // An existing directory is accepted, while an existing regular file of that name throws, as
    // the last check shows.
    EXPECT_NO_THROW(fs::create_directory(directory));

    EXPECT_THROW(fs::create_directory(at(u"absent/child")), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(at(u"absent")));
    EXPECT_THROW(fs::create_directory(makeFile(u"plain")), fs::filesystem_error);
}

TEST_F(JwOperations, RenameMovesTheFile) {
    const basic_path from = makeFile(u"store.xml");
    // Appending adds no separator, so store.xml becomes store.xml.old in the same directory.
    const basic_path to = from + u".old";
    fs::rename(from, to);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(fs::status(to).type(), file_type::regular);
}

TEST_F(JwOperations, RenameFailureNamesBothPaths) {
    const basic_path from = at(u"absent");
    const basic_path to = at(u"target");
    try {
        fs::rename(from, to);
        FAIL() << "expected filesystem_error";
    } catch (const fs::filesystem_error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(from.native()), std::string::npos);
        EXPECT_NE(text.find(to.native()), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(to));
}

} // namespace
