#pragma once

// Named attributes of widgets and drawables. Every class that has them derives from AttributesHolder and
// hands out one process-wide AttributeTable: per name, the value type, the default, a getter and a setter
// that work on any instance through the holder base. A derived class's table starts as a copy of its base
// class's table; an entry of the same name replaces the inherited one.
//
//     const AttributeTable& Knob::GetAttributeTable() const
//     {
//         static const AttributeTable table = [this]
//         {
//             AttributeTable t("knob", SmartComponent::GetAttributeTable());
//             t.AddMember("sensitivity", &Knob::mSensitivity, 1.0f);
//             return t;
//         }();
//         return table;
//     }

#include "jucevelmoralib/src/Attributes/AttributeValue.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace JuceVelmoraLib
{
class AttributeTable;

class AttributesHolder
{
public:
    virtual ~AttributesHolder();

    // The table of the object's most derived class; the same object for every instance of a class.
    virtual const AttributeTable& GetAttributeTable() const = 0;

    // Takes over the source's copyable attributes (those without AttributeFlags::NotCopied): from a holder
    // of the same class every entry, else the entries whose name and type both tables have. A value equal
    // to the current one is not set again.
    void CopyAttributesFrom(const AttributesHolder& source);

    // Called by member setters after a stored value changed. The default repaints the holder when it is a
    // toolkit component; a drawable forwards to its repaint handler.
    virtual void RepaintForAttributeChange();
};

namespace AttributeFlags
{
enum : int
{
    None = 0,
    // Refused by the attribute slots.
    ReadOnly = 1,
    // Left out by AttributesHolder::CopyAttributesFrom.
    NotCopied = 2,
    // The value is the image name of one of the component's image roles.
    ImageRole = 4
};
} // namespace AttributeFlags

struct AttributeDescription
{
    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    // (XML value text, owner name for messages) -> value, for enumerated attributes.
    using Parser = std::function<AttributeValue(std::string_view, std::string_view)>;

    AttributeType mType = AttributeType::Int;
    AttributeValue mDefault = AttributeValue(0);
    Getter mGetter;
    Setter mSetter;
    Parser mParser;
    int mFlags = AttributeFlags::None;

    bool IsReadOnly() const noexcept { return (mFlags & AttributeFlags::ReadOnly) != 0; }
    bool IsCopied() const noexcept { return (mFlags & AttributeFlags::NotCopied) == 0; }
    bool IsImageRole() const noexcept { return (mFlags & AttributeFlags::ImageRole) != 0; }
};

// Names hashed where they lie: a std::string_view lookup copies nothing.
struct AttributeNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

// The holder as the class an entry was declared for; std::bad_cast when it is another.
template <class Holder>
Holder& AttributeHolderAs(AttributesHolder& holder)
{
    if constexpr (std::is_same_v<Holder, AttributesHolder>)
        return holder;
    else
        return dynamic_cast<Holder&>(holder);
}
template <class Holder>
const Holder& AttributeHolderAs(const AttributesHolder& holder)
{
    if constexpr (std::is_same_v<Holder, AttributesHolder>)
        return holder;
    else
        return dynamic_cast<const Holder&>(holder);
}

class AttributeTable
{
public:
    using Entries = std::unordered_map<std::string, AttributeDescription, AttributeNameHash, std::equal_to<>>;
    // The member holder inside a holder, for sub-table entries.
    using MemberLocator = std::function<AttributesHolder&(AttributesHolder&)>;

    explicit AttributeTable(std::string name);
    // A copy of the base class's table under the derived class's name.
    AttributeTable(std::string name, const AttributeTable& base);

    const std::string& GetName() const noexcept { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    // Throws std::out_of_range "attribute <name> not found.".
    const AttributeDescription& GetAttribute(std::string_view name) const;
    // Null when the table has no such entry.
    const AttributeDescription* FindAttribute(std::string_view name) const noexcept;
    bool Contains(std::string_view name) const noexcept { return FindAttribute(name) != nullptr; }

    // The entry of that name, inserted empty when missing, for assignment.
    AttributeDescription& operator[](std::string_view name);

    const Entries& GetEntries() const noexcept { return mEntries; }
    Entries::const_iterator begin() const noexcept { return mEntries.begin(); }
    Entries::const_iterator end() const noexcept { return mEntries.end(); }
    size_t size() const noexcept { return mEntries.size(); }

    // A member variable: the getter reads it; the setter converts the value, and stores it and repaints
    // only when it differs (a NaN never equals). Types: bool, int, unsigned, float, double, std::string,
    // juce::Colour. A string member's getter returns a reference to the member.
    template <class Holder, class T>
    AttributeTable& AddMember(std::string name, T Holder::*member, std::type_identity_t<T> defaultValue = T {});

    // Getter and setter functions of the class (member function pointers are called virtually, or any
    // callables taking the holder). T is the attribute's type: bool, int, unsigned, float, double,
    // std::string or juce::Colour. A getter returning a string reference gives a string-reference value.
    template <class Holder, class T, class Get, class Set>
    AttributeTable& AddAccessors(std::string name, Get getter, Set setter, std::type_identity_t<T> defaultValue);

    // One entry per entry of the member's table, named prefix + name, with its type, default, parser and
    // flags. Each access looks the name up again in the member's own table, so the entry follows the
    // member's actual class.
    AttributeTable& AddSubTable(std::string_view prefix, MemberLocator locate, const AttributeTable& memberTable);
    template <class Holder, class Member>
    AttributeTable& AddSubTable(std::string_view prefix, Member Holder::*member, const AttributeTable& memberTable);

    // An image role of the holder class, which offers GetImagePath(role) and SetImagePathAndLoad(role, name):
    // type String, default "", flag ImageRole.
    template <class Holder>
    AttributeTable& AddImageAttribute(std::string name);

    // A fixed value: read-only and not copied; the setter does nothing.
    AttributeTable& AddConstantAttribute(std::string name, AttributeValue value);

private:
    AttributeTable& Put(std::string name, AttributeDescription description);

    std::string mName;
    Entries mEntries;
};

template <class Holder, class T>
AttributeTable& AttributeTable::AddMember(std::string name, T Holder::*member, std::type_identity_t<T> defaultValue)
{
    AttributeDescription description;
    description.mType = AttributeTypeOf<T>();
    description.mDefault = AttributeValue(defaultValue);
    description.mGetter = [member](const AttributesHolder& holder) -> AttributeValue {
        const T& value = AttributeHolderAs<Holder>(holder).*member;
        if constexpr (std::is_same_v<T, std::string>)
            return AttributeValue::RefTo(value);
        else
            return AttributeValue(value);
    };
    description.mSetter = [member](AttributesHolder& holder, const AttributeValue& value) {
        T converted = ReadAttributeAs<T>(value);
        T& stored = AttributeHolderAs<Holder>(holder).*member;
        if (stored == converted)
            return;
        stored = std::move(converted);
        holder.RepaintForAttributeChange();
    };
    return Put(std::move(name), std::move(description));
}

template <class Holder, class T, class Get, class Set>
AttributeTable& AttributeTable::AddAccessors(std::string name, Get getter, Set setter,
                                             std::type_identity_t<T> defaultValue)
{
    AttributeDescription description;
    description.mType = AttributeTypeOf<T>();
    description.mDefault = AttributeValue(defaultValue);
    description.mGetter = [getter](const AttributesHolder& holder) -> AttributeValue {
        using Result = std::invoke_result_t<const Get&, const Holder&>;
        if constexpr (std::is_same_v<Result, const std::string&> || std::is_same_v<Result, std::string&>)
            return AttributeValue::RefTo(std::invoke(getter, AttributeHolderAs<Holder>(holder)));
        else
            return AttributeValue(static_cast<T>(std::invoke(getter, AttributeHolderAs<Holder>(holder))));
    };
    description.mSetter = [setter](AttributesHolder& holder, const AttributeValue& value) {
        T converted = ReadAttributeAs<T>(value);
        std::invoke(setter, AttributeHolderAs<Holder>(holder), std::move(converted));
    };
    return Put(std::move(name), std::move(description));
}

template <class Holder, class Member>
AttributeTable& AttributeTable::AddSubTable(std::string_view prefix, Member Holder::*member,
                                            const AttributeTable& memberTable)
{
    static_assert(std::is_base_of_v<AttributesHolder, Member>, "a sub-table's member must be an attribute holder");
    return AddSubTable(
        prefix,
        [member](AttributesHolder& holder) -> AttributesHolder& { return AttributeHolderAs<Holder>(holder).*member; },
        memberTable);
}

template <class Holder>
AttributeTable& AttributeTable::AddImageAttribute(std::string name)
{
    AttributeDescription description;
    description.mType = AttributeType::String;
    description.mDefault = AttributeValue(std::string());
    description.mFlags = AttributeFlags::ImageRole;
    description.mGetter = [name](const AttributesHolder& holder) -> AttributeValue {
        return AttributeValue(std::string(AttributeHolderAs<Holder>(holder).GetImagePath(name)));
    };
    description.mSetter = [name](AttributesHolder& holder, const AttributeValue& value) {
        AttributeHolderAs<Holder>(holder).SetImagePathAndLoad(name, value.GetString());
    };
    return Put(std::move(name), std::move(description));
}
} // namespace JuceVelmoraLib
