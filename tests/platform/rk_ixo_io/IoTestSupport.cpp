/*
 * Helpers shared by the XML and JSON tests: they save a model to a file and load it back in either
 * format, turn raised errors into strings, and compare texts or whole models. A format carries two
 * factories, so each save or load works with a new serializer or parser and keeps nothing from the
 * call before. Comparing models lists the elements of both sides in order, then checks them pair
 * by pair.
 */
#include "IoTestSupport.hpp"

#include <rk/ixo/io/JSONParser.hpp>
#include <rk/ixo/io/JSONSerializer.hpp>
#include <rk/ixo/io/XmlParser.hpp>
#include <rk/ixo/io/XmlSerializer.hpp>
#include <rk/ixo/query/QueryCore.hpp>
#include <vesk/MetaPackageVesk.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <jw/i18n/convert.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <fstream>
#include <sstream>

namespace rk::ixo::io::test {

const Format& xmlFormat() {
    // Built once and kept for the whole run, so tests can take formats as plain pointers.
    static const Format f{"Xml", ".xml", [] { return std::make_unique<XmlSerializer>(); },
                          [] { return std::make_unique<XmlParser>(); }};
    return f;
}

const Format& jsonFormat() {
    static const Format f{"Json", ".json", [] { return std::make_unique<JSONSerializer>(); },
                          [] { return std::make_unique<JSONParser>(); }};
    return f;
}

std::string formatName(const testing::TestParamInfo<const Format*>& info) {
    return info.param->name;
}

std::u16string u16(const std::string& path) {
    return jw::i18n::to_ustring(path);
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so a read that follows sees the
    // whole text; binary mode keeps bytes such as CR LF as given.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ostringstream s;
    // A missing file gives the empty string, just as an empty one does.
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

void save(const Format& format, const Model& model, const std::string& path) {
    auto output = SerializationOutput::forFile(u16(path), log::Span::create("test"));
    format.serializer()->serialize(model, *output);
}

Model load(const Format& format, const std::string& path, Model target) {
    // Parsers know the packages made so far, and the artifact model makes its own on first use.
    vesk::MetaPackageVesk::getInstance();
    // A given target is filled in place, so the caller's own handle shows the loaded elements too.
    if (!target)
        target = Model::create();
    auto parser = format.parser();
    parser->setTargetModel(target);
    parser->parseFile(u16(path), 0);
    return target;
}

std::string errorIdOf(const std::function<void()>& f) {
    try {
        // Exceptions of other types pass through to the calling test.
        f();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return e.get_error_id();
    }
    return "";
}

std::string describedErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return e.getMessage().describe();
    }
    return "";
}

void expectSameText(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string x;
    std::string y;
    for (int line = 1; std::getline(a, x); ++line) {
        ASSERT_TRUE(std::getline(b, y)) << "ends before line " << line;
        ASSERT_EQ(x, y) << "line " << line;
    }
    // The expected lines are used up here, so one more actual line is a difference as well.
    EXPECT_FALSE(std::getline(b, y)) << "goes on past the end";
}

std::vector<ModelElement> elementsOf(const Model& model) {
    std::vector<ModelElement> out;
    query::Cursor c = query::QueryCore(model, ModelElement::metaClass(), 1).open();
    for (ModelElement e = c.next(); e; e = c.next())
        out.push_back(e);
    return out;
}

namespace {

// The word "null" cannot equal a uuid's text, so a lost reference differs from a kept one.
std::string uuidOf(const ModelElement& e) {
    return e ? boost::uuids::to_string(e.get()->getUuid()) : "null";
}

// References compare by their targets' element uuids, everything else by value.
std::vector<std::string> comparable(const Value& v) {
    // A single reference becomes a list of one: a null reference gives {"null"}, while an empty
    // reference list gives {}.
    if (v.type() == &meta::Type::reference())
        return {uuidOf(v.as<ModelElement>())};
    std::vector<std::string> uuids;
    for (const ModelElement& e : v.as<ElementList>())
        uuids.push_back(uuidOf(e));
    return uuids;
}

} // namespace

void expectSameModel(const Model& expected, const Model& actual) {
    const std::vector<ModelElement> a = elementsOf(expected);
    const std::vector<ModelElement> b = elementsOf(actual);
    // Must stop here on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const ModelElementImpl& x = *a[i].get();
        const ModelElementImpl& y = *b[i].get();
        // Stops as well, because y is read below through the properties of x's class.
        ASSERT_EQ(&x.metaClass(), &y.metaClass()) << "element " << i;
        EXPECT_EQ(x.getUuid(), y.getUuid()) << "element " << i;
        // Derived, read-only properties too: they show whether the loaded state hangs together.
        for (const meta::Property& p : x.metaClass().getAllProperties()) {
            // What only stores keep (places in collections) is compared through the collections.
            if (p.isPersistent() && !p.isInFiles())
                continue;
            const Value vx = x.getValue(p);
            const Value vy = y.getValue(p);
            // Names the property in a failure, as in
            // "vesk.SymbolResolutionCriteria.ResolutionType".
            const std::string what = x.metaClass().getName() + "." + jw::i18n::to_string(p.getName());
            const meta::Type& t = p.getType();
            if (&t == &meta::Type::reference() || &t == &meta::Type::referenceList())
                EXPECT_EQ(comparable(vx), comparable(vy)) << what;
            else
                EXPECT_TRUE(vx == vy) << what;
        }
    }
}

} // namespace rk::ixo::io::test
