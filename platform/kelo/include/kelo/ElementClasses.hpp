#pragma once

namespace rk::ixo::meta {
class Package;
}

namespace kelo {

// Makes the host classes of a package of model element classes known to the host: one per meta
// class that names a host class, whose host objects each keep one reference on their element. A
// model package calls it once, when it is loaded; classes already known keep their records.
void registerElementClasses(const rk::ixo::meta::Package& package);

} // namespace kelo
