/*
 * Adds a custom id and a time to what an item already carries, to record work such as a simulation
 * run. The uuid, type, relationships and named properties come from ItemImpl. The builder's
 * setters only fill its own fields and return the builder, so they chain and may come in any order
 * before create.
 */
#pragma once

#include <vesk/Item.hpp>

#include <cstdint>
#include <string>

namespace vesk {

// A record of work done on artifacts, such as a simulation run.
class TaskEvidenceImpl : public ItemImpl {
public:
    explicit TaskEvidenceImpl(const rk::ixo::meta::MetaClass& mc) : ItemImpl(mc) {}

    const std::string& getCustomId() const { return customId_; }
    void setCustomId(const std::string& customId);
    std::uint64_t getTime() const { return time_; }
    void setTime(std::uint64_t time);

    TaskEvidence copyInto(const rk::ixo::Model& model) const;

private:
    std::string customId_;
    std::uint64_t time_ = 0;
};

class TaskEvidence::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetId(const Uuid& id) {
        id_ = id;
        return *this;
    }
    Builder& doSetType(const std::string& type) {
        type_ = type;
        return *this;
    }
    Builder& doSetCustomId(const std::string& customId) {
        customId_ = customId;
        return *this;
    }
    Builder& doSetTime(std::uint64_t time) {
        time_ = time;
        return *this;
    }
    // A name given twice keeps its last value: u"seed" set to u"1" and then to u"2" leaves one
    // entry, u"2".
    Builder& doSetProperty(const std::u16string& name, const std::u16string& value) {
        namedProperties_[name] = value;
        return *this;
    }
    TaskEvidence create();

private:
    rk::ixo::Model model_;
    Uuid id_{};
    std::string type_;
    std::string customId_;
    std::uint64_t time_ = 0;
    rk::ixo::TextMap namedProperties_;
};

} // namespace vesk
