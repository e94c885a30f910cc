#pragma once

namespace vesk::features {

// Whether a unit may span several models: a unit's design then stops at other units and
// components instead of at other models' top block diagrams. Read on every use.
extern bool VESKMultiModelUnit;

} // namespace vesk::features
