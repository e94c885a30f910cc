#pragma once

#include <rk/ixo/meta/MetaClass.hpp>
#include <rk/ixo/meta/Package.hpp>

#include <string>
#include <vector>

namespace zel_datasource::detail {

// The tables of a store for the classes of one package, read off its meta classes: a column for
// each key property (by name, shared by the classes that have a property of that name) and rows of
// a link table for each key reference list. A store records the text of its layout; one of
// another layout is of another version.
class StoreLayout {
public:
    explicit StoreLayout(const rk::ixo::meta::Package& package);

    // Key column names, "k_" and the property name, sorted; and the link names.
    const std::vector<std::string>& columns() const { return columns_; }
    const std::vector<std::string>& links() const { return links_; }
    // The column of a key property; -1 when the property has none (a list, or not a key).
    int columnOf(const rk::ixo::meta::Property& property) const;
    bool isLink(const rk::ixo::meta::Property& property) const;

    // What the store records of the layout, to recognise it again.
    std::string text() const;
    // The statements that make the tables.
    std::string schema() const;

    // An SQL identifier in double quotes.
    static std::string quoted(const std::string& name);

private:
    std::vector<std::string> columns_;
    std::vector<std::string> links_;
};

} // namespace zel_datasource::detail
