#pragma once
// The parameters the plug-in adds to every instrument description (host-visible and internal ones) and the
// checks run on the declared parameters once a description has been read.
#include "wrapperlib/src/Params/ContentLoader.h"

#include <array>

namespace WrapperLib::ReservedParameters
{
// Program changes, the named browsing and hardware parameters, MPE and, for the primary description, the
// 2080 MIDI CC helpers, appended to the VST list. A missing main processor throws CException.
bool AppendVstParameters(ContentLoader& loader, ContentLoader::ParametersParsingHelper& helper, bool primary);
// The wrapper's internal parameters, appended to the internal list. A missing main processor throws.
bool AppendInternalParameters(ContentLoader& loader, ContentLoader::ParametersParsingHelper& helper);
// Keyboard-note, note-colour and mandatory-controller checks; logs and answers false on failure.
bool CheckMandatoryParameters(ContentLoader& loader);

inline constexpr size_t kHostTypeCount = 48;
// The items of "PluginHostType"; a parameter value is the host's index here.
const std::array<const char*, kHostTypeCount>& PluginHostTypeNames();
} // namespace WrapperLib::ReservedParameters
