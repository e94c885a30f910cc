#pragma once

#include <lumvrex/BaseMsgID.hpp>

#include <string>

// Messages of catalog "vyt_zel:datasource".
namespace zel_datasource::msg {

struct PackageVersionMismatch : lumvrex::BaseMsgID {
    PackageVersionMismatch(const std::string& stored, const std::string& expected)
        : BaseMsgID("vyt_zel:datasource", "PackageVersionMismatch", 2) {
        args[0] = stored;
        args[1] = expected;
    }
};

// The file is there but is not a store of this library (empty, garbage, another database).
struct NotAStore : lumvrex::BaseMsgID {
    NotAStore(const std::string& path, const std::string& reason)
        : BaseMsgID("vyt_zel:datasource", "NotAStore", 2) {
        args[0] = path;
        args[1] = reason;
    }
};

struct CannotOpen : lumvrex::BaseMsgID {
    CannotOpen(const std::string& path, const std::string& reason)
        : BaseMsgID("vyt_zel:datasource", "CannotOpen", 2) {
        args[0] = path;
        args[1] = reason;
    }
};

// Another graph writes to the store: in this process or in another one.
struct StoreInUse : lumvrex::BaseMsgID {
    explicit StoreInUse(const std::string& path) : BaseMsgID("vyt_zel:datasource", "StoreInUse", 1) {
        args[0] = path;
    }
};

struct WriteFailed : lumvrex::BaseMsgID {
    explicit WriteFailed(const std::string& reason) : BaseMsgID("vyt_zel:datasource", "WriteFailed", 1) {
        args[0] = reason;
    }
};

struct ReadFailed : lumvrex::BaseMsgID {
    explicit ReadFailed(const std::string& reason) : BaseMsgID("vyt_zel:datasource", "ReadFailed", 1) {
        args[0] = reason;
    }
};

// A row that does not decode: the file was changed behind the store's back.
struct CorruptStore : lumvrex::BaseMsgID {
    explicit CorruptStore(const std::string& detail) : BaseMsgID("vyt_zel:datasource", "CorruptStore", 1) {
        args[0] = detail;
    }
};

} // namespace zel_datasource::msg
