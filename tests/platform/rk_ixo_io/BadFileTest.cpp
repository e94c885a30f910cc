/*
 * Checks which error a parser raises for documents it must refuse, in XML and in JSON. The rows of
 * badFiles() pair a flawed text per format with the expected message id, and the Table
 * instantiation crosses them with the two formats. BadFileTest then writes the text to a scratch
 * file, loads it and inspects the error text. ParserErrors covers cases set up in code instead,
 * such as a path that cannot be read, a missing target model or a target that already holds
 * elements. Both suites get the format as a pointer and tell XML from JSON by comparing addresses.
 */
#include "Documents.hpp"
#include "IoTestSupport.hpp"

#include <vesk/ArtifactModel.hpp>

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

namespace rk::ixo::io::test {
namespace {

using namespace doc;

// One row of the table: the same kind of flaw written in both formats, with what each parser must
// answer. The ids are kept per format because the two can differ: "yes" for a Boolean is a
// BadValue in XML, where a value is text, while 1 in JSON is a WrongType.
struct BadFile {
    // Becomes the first part of the test name, so it has to be unique in the table and made of
    // letters, digits and underscores only, or gtest refuses the instantiation.
    std::string label;
    // The whole content of the file, byte for byte. Rows with zero bytes inside build the string
    // with an explicit length, since a plain literal would end at the first zero.
    std::string xml;
    std::string json;
    // Message ids without the "rkx:io:" in front, which the test adds.
    std::string xmlId;
    std::string jsonId;
    // Part of the message that says where, per format; empty when nothing in particular.
    std::string xmlWhere;
    std::string jsonWhere;
};

// For test names and failure messages: the label alone instead of the row's bytes.
void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.label;
}

// Cuts at size / 2 rounded down, so 7 bytes keep 3. For the pair documents that leaves the root
// open, which is what the Truncated row needs.
std::string half(const std::string& text) {
    return text.substr(0, text.size() / 2);
}

// The text must contain what: otherwise find() gives npos and replace() throws std::out_of_range
// while the table is being built. The text is taken by value, so the caller's string stays as it
// was.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    return text.replace(text.find(what), what.size(), with);
}

