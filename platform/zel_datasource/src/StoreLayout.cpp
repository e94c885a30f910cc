/*
 * Reduces a package's key properties to two sorted name lists and derives everything else from
 * them: the index of a column, the test for a link, the recorded text and the SQL. The constructor
 * fills the lists and no method changes them later. Lookups go by name, so same-named keys of
 * different classes find the same column.
 */
#include "StoreLayout.hpp"

#include <jw/i18n/convert.hpp>
#include <rk/ixo/meta/Type.hpp>

#include <algorithm>

namespace zel_datasource::detail {
namespace {

using rk::ixo::meta::Property;
using rk::ixo::meta::Type;

bool isList(const Property& p) {
    return &p.getType() == &Type::referenceList();
}

std::string columnName(const Property& p) {
    // The prefix keeps property names clear of the fixed columns: a key called class becomes
    // k_class.
    return "k_" + jw::i18n::to_string(p.getName());
}

} // namespace

StoreLayout::StoreLayout(const rk::ixo::meta::Package& package) {
    for (const rk::ixo::meta::MetaClass* c : package.getClasses())
        for (const Property& p : c->getAllProperties()) {
            if (!p.isKey())
                continue;
            std::vector<std::string>& into = isList(p) ? links_ : columns_;
            std::string name = isList(p) ? jw::i18n::to_string(p.getName()) : columnName(p);
            if (std::find(into.begin(), into.end(), name) == into.end())
                into.push_back(std::move(name));
        }
    // Sorted, so that text() does not depend on the order in which the package lists its classes.
    std::sort(columns_.begin(), columns_.end());
    std::sort(links_.begin(), links_.end());
}

int StoreLayout::columnOf(const Property& property) const {
    if (!property || !property.isKey() || isList(property))
        return -1;
    auto it = std::find(columns_.begin(), columns_.end(), columnName(property));
    // Counts within columns_, not within the table: seq, uuid and class come first there, so index
    // 0 is the fourth column of zel_elements.
    return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

bool StoreLayout::isLink(const Property& property) const {
    return property && property.isKey() && isList(property) &&
           std::find(links_.begin(), links_.end(), jw::i18n::to_string(property.getName())) != links_.end();
}

std::string StoreLayout::text() const {
    // One key id and one list parts give "keys k_id; links parts". A change to this format makes
    // the text recorded in existing stores differ.
    std::string s = "keys";
    for (const std::string& c : columns_)
        s += " " + c;
    s += "; links";
    for (const std::string& l : links_)
        s += " " + l;
    return s;
}

std::string StoreLayout::quoted(const std::string& name) {
    std::string q = "\"";
    for (char ch : name)
        q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

std::string StoreLayout::schema() const {
    // The sequence is the element's place in model order and the row's key.
    std::string s = "CREATE TABLE zel_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;\n"
                    "CREATE TABLE zel_elements(seq INTEGER PRIMARY KEY, uuid BLOB NOT NULL UNIQUE, "
                    "class TEXT NOT NULL";
    // No type is declared, so SQLite keeps a key value as it is bound, without converting it.
    for (const std::string& c : columns_)
        s += ", " + quoted(c);
    s += ", data BLOB NOT NULL);\n"
         "CREATE INDEX zel_by_class ON zel_elements(class);\n";
    // A partial index: rows whose class lacks the key hold NULL and stay out of it.
    for (const std::string& c : columns_)
        s += "CREATE INDEX " + quoted("zel_by_" + c) + " ON zel_elements(" + quoted(c) + ") WHERE " +
             quoted(c) + " IS NOT NULL;\n";
    s += "CREATE TABLE zel_links(seq INTEGER NOT NULL, name TEXT NOT NULL, target BLOB NOT NULL);\n"
         "CREATE INDEX zel_links_by_target ON zel_links(target, name);\n"
         "CREATE INDEX zel_links_by_seq ON zel_links(seq);\n";
    return s;
}

} // namespace zel_datasource::detail
