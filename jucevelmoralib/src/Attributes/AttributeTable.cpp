/*
 * Implements the attribute tables through which values are read, written and copied by name on any
 * AttributesHolder. A table maps names to descriptions whose getter and setter take the holder as
 * an argument, so one table serves all instances of a class. CopyAttributesFrom runs the source's
 * getters into this holder's setters, and sub-table entries forward to a member's own table.
 */
#include "jucevelmoralib/src/Attributes/AttributeTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace JuceVelmoraLib
{
AttributesHolder::~AttributesHolder() = default;

void AttributesHolder::RepaintForAttributeChange()
{
    // A cross-cast from the holder base to the component base; a holder that is no component does
    // nothing here.
    if (auto* component = dynamic_cast<juce::Component*>(this))
        component->repaint();
}

// Entries come in unspecified hash order, so setters must not rely on one another's order. Only
// NotCopied is tested: an entry flagged ReadOnly alone would still be set.
void AttributesHolder::CopyAttributesFrom(const AttributesHolder& source)
{
    const AttributeTable& own = GetAttributeTable();
    const AttributeTable& theirs = source.GetAttributeTable();
    const bool sameTable = &own == &theirs;
    for (const auto& [name, entry] : own)
    {
        if (!entry.IsCopied())
            continue;
        const AttributeDescription* sourceEntry = &entry;
        if (!sameTable)
        {
            sourceEntry = theirs.FindAttribute(name);
            if (sourceEntry == nullptr || sourceEntry->mType != entry.mType)
                continue;
        }
        const AttributeValue wanted = sourceEntry->mGetter(source);
        const AttributeValue current = entry.mGetter(*this);
        // Skipping equal values spares the setter's side effects, such as reloading an image.
        if (wanted.GetType() != current.GetType() || !current.Equals(wanted))
            entry.mSetter(*this, wanted);
    }
}

AttributeTable::AttributeTable(std::string name) : mName(std::move(name)) {}

AttributeTable::AttributeTable(std::string name, const AttributeTable& base)
    : mName(std::move(name)), mEntries(base.mEntries)
{
}

const AttributeDescription& AttributeTable::GetAttribute(std::string_view name) const
{
    if (const AttributeDescription* entry = FindAttribute(name))
        return *entry;
    throw std::out_of_range("attribute " + std::string(name) + " not found.");
}

const AttributeDescription* AttributeTable::FindAttribute(std::string_view name) const noexcept
{
    const auto found = mEntries.find(name);
    return found == mEntries.end() ? nullptr : &found->second;
}

// A new entry has empty functions, and calling one throws std::bad_function_call, so fill in
// getter and setter before use.
AttributeDescription& AttributeTable::operator[](std::string_view name)
{
    const auto found = mEntries.find(name);
    if (found != mEntries.end())
        return found->second;
    return mEntries.emplace(std::string(name), AttributeDescription {}).first->second;
}

// Replaces the whole description, which is how a derived class overrides an inherited entry.
AttributeTable& AttributeTable::Put(std::string name, AttributeDescription description)
{
    mEntries.insert_or_assign(std::move(name), std::move(description));
    return *this;
}

// With prefix "label_", the member's "text" is listed as "label_text" and forwards to "text". The
// list of names is fixed now; if the member's table at access time lacks one, GetAttribute throws
// std::out_of_range.
AttributeTable& AttributeTable::AddSubTable(std::string_view prefix, MemberLocator locate,
                                            const AttributeTable& memberTable)
{
    for (const auto& [entryName, memberEntry] : memberTable)
    {
        const std::string& name = entryName; // a lambda captures a variable, not a structured binding
        AttributeDescription description;
        description.mType = memberEntry.mType;
        description.mDefault = memberEntry.mDefault;
        description.mParser = memberEntry.mParser;
        description.mFlags = memberEntry.mFlags;
        description.mGetter = [locate, name](const AttributesHolder& holder) -> AttributeValue {
            // The locator only finds the member; reading changes nothing.
            const AttributesHolder& member = locate(const_cast<AttributesHolder&>(holder));
            return member.GetAttributeTable().GetAttribute(name).mGetter(member);
        };
        description.mSetter = [locate, name](AttributesHolder& holder, const AttributeValue& value) {
            AttributesHolder& member = locate(holder);
            member.GetAttributeTable().GetAttribute(name).mSetter(member, value);
        };
        Put(std::string(prefix) + name, std::move(description));
    }
    return *this;
}

AttributeTable& AttributeTable::AddConstantAttribute(std::string name, AttributeValue value)
{
    AttributeDescription description;
    description.mType = value.GetType();
    description.mDefault = value;
    // NotCopied keeps CopyAttributesFrom from calling the empty setter.
    description.mFlags = AttributeFlags::ReadOnly | AttributeFlags::NotCopied;
    description.mGetter = [value](const AttributesHolder&) { return value; };
    description.mSetter = [](AttributesHolder&, const AttributeValue&) {};
    return Put(std::move(name), std::move(description));
}
} // namespace JuceVelmoraLib