// Runs from flaws of the whole file (empty, cut, wrong root) over the header's fields to classes,
// properties, values and references. A row should be valid up to its flaw, because the expected id
// is that of the check that stops the parse; a second mistake earlier in the text would bring up
// another id.
std::vector<BadFile> badFiles() {
    // Valid documents, from which rows are made by cutting them, appending to them or swapping
    // them. The OtherFormat row puts the JSON text into the XML file and the reverse.
    const std::string xp = xmlPair();
    const std::string jp = jsonPair();
    // Starts with the comma because jsonPair() puts extra properties directly behind the Storage
    // property. The DuplicateProperty row appends it twice and still gets well-formed JSON.
    const std::string address = ",\n" + jsonProperty("Address", "String", "\"/a\"");
    return {
        {"Empty", "", "", "EmptyFile", "EmptyFile", "", ""},
        {"Blank", " \n\t\r\n", " \n\t\r\n", "EmptyFile", "EmptyFile", "", ""},
        {"Truncated", half(xp), half(jp), "TruncatedFile", "TruncatedFile", "line", "line"},
        {"NotADocument", "hello, world", "hello, world", "MalformedXml", "MalformedJson", "", "line 1"},
        {"Malformed", "<model><element></model>", "{\"format\": \"rk.ixo.model\",, }", "MalformedXml",
         "MalformedJson", "line 1", "line 1"},
        {"SecondRoot", xp + "<model/>", jp + "{}", "MalformedXml", "MalformedJson", "line", "line"},
        {"OneCharacterAfterTheRoot", xp + "x", jp + "x", "MalformedXml", "MalformedJson", "", ""},
        {"OtherFormat", jp, xp, "OtherFormat", "OtherFormat", "", ""},
        {"WrongRoot", "<project version=\"4\"/>", "[1, 2]", "WrongRoot", "WrongRoot", "line 1", ""},
        {"ForeignDocument", "<model version=\"3\"/>", "{\"name\": \"package\", \"version\": \"3\"}",
         "UnknownFormat", "UnknownFormat", "", ""},
        {"OtherFormatName", xml("", "format=\"other.model\" formatVersion=\"1\""),
         json("", "\"format\": \"other.model\""), "UnknownFormat", "UnknownFormat", "", ""},
        {"NoFormatVersion", xml("", "format=\"rk.ixo.model\" package=\"vesk\" packageVersion=\"1.0\""),
         json("", "\"format\": \"rk.ixo.model\", \"package\": \"vesk\", \"packageVersion\": \"1.0\""),
         "UnsupportedFormatVersion", "UnsupportedFormatVersion", "", ""},
        {"LaterFormatVersion", xml("", "format=\"rk.ixo.model\" formatVersion=\"2\""),
         json("", "\"format\": \"rk.ixo.model\", \"formatVersion\": 2"), "UnsupportedFormatVersion",
         "UnsupportedFormatVersion", "", ""},
        {"OtherPackageVersion",
         xml("", "format=\"rk.ixo.model\" formatVersion=\"1\" package=\"vesk\" packageVersion=\"0.9\" "
                 "uuid=\"44444444-4444-4444-8444-444444444444\""),
         json("", "\"format\": \"rk.ixo.model\", \"formatVersion\": 1, \"package\": \"vesk\", "
                  "\"packageVersion\": \"0.9\", \"uuid\": \"44444444-4444-4444-8444-444444444444\""),
         "PackageVersion", "PackageVersion", "", ""},
        {"UnknownPackage",
         xml("", "format=\"rk.ixo.model\" formatVersion=\"1\" package=\"acme\" packageVersion=\"1.0\" "
                 "uuid=\"44444444-4444-4444-8444-444444444444\""),
         json("", "\"format\": \"rk.ixo.model\", \"formatVersion\": 1, \"package\": \"acme\", "
                  "\"packageVersion\": \"1.0\", \"uuid\": \"44444444-4444-4444-8444-444444444444\""),
         "UnknownPackage", "UnknownPackage", "", ""},
        {"BadModelUuid",
         xml("", "format=\"rk.ixo.model\" formatVersion=\"1\" package=\"vesk\" packageVersion=\"1.0\" "
                 "uuid=\"x\""),
         json("", "\"format\": \"rk.ixo.model\", \"formatVersion\": 1, \"package\": \"vesk\", "
                  "\"packageVersion\": \"1.0\", \"uuid\": \"x\""),
         "BadUuid", "BadUuid", "", ""},
        {"UnknownClass", xml(xmlElement("vesk.Nothing", kStorageUuid, "")),
         json(jsonElement("vesk.Nothing", kStorageUuid, "", true)), "UnknownClass", "UnknownClass",
         "element 1", "element 1"},
        {"ClassOfAnotherPackage", xml(xmlElement("rk.ixo.Model", kStorageUuid, "")),
         json(jsonElement("rk.ixo.Model", kStorageUuid, "", true)), "UnknownClass", "UnknownClass", "", ""},
        {"AbstractClass", xml(xmlElement("vesk.Item", kStorageUuid, "")),
         json(jsonElement("vesk.Item", kStorageUuid, "", true)), "AbstractClass", "AbstractClass", "", ""},
        {"UnknownProperty", xmlPair(xmlProperty("Colour", "String", "red")),
         jsonPair(",\n" + jsonProperty("Colour", "String", "\"red\"")), "UnknownProperty", "UnknownProperty",
         "line 8", "element 2 (" + kArtifactUuid + ")"},
        {"ReadOnlyProperty", xmlPair(xmlProperty("IsElement", "Boolean", "true")),
         jsonPair(",\n" + jsonProperty("IsElement", "Boolean", "true")), "UnknownProperty", "UnknownProperty",
         "", ""},
        {"DuplicateProperty",
         xmlPair(xmlProperty("Address", "String", "/a") + xmlProperty("Address", "String", "/b")),
         jsonPair(address + address), "DuplicateProperty", "DuplicateProperty", "", ""},
        {"WrongTypeName", xmlPair(xmlProperty("Address", "Int32", "5")),
         jsonPair(",\n" + jsonProperty("Address", "Int32", "\"5\"")), "WrongType", "WrongType", "", ""},
        {"WrongValueKind", xmlPair(xmlProperty("StatusWord", "String", "5")),
         jsonPair(",\n" + jsonProperty("StatusWord", "UInt32", "\"5\"")), "WrongType", "WrongType", "", ""},
        {"NumberOutOfRange", xmlPair(xmlProperty("StatusWord", "UInt32", "4294967296")),
         jsonPair(",\n" + jsonProperty("StatusWord", "UInt32", "4294967296")), "BadValue", "BadValue", "",
         ""},
        {"NotABoolean", xmlPair(xmlProperty("IsFile", "Boolean", "yes")),
         jsonPair(",\n" + jsonProperty("IsFile", "Boolean", "1")), "BadValue", "WrongType", "", ""},
        {"TextNotUtf8", xmlPair(xmlProperty("Address", "String", "/a\xff")),
         jsonPair(",\n" + jsonProperty("Address", "String", "\"/a\xff\"")), "BadValue", "MalformedJson", "",
         ""},
        {"BadReferenceInText", xmlPair(xmlProperty("Address", "String", "/a&b;c")),
         jsonPair(",\n" + jsonProperty("Address", "String", "\"/a\\qc\"")), "MalformedXml", "MalformedJson",
         "line 8", ""},
        {"BadCharacterReference", xmlPair(xmlProperty("Address", "String", "/a&#0;&#xZ;")),
         jsonPair(",\n" + jsonProperty("Address", "String", "\"/a\\u00Z0\"")), "MalformedXml",
         "MalformedJson", "line 8", ""},
        {"ByteStringNotUtf8", xmlPair(xmlProperty("Type", "StdString", "kf\xc0\xaf")),
         jsonPair(",\n" + jsonProperty("Type", "StdString", "\"kf\xc0\xaf\"")), "BadValue", "MalformedJson",
         "", ""},
        {"BadHexText", xmlPair("<property name=\"Address\" type=\"String\" enc=\"hex\">12345</property>\n"),
         jsonPair(",\n" + jsonProperty("Address", "String", "{\"hex\": \"12345\"}")), "BadValue", "BadValue",
         "", ""},
        {"BadElementUuid", xmlPair("", "not-a-uuid"), jsonPair("", "not-a-uuid"), "BadUuid", "BadUuid", "",
         ""},
        {"BadReferenceUuid", xmlPair(xmlProperty("ParentArtifact", "Reference", "1234")),
         jsonPair(",\n" + jsonProperty("ParentArtifact", "Reference", "\"1234\"")), "BadUuid", "BadUuid", "",
         ""},
        {"DanglingReference", xmlPair(xmlProperty("ParentArtifact", "Reference", kNowhereUuid)),
         jsonPair(",\n" + jsonProperty("ParentArtifact", "Reference", "\"" + kNowhereUuid + "\"")),
         "DanglingReference", "DanglingReference", "line 8", "element 2 (" + kArtifactUuid + ")"},
        {"ReferenceOfWrongClass", xmlPair(xmlProperty("ParentArtifact", "Reference", kStorageUuid)),
         jsonPair(",\n" + jsonProperty("ParentArtifact", "Reference", "\"" + kStorageUuid + "\"")),
         "WrongReferenceClass", "WrongReferenceClass", "", ""},
        {"DuplicateElementUuid", xmlPair("", kStorageUuid), jsonPair("", kStorageUuid),
         "DuplicateElementUuid", "DuplicateElementUuid", "element 2", "element 2"},
        {"ElementWithoutClass", xml("<element uuid=\"" + kStorageUuid + "\"/>\n"),
         json("{\"uuid\": \"" + kStorageUuid + "\"}"), "MissingField", "MissingField", "", ""},
        // Bytes that would read as UTF-8 in a file that says they are not: read so, they would change.
        {"EncodingOtherThanUtf8",
         replaceFirst(xmlPair(xmlProperty("Address", "String", "/\xC3\xA9")), "encoding=\"UTF-8\"",
                      "encoding=\"ISO-8859-1\""),
         std::string("\xFF\xFE{\0}\0", 6), "UnexpectedContent", "MalformedJson", "line 1", ""},
        // A reader of UTF-8 alone: a document in UTF-16 is refused as such, not misread.
        {"Utf16ByteOrderMark", std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), std::string("\xFE\xFF\0{\0}", 6),
         "UnexpectedContent", "MalformedJson", "line 1", ""},
        {"UnexpectedContent", xml(xmlElement("vesk.ArtifactStorage", kStorageUuid, "<colour/>\n")),
         json("{\"class\": \"vesk.ArtifactStorage\", \"uuid\": \"" + kStorageUuid + "\", \"colour\": 1}"),
         "UnexpectedContent", "UnexpectedContent", "", ""},
    };
}

