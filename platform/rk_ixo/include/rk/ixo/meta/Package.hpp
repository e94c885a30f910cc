#pragma once

#include <rk/ixo/meta/MetaClass.hpp>

#include <string>
#include <vector>

namespace rk::ixo::meta {

// A named group of meta classes with a version; stores and files record the version they were
// written under. Every package joins a process-wide registry while it lives, so that files can name
// the package of their elements' classes and readers can find it again.
class Package {
public:
    Package(std::string name, std::string version);
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    virtual ~Package();

    const std::string& getName() const { return name_; }
    const std::string& getVersion() const { return version_; }
    const std::vector<const MetaClass*>& getClasses() const { return classes_; }

    // The living package of that name; null when there is none.
    static const Package* findByName(const std::string& name);
    // The living package that holds the class; null when none does.
    static const Package* findOwner(const MetaClass& metaClass);

protected:
    void addClass(const MetaClass& c) { classes_.push_back(&c); }

private:
    std::string name_;
    std::string version_;
    std::vector<const MetaClass*> classes_;
};

// The framework's own package: the generic element and the model.
class FrameworkPackage : public Package {
public:
    static const FrameworkPackage& getInstance();

    const MetaClass& modelElement() const { return modelElement_; }
    const MetaClass& model() const { return model_; }

private:
    FrameworkPackage();
    MetaClass modelElement_;
    MetaClass model_;
};

} // namespace rk::ixo::meta
