#include "Documents.hpp"
#include "FullModel.hpp"
#include "IoTestSupport.hpp"

#include <jw/i18n/convert.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace rk::ixo::io::test {
namespace {

class RoundTrip : public ::testing::TestWithParam<const Format*> {
protected:
    const Format& format() const { return *GetParam(); }
    std::string file(const std::string& stem = "model") const { return dir.file(stem + format().extension); }
    ScratchDir dir;
};

// Guards the fixture itself: a class or property of the artifact model that it leaves out, or at
// its default, would let a serializer that drops it pass the round trips.
TEST(FullModelFixture, SetsEveryPersistentPropertyOfEveryClass) {
    // Its getter answers the symbol strategy whatever was set.
    const std::set<std::string> exempt = {"vesk.SymbolResolutionCriteria.ResolutionType"};
    const Model full = makeFullModel();
    Model defaults = Model::create();
    for (const meta::MetaClass* c : vesk::MetaPackageVesk::getInstance().getClasses()) {
        if (c->isAbstract())
            continue;
        std::vector<ModelElement> ofClass;
        for (const ModelElement& e : elementsOf(full))
            if (&e.get()->metaClass() == c)
                ofClass.push_back(e);
        ASSERT_FALSE(ofClass.empty()) << c->getName();
        const ModelElement fresh(defaults->createElement(*c, nullptr, nullptr));
        for (const meta::Property& p : c->getAllProperties()) {
            const std::string name = c->getName() + "." + jw::i18n::to_string(p.getName());
            if (!p.isPersistent() || p.isReadOnly() || exempt.count(name) != 0)
                continue;
            bool set = false;
            for (const ModelElement& e : ofClass)
                set = set || !(e.get()->getValue(p) == fresh.get()->getValue(p));
            EXPECT_TRUE(set) << name << " keeps its default everywhere";
        }
    }
}

TEST_P(RoundTrip, GivesBackEveryElementAndProperty) {
    const Model saved = makeFullModel();
    save(format(), saved, file());
    const Model target = Model::create();
    const Uuid ownUuid = target->getUuid();
    load(format(), file(), target);
    expectSameModel(saved, target);
    EXPECT_EQ(target->getUuid(), ownUuid);
}

// A second save of the loaded model must not differ by a byte: what a load loses or reorders, or
// what a save writes in no fixed order, shows here.
TEST_P(RoundTrip, SavingTheLoadedModelGivesTheSameFile) {
    const Model saved = makeFullModel();
    save(format(), saved, file("first"));
    // Under the saved model's uuid, which the file names but a load does not apply.
    const Model target = Model::create(saved->getUuid(), ModelConstellation{}, DefaultWorkQueueFactory{});
    save(format(), load(format(), file("first"), target), file("second"));
    expectSameText(readText(file("first")), readText(file("second")));
}

TEST_P(RoundTrip, KeepsPlainTextsReadable) {
    save(format(), makeFullModel(), file());
    const std::string text = readText(file());
    EXPECT_NE(text.find("Zo\xC3\xAB"), std::string::npos);
    EXPECT_NE(text.find("controller/PID"), std::string::npos);
    for (char c : text)
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') << int(c);
}

TEST_P(RoundTrip, AnEmptyModelStaysEmpty) {
    save(format(), Model::create(), file());
    EXPECT_EQ(load(format(), file())->size(), 0u);
}

// Edge texts one by one, each in every place a text can be: a UTF-16 property, a text list, both
// sides of a text map, and (as its UTF-8 bytes where those are UTF-8) a UTF-8 property.
TEST_P(RoundTrip, EveryTextComesBackBitForBit) {
    const std::u16string texts[] = {
        u"",
        u" ",
        u"\t\n",
        u"\r",
        u"a\r\nb",
        std::u16string(1, u'\0'),
        kNulText,
        u"\x0001\x001F\x007F\x0080\x009F",
        u"\xD800",
        u"\xDFFF",
        u"\xDC00\xD800",
        u"\xD83D\xDE00",
        u"\xFFFE",
        u"\xFFFF",
        u"\xFFFD\xFEFF",
        u"&lt; <>&\"'\\ ]]>",
        u"\u00E9\u4E2D\u0645",
    };
    Model m = Model::create();
    for (const std::u16string& t : texts) {
        vesk::SymbolResolutionCriteria::Builder(m).doSetCustomCriteria(t).doAddFileExtension(t).create();
        vesk::Slot s = vesk::Slot::Builder(m).doSetAddress(t).doSetType(jw::i18n::to_string(t)).create();
        s->setCustomData(t, t);
    }
    vesk::ArtifactStorage::Builder(m)
        .doSetCustomId(std::string("\x00\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80", 10))
        .create();
    save(format(), m, file());
    expectSameModel(m, load(format(), file()));
}

// References may name elements the target model holds already; the file's own elements and the
// target's are told apart by element uuid alone.
TEST_P(RoundTrip, ReferencesReachElementsAlreadyInTheTarget) {
    Model elsewhere = Model::create();
    vesk::ArtifactStorage storage =
        vesk::ArtifactStorage::Builder(elsewhere).doSetCustomId("shared").create();
    Model m = Model::create();
    vesk::Artifact::Builder(m).doSetAddress(u"/a.mdl").doSetStorage(storage).create();
    save(format(), m, file());

    Model target = Model::create();
    const Uuid u = storage->getUuid();
    ModelElement existing(target->createElement(vesk::ArtifactStorage::metaClass(), &u, nullptr));
    load(format(), file(), target);
    ASSERT_EQ(target->size(), 2u);
    const auto loaded = vesk::handle_cast<vesk::Artifact>(elementsOf(target)[1]);
    EXPECT_EQ(ModelElement(loaded->getStorage()), existing);
}

// The file is read a piece at a time: elements, tags and texts that lie across the pieces' ends, and
// one text longer than a piece, come back whole.
TEST_P(RoundTrip, AFileOfManyPiecesComesBackWhole) {
    Model m = Model::create();
    vesk::ArtifactStorage storage = vesk::ArtifactStorage::Builder(m).doSetCustomId("s").create();
    for (int i = 0; i < 3000; ++i)
        vesk::Artifact::Builder(m)
            .doSetAddress(u"/p/f" + jw::i18n::to_ustring(std::to_string(i)) + u"\u00E9.mdl")
            .doSetStorage(storage)
            .create();
    vesk::Artifact::Builder(m).doSetAddress(std::u16string(300000, u'a') + u"\u20AC").create();
    save(format(), m, file());
    ASSERT_GT(readText(file()).size(), 1u << 18);
    expectSameModel(m, load(format(), file()));
}

// What other writers of XML may use where ours writes plain text: each document's artifact has the
// address "/a<&>\"'\nb" and a smiling face.
TEST(XmlForms, ReadAsTheTextTheyStandFor) {
    using namespace doc;
    // Ending in a character outside the basic plane, as it is or as a reference.
    const auto withAddress = [](const std::string& address, const std::string& last = "\xF0\x9F\x98\x80") {
        return xmlPair(xmlProperty("Address", "String", address + last));
    };
    const auto replaceAll = [](std::string s, const std::string& from, const std::string& to) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    const std::string plain = withAddress("/a&lt;&amp;&gt;\"'\nb");
    const std::pair<const char*, std::string> forms[] = {
        {"entities", withAddress("/a&lt;&amp;&gt;&quot;&apos;\nb")},
        {"character references", withAddress("&#47;a&#x3C;&#38;>\"'&#10;b", "&#x1F600;")},
        {"decimal character references", withAddress("&#47;a&#60;&#38;>\"'&#10;b", "&#128512;")},
        {"a CDATA section", withAddress("/a<![CDATA[<&>\"']]>\nb")},
        {"comments inside the text", withAddress("/a&lt;<!-- x -->&amp;&gt;\"'<!---->\nb")},
        {"CR LF line ends", replaceAll(plain, "\n", "\r\n")},
        {"CR line ends", replaceAll(plain, "\n", "\r")},
        {"single quotes", replaceAll(withAddress("/a&lt;&amp;&gt;&quot;'\nb"), "\"", "'")},
        {"a byte-order mark", "\xEF\xBB\xBF" + plain},
        {"a declaration in other words",
         replaceAll(plain, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                    "<?xml version='1.0'  encoding = 'utf-8' standalone='yes' ?>")},
        {"no declaration", plain.substr(plain.find("?>") + 3)},
        {"a declaration of US-ASCII", replaceAll(plain, "UTF-8", "US-ASCII")},
        {"a document type, comments and instructions",
         replaceAll(plain, "<model ", "<!DOCTYPE model [<!ENTITY x \"y\">]>\n<!-- c --><?pi x?><model ") +
             "<!-- after -->\n"},
        {"a document type whose subset holds quotes in comments and instructions",
         replaceAll(
             plain, "<model ",
             "<!DOCTYPE model [\n<!-- the model's own -->\n<?note \"?>\n<!ENTITY x \"y\">\n]>\n<model ")},
        {"space inside the tags",
         replaceAll(replaceAll(plain, "\">", "\" >"), "</property>", "</property >")},
    };
    ScratchDir dir;
    for (const auto& [label, text] : forms) {
        SCOPED_TRACE(label);
        const std::string path = dir.file("forms.xml");
        writeText(path, text);
        Model m;
        ASSERT_NO_THROW(m = load(xmlFormat(), path));
        ASSERT_EQ(m->size(), 2u);
        EXPECT_EQ(vesk::handle_cast<vesk::Artifact>(elementsOf(m)[1])->getAddress(),
                  u"/a<&>\"'\nb\U0001F600");
    }
}

// What other writers of JSON may make of our file: objects are unordered, so a library that sorts
// keys, or keeps them in another order, writes the same document.
TEST(JsonForms, ReadAsTheModelTheyStandFor) {
    using Ordered = nlohmann::ordered_json;
    const std::function<Ordered(const Ordered&)> reversedKeys = [&](const Ordered& j) {
        if (j.is_object()) {
            Ordered out = Ordered::object();
            for (auto it = j.rbegin(); it != j.rend(); ++it)
                out[it.key()] = reversedKeys(it.value());
            return out;
        }
        Ordered out = j;
        if (j.is_array())
            for (std::size_t i = 0; i < j.size(); ++i)
                out[i] = reversedKeys(j[i]);
        return out;
    };
    const auto replaceAll = [](std::string s, const std::string& from, const std::string& to) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    ScratchDir dir;
    const Model saved = makeFullModel();
    save(jsonFormat(), saved, dir.file("ours.json"));
    const std::string ours = readText(dir.file("ours.json"));
    const std::pair<const char*, std::string> forms[] = {
        {"keys sorted", nlohmann::json::parse(ours).dump(2)},
        {"keys sorted, every other character escaped", nlohmann::json::parse(ours).dump(-1, ' ', true)},
        {"keys in reverse order", reversedKeys(Ordered::parse(ours)).dump(1, '\t')},
        {"no space at all", Ordered::parse(ours).dump()},
        {"CR LF line ends and tabs", replaceAll(replaceAll(ours, "\n  ", "\n\t"), "\n", "\r\n")},
        {"a byte-order mark", "\xEF\xBB\xBF" + ours},
    };
    for (const auto& [label, text] : forms) {
        SCOPED_TRACE(label);
        const std::string path = dir.file("forms.json");
        writeText(path, text);
        Model m;
        const std::string error = describedErrorOf([&] { m = load(jsonFormat(), path); });
        EXPECT_EQ(error, "");
        if (error.empty())
            expectSameModel(saved, m);
    }
}

// Read in our order, such documents are refused as they would be in it.
TEST(JsonForms, InAnotherOrderAreRefusedForWhatTheyLack) {
    using namespace doc;
    const std::string artifact = "{\"properties\": {}, \"uuid\": \"" + kArtifactUuid + "\"";
    const std::pair<std::string, const char*> documents[] = {
        {"{\"elements\": [], \"package\": \"vesk\", \"packageVersion\": \"1.0\"}", "rkx:io:UnknownFormat"},
        {"{\"elements\": [], \"format\": \"rk.ixo.model\", \"formatVersion\": 1, \"packageVersion\": "
         "\"1.0\"}",
         "rkx:io:MissingField"},
        {"{\"elements\": [], \"format\": \"rk.ixo.model\", \"package\": \"vesk\", \"packageVersion\": "
         "\"1.0\"}",
         "rkx:io:UnsupportedFormatVersion"},
        {json(artifact + "}"), "rkx:io:MissingField"},
        {json(artifact + ", \"class\": \"vesk.Nothing\"}"), "rkx:io:UnknownClass"},
        {"{\"elements\": [" + artifact + ", \"class\": \"vesk.Artifact\", \"properties\": {}}], " +
             kJsonHeader + "}",
         "rkx:io:UnexpectedContent"},
    };
    ScratchDir dir;
    for (const auto& [text, error] : documents) {
        SCOPED_TRACE(text);
        const std::string path = dir.file("refused.json");
        writeText(path, text);
        EXPECT_EQ(errorIdOf([&] { load(jsonFormat(), path); }), error);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(&xmlFormat(), &jsonFormat()), formatName);

} // namespace
} // namespace rk::ixo::io::test