// The parameter is a row and a format, so a row runs twice, once per format, and each run reads
// only the fields of its own format.
class BadFileTest : public ::testing::TestWithParam<std::tuple<BadFile, const Format*>> {};

// Looks at the error text from three sides: it begins with the expected id, it names the file, and
// it contains the place the row asks for.
TEST_P(BadFileTest, GetsItsOwnClearError) {
    // Named apart: clang-14 cannot capture a structured binding in a lambda.
    const BadFile& bad = std::get<0>(GetParam());
    const Format* format = std::get<1>(GetParam());
    // Compares addresses, so xmlFormat() has to return the same object at each call. The same
    // holds for the instantiation below, which stores these addresses as parameters.
    const bool isXml = format == &xmlFormat();
    ScratchDir dir;
    const std::string path = dir.file(std::string("bad") + format->extension);
    writeText(path, isXml ? bad.xml : bad.json);
    // The load goes into no given target, since the model is of no interest here; only the error's
    // text is kept.
    const std::string described = describedErrorOf([&] { load(*format, path); });
    // rfind with position 0 matches at the start only. The "(" closes the id, so that a longer id
    // with the same beginning does not pass: the Empty row wants a text starting with
    // "rkx:io:EmptyFile(".
    EXPECT_EQ(described.rfind("rkx:io:" + (isXml ? bad.xmlId : bad.jsonId) + "(", 0), 0u) << described;
    EXPECT_NE(described.find(path), std::string::npos) << described;
    // An empty where is found at position 0 of whatever text, so rows that ask for no place pass
    // this check.
    EXPECT_NE(described.find(isXml ? bad.xmlWhere : bad.jsonWhere), std::string::npos) << described;
}

