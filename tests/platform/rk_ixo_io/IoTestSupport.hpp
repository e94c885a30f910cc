#pragma once

#include "support/ScratchDir.hpp"

#include <rk/ixo/Model.hpp>
#include <rk/ixo/io/Parser.hpp>
#include <rk/ixo/io/Serializer.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rk::ixo::io::test {

// One of the two document formats, as the tests drive it.
struct Format {
    const char* name;
    const char* extension;
    std::function<std::unique_ptr<Serializer>()> serializer;
    std::function<std::unique_ptr<Parser>()> parser;
};
const Format& xmlFormat();
const Format& jsonFormat();
std::string formatName(const testing::TestParamInfo<const Format*>& info);

using vesk::qrv::test::ScratchDir;

std::u16string u16(const std::string& path);
void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

void save(const Format& format, const Model& model, const std::string& path);
// Parses into the target, a fresh model when none is given.
Model load(const Format& format, const std::string& path, Model target = Model());

// The message id and the described message a call raises; empty when it raises none.
std::string errorIdOf(const std::function<void()>& f);
std::string describedErrorOf(const std::function<void()>& f);

// Equal texts; a failure shows the first line that differs instead of both texts whole.
void expectSameText(const std::string& expected, const std::string& actual);

// Every element in model order.
std::vector<ModelElement> elementsOf(const Model& model);

// Same elements in the same order: class, element uuid and every property's value, references by
// the element uuid of their target.
void expectSameModel(const Model& expected, const Model& actual);

} // namespace rk::ixo::io::test
