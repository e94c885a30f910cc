/*
 * Each struct fixes a message's catalog, key and argument count in its constructor, so code that
 * raises one passes at most the text to insert.
 */
#pragma once

#include <lumvrex/BaseMsgID.hpp>

#include <string>

// Messages the framework raises itself: catalog "rkx:messages" for models and elements,
// "rkx:query" for queries, "rkx:io" for files.
namespace rk::ixo::msg {

// #Name makes the struct's name the key, so renaming a struct changes its key too. The constructor
// fills no args, hence the Count of 0 in each use.
#define RK_IXO_MESSAGE(Name, Catalog, Count)                                                                 \
    struct Name : lumvrex::BaseMsgID {                                                                       \
        Name() : lumvrex::BaseMsgID(Catalog, #Name, Count) {}                                                \
    }

RK_IXO_MESSAGE(ModelDestroyed, "rkx:messages", 0);
RK_IXO_MESSAGE(ModelFrozen, "rkx:messages", 0);
RK_IXO_MESSAGE(DeadElement, "rkx:messages", 0);
RK_IXO_MESSAGE(AbstractClass, "rkx:messages", 0);
RK_IXO_MESSAGE(ReadOnlyProperty, "rkx:messages", 0);

#undef RK_IXO_MESSAGE

struct DuplicateElementUuid : lumvrex::BaseMsgID {
    explicit DuplicateElementUuid(const std::string& uuidText)
        : lumvrex::BaseMsgID("rkx:messages", "DuplicateElementUuid", 1) {
        // Fills the one argument that the count of 1 announces; change both together.
        args[0] = uuidText;
    }
};

// The key is a literal here, so it must be renamed by hand along with the struct.
struct UnsupportedOperation : lumvrex::BaseMsgID {
    explicit UnsupportedOperation(const std::string& what)
        : lumvrex::BaseMsgID("rkx:query", "UnsupportedOperation", 1) {
        args[0] = what;
    }
};

} // namespace rk::ixo::msg