// Combine makes the product of rows and formats; a new row needs no further registration.
INSTANTIATE_TEST_SUITE_P(Table, BadFileTest,
                         ::testing::Combine(::testing::ValuesIn(badFiles()),
                                            ::testing::Values(&xmlFormat(), &jsonFormat())),
                         [](const auto& p) {
                             // Label and format name together keep the names apart, as a label
                             // occurs once per format.
                             return std::get<0>(p.param).label + std::get<1>(p.param)->name;
                         });

// The parameter is the format alone. gtest makes a new fixture for each test, so each has its own
// scratch directory and file() gives the same path throughout one test.
class ParserErrors : public ::testing::TestWithParam<const Format*> {
protected:
    const Format& format() const { return *GetParam(); }
    std::string file() const { return dir.file(std::string("model") + format().extension); }
    // The valid document in the format under test. Tests start from it so that the error they see
    // comes from their own setup and not from the text.
    std::string pair() const { return &format() == &xmlFormat() ? xmlPair() : jsonPair(); }
    ScratchDir dir;
};

// Nothing is written beforehand: the first path has no file behind it, and the second is made from
// an empty file name. Both must end in the same id instead of counting as an empty file.
TEST_P(ParserErrors, FilesThatCannotBeReadAreNamed) {
    EXPECT_EQ(errorIdOf([&] { load(format(), file()); }), "rkx:io:ReadFailed");
    EXPECT_EQ(errorIdOf([&] { load(format(), dir.file("")); }), "rkx:io:ReadFailed");
}

