/*
 * Feeds damaged and extreme input to both parsers and accepts only two endings: a successful load
 * or a message whose id starts with "rkx:io:". The tests take a saved small model and cut it,
 * overwrite bytes in it, or replace and drop its parts one by one; a separate table holds extreme
 * documents with the exact id expected. They all go through outcomeOf(), which turns a load into a
 * string, and the damage tests judge that string with isCleanOutcome(). A crash or a hang is not
 * turned into an outcome; it ends or stalls the test program itself.
 */
#include "Documents.hpp"
#include "IoTestSupport.hpp"

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/IMsgIDException.hpp>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace rk::ixo::io::test {
namespace {

using namespace doc;

// What a parse of the text ends with: "" when it succeeds, the message id when it raises one, and
// "not a message: ..." for anything else, which no input may cause.
std::string outcomeOf(const Format& format, const std::string& text, const ScratchDir& dir) {
    // The same path at each call, so the many runs of one test reuse a single file in the caller's
    // directory.
    const std::string path = dir.file(std::string("input") + format.extension);
    writeText(path, text);
    try {
        load(format, path);
    } catch (const corvel::core::except::IMsgIDException& e) {
        // Caught ahead of std::exception, so that an exception which is both still reports its id.
        return e.get_error_id();
    } catch (const std::exception& e) {
        return std::string("not a message: ") + e.what();
    }
    return "";
}

// Turns down "not a message: ..." and also ids from elsewhere, as only the "rkx:io:" beginning
// counts.
bool isCleanOutcome(const std::string& outcome) {
    return outcome.empty() || outcome.rfind("rkx:io:", 0) == 0;
}

// A small model with every kind of value, texts in both forms and references both ways.
Model smallModel() {
    Model m = Model::create();
    // The control character forces this text into the hex form, as the CR in the address below
    // does; "file" and "n" stay plain.
    vesk::ArtifactStorage s = vesk::ArtifactStorage::Builder(m).doSetCustomId("s\x01").create();
    vesk::Artifact file = vesk::Artifact::Builder(m)
                              .doSetAddress(u"/a\r.mdl")
                              .doSetStorage(s)
                              .doSetType("file")
                              .doSetCustomData(u"k", u"v\u00E9")
                              .create();
    vesk::TaskEvidence run = vesk::TaskEvidence::Builder(m).doSetTime(5).create();
    vesk::Relationship::Builder(m).doSetSourceItem(run).doSetDestinationItem(file).create();
    vesk::SymbolResolutionCriteria c =
        vesk::SymbolResolutionCriteria::Builder(m).doAddFileExtension(u".c").create();
    vesk::Slot slot = vesk::Slot::Builder(m).create();
    slot->setParentAddressResolutionCriteria(c);
    vesk::SharedProperty p = vesk::SharedProperty::Builder(m).doSetName("n").create();
    p->addAssociation(file);
    return m;
}

// Runs a test once per format on text that the real writer produced, in contrast to the
// hand-written documents of the table below.
class HostileInput : public ::testing::TestWithParam<const Format*> {
protected:
    const Format& format() const { return *GetParam(); }
    bool isXml() const { return &format() == &xmlFormat(); }
    // Builds and saves a new model at each call. Tests therefore fetch the text once and derive
    // their variants from that copy.
    std::string savedText() const {
        const std::string path = dir.file(std::string("small") + format().extension);
        save(format(), smallModel(), path);
        return readText(path);
    }
    ScratchDir dir;
};

// Tries each length from 0 up to, but not including, the position of the last byte that is not a
// newline. For "{}\n" that position is 1, so the cuts are "" and "{".
TEST_P(HostileInput, EveryCutOfAFileIsTruncatedOrEmpty) {
    const std::string text = savedText();
    // Up to the last byte of content: without only the final newline the document is whole.
    for (std::size_t n = 0; n < text.find_last_not_of('\n'); ++n) {
        const std::string outcome = outcomeOf(format(), text.substr(0, n), dir);
        // Both ids are allowed because the shortest cuts hold no content yet. An id such as
        // MalformedXml fails here: a cut file must be recognised as cut.
        ASSERT_TRUE(outcome == "rkx:io:TruncatedFile" || outcome == "rkx:io:EmptyFile")
            << "cut at " << n << ": " << outcome;
    }
}

TEST_P(HostileInput, FlippedBytesEndCleanly) {
    const std::string text = savedText();
    // A fixed seed repeats the same sequence of positions and bytes for a text of the same length.
    std::mt19937 random(20240611);
    for (int i = 0; i < 300; ++i) {
        std::string changed = text;
        // One, two or three bytes in turn, a hundred rounds of each. A byte may be replaced by
        // itself or the change may do no harm, which is why a successful parse counts as well.
        for (int k = 0; k < 1 + i % 3; ++k)
            changed[random() % changed.size()] = static_cast<char>(random() % 256);
        const std::string outcome = outcomeOf(format(), changed, dir);
        ASSERT_TRUE(isCleanOutcome(outcome)) << outcome;
    }
}

// Nesting far past anything the format has, numbers past every range, and texts where none
// belong: each stops at once with its own error.
struct Hostile {
    // Used in the test name, so unique and without blanks or punctuation.
    std::string label;
    std::string xml;
    std::string json;
    // Without "rkx:io:", which the test puts in front.
    std::string xmlId;
    std::string jsonId;
};

// Reserves the full length first, as the results are large: "<a>" repeated 200000 times is 600000
// bytes. A count of 0 gives an empty string.
std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

std::vector<Hostile> hostileInputs() {
    // Deep enough that a parser spending a stack frame on each level would be likely to run out of
    // stack instead of raising a message.
    constexpr std::size_t kDeep = 200000;
    // The value is inserted unescaped, so "<a>" in it opens real child elements inside the
    // property.
    const auto xmlAddress = [](const std::string& value) {
        return xml(xmlElement("vesk.Artifact", kArtifactUuid, xmlProperty("Address", "String", value)));
    };
    // Name and type are parameters here because the rows also aim at CustomData and not only at
    // the two properties the XML helpers cover.
    const auto jsonValue = [](const std::string& name, const std::string& type, const std::string& value) {
        return json(jsonElement("vesk.Artifact", kArtifactUuid, jsonProperty(name, type, value), true));
    };
    const auto xmlStatus = [](const std::string& value) {
        return xml(xmlElement("vesk.Artifact", kArtifactUuid, xmlProperty("StatusWord", "UInt32", value)));
    };
    // The ids follow from where a parser stops. DeepAndOpen never closes, yet its JSON is refused
    // for the value of "format" before the end is reached. "1e999" is past the largest double,
    // about 1.8e308, so it fails as JSON text, whereas 1.0 is a proper JSON number of the wrong
    // kind. In XML the number rows are all text that does not read as a UInt32, hence BadValue
    // throughout.
    return {
        {"DeepAtTheRoot", repeat("<a>", kDeep) + repeat("</a>", kDeep),
         repeat("[", kDeep) + repeat("]", kDeep), "WrongRoot", "WrongRoot"},
        {"DeepAndOpen", "<model>" + repeat("<a>", kDeep), "{\"format\": " + repeat("[", kDeep),
         "TruncatedFile", "UnknownFormat"},
        {"DeepInAValue", xmlAddress(repeat("<a>", kDeep) + repeat("</a>", kDeep)),
         jsonValue("CustomData", "TextMap", repeat("[", kDeep) + repeat("]", kDeep)), "UnexpectedContent",
         "WrongType"},
        {"DeepObjects", xmlAddress(repeat("<a x=\"1\">", kDeep) + repeat("</a>", kDeep)),
         jsonValue("Address", "String", repeat("{\"hex\": ", kDeep) + "\"\"" + repeat("}", kDeep)),
         "UnexpectedContent", "UnexpectedContent"},
        {"HugeNumber", xmlStatus("99999999999999999999999999999999"),
         jsonValue("StatusWord", "UInt32", "99999999999999999999999999999999"), "BadValue", "WrongType"},
        {"NumberOverflow", xmlStatus("1e999"), jsonValue("StatusWord", "UInt32", "1e999"), "BadValue",
         "MalformedJson"},
        {"NegativeForUnsigned", xmlStatus("-1"), jsonValue("StatusWord", "UInt32", "-1"), "BadValue",
         "BadValue"},
        {"NumberWithSpace", xmlStatus(" 1"), jsonValue("StatusWord", "UInt32", "1.0"), "BadValue",
         "WrongType"},
        {"NullEverywhere", xmlStatus(""), jsonValue("StatusWord", "UInt32", "null"), "BadValue", "WrongType"},
    };
}

// gtest finds this overload by the argument's type. Without it a failure would print the row
// itself, which can be megabytes long.
void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.label;
}

class HostileTable : public ::testing::TestWithParam<std::tuple<Hostile, const Format*>> {};

// Compares the whole outcome, so a different message fails here even though the damage tests would
// let it pass.
TEST_P(HostileTable, StopsWithItsOwnError) {
    const auto& [hostile, format] = GetParam();
    const bool isXml = format == &xmlFormat();
    ScratchDir dir;
    EXPECT_EQ(outcomeOf(*format, isXml ? hostile.xml : hostile.json, dir),
              "rkx:io:" + (isXml ? hostile.xmlId : hostile.jsonId));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileTable,
                         ::testing::Combine(::testing::ValuesIn(hostileInputs()),
                                            ::testing::Values(&xmlFormat(), &jsonFormat())),
                         [](const auto& p) {
                             // The label occurs once per format; the format's name keeps the two
                             // tests apart.
                             return std::get<0>(p.param).label + std::get<1>(p.param)->name;
                         });

// Every value of a valid document in turn replaced by one of every JSON kind, and every member
// dropped: a parse may succeed or raise its message, nothing else.
TEST(HostileJson, WrongTypesAndMissingMembersAnywhereEndCleanly) {
    // Works on the parsed tree and not on the bytes, so the text stays well-formed JSON and the
    // checks behind the JSON syntax are the ones reached.
    ScratchDir dir;
    const std::string path = dir.file("small.json");
    save(jsonFormat(), smallModel(), path);
    const nlohmann::json valid = nlohmann::json::parse(readText(path));
    // Includes near misses: 4294967296 is one past UInt32, the uuid is well formed but may name
    // nothing in the model, and {"hex": "zz"} has the shape of a hex text without hex digits.
    const nlohmann::json replacements = nlohmann::json::parse(
        R"([null, true, 0, -1, 4294967296, 1.5, "", "x", "11111111-1111-4111-8111-111111111111", [], {}, [[]], {"hex": "zz"}])");
    std::vector<nlohmann::json::json_pointer> places;
    // A std::function, so that the lambda can call itself by name. It records a place before going
    // into it: {"a": [5]} gives "", "/a" and "/a/0".
    const std::function<void(const nlohmann::json&, const nlohmann::json::json_pointer&)> walk =
        [&](const nlohmann::json& j, const nlohmann::json::json_pointer& at) {
            places.push_back(at);
            if (j.is_object())
                for (const auto& [k, v] : j.items())
                    walk(v, at / k);
            else if (j.is_array())
                for (std::size_t i = 0; i < j.size(); ++i)
                    walk(j[i], at / i);
        };
    walk(valid, nlohmann::json::json_pointer());
    for (const auto& at : places) {
        for (const nlohmann::json& r : replacements) {
            // Starts from the valid document again, so that exactly one place differs in each run.
            nlohmann::json changed = valid;
            // For the empty pointer, the first place, this replaces the entire document.
            changed[at] = r;
            const std::string outcome = outcomeOf(jsonFormat(), changed.dump(), dir);
            ASSERT_TRUE(isCleanOutcome(outcome)) << at.to_string() << " = " << r.dump() << ": " << outcome;
        }
        // The root has no parent to be dropped from.
        if (at.empty())
            continue;
        nlohmann::json changed = valid;
        changed[at.parent_pointer()].erase(changed[at.parent_pointer()].is_object()
                                               ? changed[at.parent_pointer()].find(at.back())
                                               : changed[at.parent_pointer()].begin());
        const std::string outcome = outcomeOf(jsonFormat(), changed.dump(), dir);
        ASSERT_TRUE(isCleanOutcome(outcome)) << "without " << at.to_string() << ": " << outcome;
    }
}

// The same for XML: every attribute and text replaced, every attribute and element dropped.
TEST(HostileXml, WrongValuesAndMissingPartsAnywhereEndCleanly) {
    ScratchDir dir;
    const std::string path = dir.file("small.xml");
    save(xmlFormat(), smallModel(), path);
    const std::string text = readText(path);
    // Texts that suit some attributes and not others: an abstract class name, the name of an
    // encoding and of a type, a number past UInt32, and a well-formed uuid.
    const char* replacements[] = {"",           "x",    "-1",
                                  "4294967296", "true", "11111111-1111-4111-8111-111111111111",
                                  "vesk.Item",  "hex",  "String"};
    // Parses the text anew for each change, so changes do not add up. The change gets an index
    // instead of a node, because a node found in one pugi document is of no use in another.
    const auto outcomeOfChange = [&](const std::function<void(pugi::xml_document&, std::size_t)>& change,
                                     std::size_t index) {
        pugi::xml_document d;
        // By default pugixml drops the declaration and text made only of white space, so neither
        // is counted as a node; save() writes a declaration of its own.
        d.load_string(text.c_str());
        change(d, index);
        std::ostringstream out;
        d.save(out);
        return outcomeOf(xmlFormat(), out.str(), dir);
    };
    // Nodes and attributes in document order, by index.
    const auto nodeAt = [](pugi::xml_document& d, std::size_t index) {
        std::size_t i = 0;
        pugi::xml_node found;
        const std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
            for (pugi::xml_node c : n.children()) {
                // The counter passes the index once, so the walk can run on to the end without
                // replacing what it found.
                if (i++ == index)
                    found = c;
                walk(c);
            }
        };
        walk(d);
        return found;
    };
    // Has no upper bound of its own: the first index without a node ends it.
    for (std::size_t index = 0;; ++index) {
        pugi::xml_document probe;
        probe.load_string(text.c_str());
        const pugi::xml_node n = nodeAt(probe, index);
        if (!n)
            break;
        for (const char* r : replacements) {
            const std::string outcome = outcomeOfChange(
                [&](pugi::xml_document& d, std::size_t i) {
                    pugi::xml_node target = nodeAt(d, i);
                    if (target.type() == pugi::node_pcdata)
                        target.set_value(r);
                    // The attributes of an element are set together, all to the same text. A text
                    // node has none, so the loop does nothing there.
                    for (pugi::xml_attribute a : target.attributes())
                        a.set_value(r);
                },
                index);
            ASSERT_TRUE(isCleanOutcome(outcome)) << "node " << index << " = " << r << ": " << outcome;
        }
        // Both lookups run on the same unchanged document and so find the same node. Index 0 is
        // the root element, whose removal leaves a document without any element.
        const std::string outcome = outcomeOfChange(
            [&](pugi::xml_document& d, std::size_t i) { nodeAt(d, i).parent().remove_child(nodeAt(d, i)); },
            index);
        ASSERT_TRUE(isCleanOutcome(outcome)) << "without node " << index << ": " << outcome;
    }
}

// Registers the tests of the HostileInput fixture for both formats; the HostileJson and HostileXml
// tests fix their format themselves and need no parameter.
INSTANTIATE_TEST_SUITE_P(Formats, HostileInput, ::testing::Values(&xmlFormat(), &jsonFormat()), formatName);

} // namespace
} // namespace rk::ixo::io::test
