/*
 * Helpers for tests that check a store file through models attached to it. A test names a file in
 * the scratch folder, attaches a model to it, and looks elements up by uuid through a query; raw
 * bytes and caught error ids serve the tests of files that must be refused.
 */
#pragma once

#include "support/ScratchDir.hpp"

#include <vesk/ArtifactModel.hpp>
#include <zel_datasource/DataSource.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace storetest {

// A fresh folder per test; the store file lives in it.
class StoreTest : public ::testing::Test {
protected:
    std::u16string path(const char* name = "store.db") const { return dir_.u16(name); }

    // A model attached to the store: lazy to the model, writing through unless told otherwise.
    static rk::ixo::Model open(const std::u16string& file, int toDataSource = 1) {
        rk::ixo::Model m = rk::ixo::Model::create();
        zel_datasource::DataSource::create(file, m, 2, toDataSource, 0);
        return m;
    }

    static std::string bytesOf(const std::u16string& file) {
        std::ifstream in(jw::i18n::to_string(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // An exception of another type passes through and fails the test. An empty result means that
    // nothing was raised.
    static std::string errorIdOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const corvel::core::except::IMsgIDException& e) {
            return e.get_error_id();
        }
        return "";
    }

    // The handle is empty when no element of class T has this uuid, so tests can use it as a
    // condition.
    template <class T> static T byId(const rk::ixo::Model& m, const rk::ixo::Uuid& id) {
        rk::ixo::query::Query<T> q(m);
        q.constrain(T::id(), 0, rk::ixo::Value(rk::ixo::meta::Type::uuid(), id));
        return q.singleResult();
    }

    vesk::qrv::test::ScratchDir dir_{"zel"};
};

} // namespace storetest
