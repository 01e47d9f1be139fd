/*
 * Holds the insert step shared by the signal and slot registries and the printable names of the
 * signal types, whose order must follow the SignalType values that index them.
 */
#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"

#include <array>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
constexpr std::array<const char*, kSignalTypeCount> kSignalTypeNames = {
    "e_void_void",          "e_void_int",           "e_void_int_int",       "e_void_int_int_int",    "e_void_int_float",
    "e_void_string",        "e_void_string_string", "e_void_string_int",    "e_void_string_int_int", "e_void_double",
    "e_void_double_double", "e_void_double_int",    "e_void_string_double", "e_void_bytes",
};
} // namespace

const char* SignalTypeName(SignalType type)
{
    // A negative value becomes a very large index here and so also fails the bound test.
    const auto index = static_cast<size_t>(type);
    return index < kSignalTypeNames.size() ? kSignalTypeNames[index] : "";
}

bool InsertEntry(NamedMap& entries, std::string_view name, SignalType type, std::any holder)
{
    if (entries.find(name) != entries.end())
        return false;
    SignalSlotEntry entry;
    // The name is kept in the entry as well as in the key, so a copied entry can still be named in
    // messages.
    entry.mName = std::string(name);
    entry.mType = type;
    entry.mHolder = std::move(holder);
    entries.emplace(std::string(name), std::move(entry));
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
