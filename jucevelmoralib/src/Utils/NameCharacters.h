#pragma once
// The characters a user may type into names (presets, banks, types, playlists, tags) and, with the extra
// set, into free texts such as comments and subtypes.

namespace JuceVelmoraLib
{
inline constexpr const char* NameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr const char* ExtraTextCharacters = "+,;:!?=<>#/\\\"";
} // namespace JuceVelmoraLib
