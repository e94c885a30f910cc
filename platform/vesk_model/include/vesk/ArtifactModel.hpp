#pragma once

// The whole artifact model in one include.
#include <vesk/Artifact.hpp>
#include <vesk/ArtifactStorage.hpp>
#include <vesk/CustomDataHolder.hpp>
#include <vesk/Enums.hpp>
#include <vesk/Features.hpp>
#include <vesk/Handles.hpp>
#include <vesk/Item.hpp>
#include <vesk/MetaPackageVesk.hpp>
#include <vesk/Passkey.hpp>
#include <vesk/Relationship.hpp>
#include <vesk/ResolutionCriteria.hpp>
#include <vesk/SharedProperty.hpp>
#include <vesk/Slot.hpp>
#include <vesk/SymbolResolutionCriteria.hpp>
#include <vesk/TaskEvidence.hpp>
#include <vesk/qrv/QueryConfiguration.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>