TEST_P(ParserErrors, NeedATargetModel) {
    // A valid file is in place, so the missing model is the only thing left to complain about.
    writeText(file(), pair());
    auto parser = format().parser();
    // Calls the parser directly, because the point is the 0 passed where the target model belongs.
    EXPECT_EQ(errorIdOf([&] { parser->parseFile(u16(file()), 0); }), "rkx:io:NoTargetModel");
}

// The uuid is taken before the parse starts, unlike in the DuplicateElementUuid row, where both
// holders stand in the file.
TEST_P(ParserErrors, RefuseAnElementUuidTheTargetHolds) {
    writeText(file(), pair());
    Model target = Model::create();
    const Uuid taken = boost::uuids::string_generator()(kArtifactUuid);
    // Of another class than the vesk.Artifact in the file: the uuid alone makes the clash. The
    // storage's uuid is still free, so the error must point to element 2.
    target->createElement(vesk::TaskEvidence::metaClass(), &taken, nullptr);
    const std::string described = describedErrorOf([&] { load(format(), file(), target); });
    EXPECT_EQ(described.rfind("rkx:io:DuplicateElementUuid(", 0), 0u) << described;
    EXPECT_NE(described.find("element 2"), std::string::npos) << described;
}

// Characters below U+0020 other than TAB, LF and CR are no XML and no JSON text; the writers put
// such texts in hex.
TEST_P(ParserErrors, ControlCharactersInATextAreRefused) {
    const bool isXml = &format() == &xmlFormat();
    // The byte 0x01 goes into the file raw, not as an escape or a character reference.
    writeText(file(), isXml ? xmlPair(xmlProperty("Address", "String", "/a\x01"))
                            : jsonPair(",\n" + jsonProperty("Address", "String", "\"/a\x01\"")));
    EXPECT_EQ(errorIdOf([&] { load(format(), file()); }),
              isXml ? "rkx:io:MalformedXml" : "rkx:io:MalformedJson");
}

// Callers who want all or nothing parse into a scratch model; the parser itself does not undo.
TEST_P(ParserErrors, KeepWhatWasAddedBeforeTheError) {
    const bool isXml = &format() == &xmlFormat();
    // The unknown property sits in the second element, so the storage before it has already been
    // read completely when the parse stops.
    writeText(file(), isXml ? xmlPair(xmlProperty("Colour", "String", "red"))
                            : jsonPair(",\n" + jsonProperty("Colour", "String", "\"red\"")));
    Model target = Model::create();
    EXPECT_EQ(errorIdOf([&] { load(format(), file(), target); }), "rkx:io:UnknownProperty");
    // Has to be an ASSERT, since the next line reads element 0. A size of 1 also says that the
    // artifact with the unknown property did not stay in the model.
    ASSERT_EQ(target->size(), 1u);
    EXPECT_EQ(&elementsOf(target)[0].get()->metaClass(), &vesk::ArtifactStorage::metaClass());
}

// formatName supplies the name for each format, so a failure shows which of the two parsers it
// came from.
INSTANTIATE_TEST_SUITE_P(Formats, ParserErrors, ::testing::Values(&xmlFormat(), &jsonFormat()), formatName);

} // namespace
} // namespace rk::ixo::io::test
