#pragma once

// The whole host class system, as the module and the host see it.
#include <kelo/HostError.hpp>
#include <kelo/Interned.hpp>
#include <kelo/KOBClass.hpp>
#include <kelo/KOBClassBuilder.hpp>
#include <kelo/KOBClassInfo.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/KOBMethodInfo.hpp>
#include <kelo/KOBPackage.hpp>
#include <kelo/KOBValue.hpp>
#include <kelo/ObjectManager.hpp>
#include <kelo/evArray.hpp>
#include <kelo/factory/BindingRegistry.hpp>
#include <kelo/factory/KeloFactoryClassInfo.hpp>
#include <kelo/factory/KeloMethod.hpp>
#include <kelo/factory/Property.hpp>
#include <kelo/factory/References.hpp>
#include <kelo/factory/StdShareable.hpp>
#include <kelo/factory/Strings.hpp>
#include <kelo/factory/Wrappable.hpp>
