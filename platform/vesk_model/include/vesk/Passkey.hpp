#pragma once

namespace vesk {

// An access token that only T can make: members that take one are reserved to T.
template <class T> class Passkey {
    friend T;
    Passkey() = default;
};

} // namespace vesk
