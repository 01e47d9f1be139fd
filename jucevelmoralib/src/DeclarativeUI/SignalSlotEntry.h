#pragma once

// One named entry of a signal or slot registry, and the signatures an entry may have.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>

namespace JuceVelmoraLib::DeclarativeUI
{
// Every signature returns nothing; the values are fixed (the connector prints their names).
enum class SignalType : int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_int_int = 3,
    e_void_int_float = 4,
    e_void_string = 5,
    e_void_string_string = 6,
    e_void_string_int = 7,
    e_void_string_int_int = 8,
    e_void_double = 9,
    e_void_double_double = 10,
    e_void_double_int = 11,
    e_void_string_double = 12,
    // No registration produces it.
    e_void_bytes = 13,
};

inline constexpr size_t kSignalTypeCount = 14;

// The enumerator's name ("e_void_int", ...); "" outside the table.
const char* SignalTypeName(SignalType type);

// The signal type of a signature; only the thirteen usable signatures have one.
template <typename Signature>
struct SignatureType;

#define ZORVEK_SIGNATURE_TYPE(signature, value)                \
    template <>                                                \
    struct SignatureType<signature>                            \
    {                                                          \
        static constexpr SignalType kType = SignalType::value; \
    };

ZORVEK_SIGNATURE_TYPE(void(), e_void_void)
ZORVEK_SIGNATURE_TYPE(void(int32_t), e_void_int)
ZORVEK_SIGNATURE_TYPE(void(int32_t, int32_t), e_void_int_int)
ZORVEK_SIGNATURE_TYPE(void(int32_t, int32_t, int32_t), e_void_int_int_int)
ZORVEK_SIGNATURE_TYPE(void(int32_t, float), e_void_int_float)
ZORVEK_SIGNATURE_TYPE(void(const std::string&), e_void_string)
ZORVEK_SIGNATURE_TYPE(void(const std::string&, const std::string&), e_void_string_string)
ZORVEK_SIGNATURE_TYPE(void(const std::string&, int32_t), e_void_string_int)
ZORVEK_SIGNATURE_TYPE(void(const std::string&, int32_t, int32_t), e_void_string_int_int)
ZORVEK_SIGNATURE_TYPE(void(double), e_void_double)
ZORVEK_SIGNATURE_TYPE(void(double, double), e_void_double_double)
ZORVEK_SIGNATURE_TYPE(void(double, int32_t), e_void_double_int)
ZORVEK_SIGNATURE_TYPE(void(const std::string&, double), e_void_string_double)

#undef ZORVEK_SIGNATURE_TYPE

template <typename Signature>
concept UsableSignature = requires
{
    SignatureType<Signature>::kType;
};

// The argument types of a signature as values (a text argument as std::string).
template <typename Signature>
struct SignatureArguments;

template <typename... Args>
struct SignatureArguments<void(Args...)>
{
    using Values = std::tuple<std::decay_t<Args>...>;
    static constexpr size_t kCount = sizeof...(Args);
};

// A registered signal or slot: its name, its signature and a type-erased holder (for a slot, its own copy
// of the callable). Copying an entry copies the holder.
struct SignalSlotEntry
{
    std::string mName;
    SignalType mType = SignalType::e_void_void;
    std::any mHolder;

    // The slot callable when the entry holds one of exactly that signature; null otherwise.
    template <UsableSignature Signature>
    const std::function<Signature>* GetSlotCallable() const
    {
        if (mType != SignatureType<Signature>::kType)
            return nullptr;
        return std::any_cast<std::function<Signature>>(&mHolder);
    }
};

// Names hashed and compared where they lie: a lookup copies nothing.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

using NamedMap = std::unordered_map<std::string, SignalSlotEntry, NameHash, std::equal_to<>>;

// What a registry lookup found.
enum class LookupResult
{
    Found,
    // The name is unknown and the on-demand hook declined it.
    Declined,
    // The hook accepted the name but registered nothing under it.
    NotRegistered,
};

// Shared by both registries. Insert adds the entry unless the name is taken (then false, nothing changed).
bool InsertEntry(NamedMap& entries, std::string_view name, SignalType type, std::any holder);
// Copies the entry of that name into entry, asking createOnDemand once for an unknown name; entry is left
// untouched unless Found.
template <typename Hook>
LookupResult FindEntry(const NamedMap& entries, const std::string& name, SignalSlotEntry& entry, Hook&& createOnDemand)
{
    if (const auto found = entries.find(name); found != entries.end())
    {
        entry = found->second;
        return LookupResult::Found;
    }
    if (!createOnDemand(name))
        return LookupResult::Declined;
    if (const auto found = entries.find(name); found != entries.end())
    {
        entry = found->second;
        return LookupResult::Found;
    }
    return LookupResult::NotRegistered;
}
} // namespace JuceVelmoraLib::DeclarativeUI
