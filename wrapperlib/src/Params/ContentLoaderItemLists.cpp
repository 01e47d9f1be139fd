// Item lists of discrete parameters: named lists, list bodies, versioned lists and generated numeric runs.
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringConstants.h"
#include "basictools/Versions.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "wrapperlib/src/Params/ContentLoader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace WrapperLib
{
using xml_tools::Attribute;
using xml_tools::Node;

namespace
{
bool IsElement(const Node* node)
{
    return node->type() == rapidxml::node_element;
}

// The last attribute with this name: a repeated attribute counts once, the later one.
const Attribute* Find(const Node& element, const char* name)
{
    const Attribute* found = nullptr;
    for (const Attribute* a = element.first_attribute(name); a; a = a->next_attribute(name))
        found = a;
    return found;
}

std::string Value(const Attribute& attribute)
{
    return std::string(xml_tools::ValueOf(attribute));
}

std::string Required(const Node& element, const char* name)
{
    const Attribute* a = Find(element, name);
    if (!a)
        THROW_CEXCEPTION(std::string("Attribute (") + name + ") required not defined");
    return Value(*a);
}

ItemList& NamedList(const ContentLoader::Constants& constants, const std::string& name)
{
    auto found = constants.mItemLists.find(name);
    if (found == constants.mItemLists.end() || !found->second)
        THROW_CEXCEPTION("Item List " + name + " not existing");
    return *found->second;
}

InstrumentParamDesc& Owner(const ContentLoader::Constants& constants)
{
    if (!constants.mDescriptor)
        THROW_CEXCEPTION("Item lists need the instrument's descriptor set.");
    return *constants.mDescriptor;
}

double Evaluate(const Attribute& attribute, const ContentLoader::Constants& constants)
{
    return ArithmeticExpression::Evaluate(Value(attribute), constants.mNumericConstants);
}

int32_t NextAfter(const ItemList& list, int32_t fallback)
{
    return list.mValues.empty() ? fallback : list.mValues.back() + 1;
}

// A float as a stream writes it by default (6 significant digits).
std::string FloatText(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Six decimals, with a point whatever locale the host set.
std::string FixedText(double value)
{
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string();
}

bool IsWhole(double value)
{
    return std::isfinite(value) && std::trunc(value) == value;
}

// The leading number of the text like atof; whether it is a whole 32-bit value.
bool ReadProcessorValue(const std::string& text, int32_t& outValue)
{
    const double value = JuceVelmoraLib::ReadLeadingDouble(text.c_str());
    if (!IsWhole(value) || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    outValue = static_cast<int32_t>(value);
    return true;
}
[[noreturn]] void ThrowListTooLong(const std::string& paramName)
{
    THROW_CEXCEPTION(paramName + ": an item list of more than " + std::to_string(ContentLoader::kMaxListItems) +
                     " items is not allowed.");
}

// A run bound truncated to a 32-bit integer; a value outside that range cannot be one.
int32_t RunBound(double value, const std::string& paramName, const char* attribute)
{
    const double whole = std::trunc(value);
    if (!(whole >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          whole <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        THROW_CEXCEPTION(paramName + ": '" + attribute + "' is not a 32-bit integer: " + FixedText(value));
    return static_cast<int32_t>(whole);
}
} // namespace

void ContentLoader::ReadItemLists(const Node& root, Constants& constants, bool clear)
{
    if (clear)
        constants.mItemLists.clear();
    for (const Node* child = root.first_node("item_list"); child; child = child->next_sibling("item_list"))
    {
        const std::string name = Required(*child, "name");
        if (constants.mItemLists.count(name) != 0)
            THROW_CEXCEPTION("Duplicated Item List name " + name);
        ItemList* list = ReadUnversionnedItemList(*child, constants, std::string(), false);
        constants.mItemLists[name] = list;
    }
}

void ContentLoader::ReadParamItems(const Node& element, Constants& constants, ParamDescriptor& descriptor)
{
    const std::string& name = descriptor.mName;
    descriptor.mIsDiscrete = true;
    descriptor.mItemList = nullptr;
    descriptor.mVersionedMappings.clear();

    bool versioned = false;
    bool plain = false;
    for (const Node* child = element.first_node(); child; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        if (xml_tools::NameOf(*child) == "item_list" && child->first_attribute("version"))
            versioned = true;
        else
            plain = true;
    }
    if (versioned && plain)
        THROW_CEXCEPTION(name + ": can't have versionned item_list and normal items in the same param.");
    if (versioned)
    {
        for (const Node* child = element.first_node("item_list"); child; child = child->next_sibling("item_list"))
            ReadVersionedItemList(constants, descriptor, *child);
    }
    else
    {
        descriptor.mItemList = ReadUnversionnedItemList(element, constants, name,
                                                        descriptor.mTransmission != Transmission::NotTransmitted);
    }

    const Attribute* defaultItem = Find(element, "default_item");
    const size_t count = descriptor.mItemList ? descriptor.mItemList->Size() : 0;
    if (defaultItem && count > 0)
    {
        const int32_t index = static_cast<int32_t>(std::trunc(Evaluate(*defaultItem, constants)));
        if (index < 0 || static_cast<size_t>(index) >= count)
            THROW_CEXCEPTION(name + ": default_item " + std::to_string(index) + " invalid. Parameter has " +
                             std::to_string(count) + " discrete values.");
        const float normalised = count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
        descriptor.mDefaultValue = ParamValue(normalised);
        descriptor.mResetValue = normalised;
    }
    else
    {
        descriptor.mDefaultValue = ParamValue(0.0f);
    }
}

ItemList* ContentLoader::ReadUnversionnedItemList(const Node& element, Constants& constants,
                                                  const std::string& paramName, bool processorValuesRequired)
{
    size_t count = 0;
    const Node* only = nullptr;
    for (const Node* child = element.first_node(); child; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        ++count;
        only = child;
    }
    if (count == 1)
    {
        if (xml_tools::NameOf(*only) == "item_list")
            return &NamedList(constants, Required(*only, "name"));
        if (only->first_attribute("from"))
        {
            int32_t next = 0;
            return GetPrecomputedFromToList(nullptr, *only, paramName, constants, next);
        }
    }
    ItemList& list = Owner(constants).NewItemList();
    list.mTexts.reserve(count);
    list.mValues.reserve(count);
    int32_t counter = 0;
    ReadItemNodes(element, constants, list, paramName, processorValuesRequired, counter);
    return &list;
}

void ContentLoader::ReadItemNodes(const Node& element, Constants& constants, ItemList& list,
                                  const std::string& paramName, bool processorValuesRequired, int32_t& counter)
{
    for (const Node* child = element.first_node(); child; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        const std::string_view kind = xml_tools::NameOf(*child);
        if (kind == "if")
        {
            if (EvaluateIfCondition(*child, constants))
                ReadItemNodes(*child, constants, list, paramName, processorValuesRequired, counter);
        }
        else if (kind == "item_list")
        {
            if (child->first_attribute("version"))
                THROW_CEXCEPTION(paramName + ": can't have versionned item_list inside another item_list.");
            const ItemList& named = NamedList(constants, Required(*child, "name"));
            if (list.Size() + named.Size() > kMaxListItems)
                ThrowListTooLong(paramName);
            list.Append(named);
            counter = NextAfter(list, 0);
        }
        else if (kind == "item")
        {
            if (child->first_attribute("from"))
            {
                GetPrecomputedFromToList(&list, *child, paramName, constants, counter);
                continue;
            }
            const std::string text = Required(*child, "text");
            if (text.size() > ItemList::kMaxTextLength)
                THROW_CEXCEPTION("Item too long " + text);
            int32_t value = counter;
            if (const Attribute* explicitValue = Find(*child, "processorvalue"))
            {
                list.mAutomaticValues = false;
                if (!ReadProcessorValue(Value(*explicitValue), value))
                {
                    CLOG("description", LogLevel::Error, "Node ", kind, " in ", paramName,
                         " uses a non int discrete value, the items should be mapped to int values for the processor");
                    THROW_CEXCEPTION(paramName +
                                     " uses a non int discrete value, the items should be mapped to int values for "
                                     "the processor");
                }
            }
            else if (!list.mAutomaticValues)
            {
                CLOG("description", LogLevel::Error, "Node ", kind, " in ", paramName,
                     " uses item without specifying the value for the processor\n"
                     "If you prefer to have automatic values use just never set the processor value for any of "
                     "the items and values will be starting at zero like an enumeration ");
                if (processorValuesRequired)
                    THROW_CEXCEPTION("Attribute (processorvalue) required not defined");
            }
            list.mTexts.push_back(text);
            list.mValues.push_back(value);
            ++counter;
        }
    }
}

void ContentLoader::ReadVersionedItemList(Constants& constants, ParamDescriptor& descriptor, const Node& element)
{
    ItemList& list = NamedList(constants, Required(element, "name"));
    const std::string versionText = Required(element, "version");
    const VersionNumbers version = ParseVersion(stlutils::ResolveConstant(versionText, constants.mStringConstants));
    if (!descriptor.mVersionedMappings.empty() && version < descriptor.mVersionedMappings.back().mVersion)
        THROW_CEXCEPTION("Versionned item lists must be ordered by version number");
    VersionedValueRecord record;
    record.mVersion = version;
    record.mItemList = &list;
    descriptor.mVersionedMappings.push_back(std::move(record));
    descriptor.mItemList = &list;
}

ItemList* ContentLoader::GetPrecomputedFromToList(ItemList* list, const Node& item, const std::string& paramName,
                                                  Constants& constants, int32_t& nextValue)
{
    const Attribute* from = Find(item, "from");
    const Attribute* to = Find(item, "to");
    const Attribute* text = Find(item, "text");
    const Attribute* nb = Find(item, "nb");
    const Attribute* step = Find(item, "step");
    if (!from)
        THROW_CEXCEPTION("Internal error in GetPrecomputedFromToList.");
    const std::string prefix = text ? Value(*text) : std::string();

    int32_t fromInt = 0;
    int32_t toInt = 0;
    float fromFloat = 0.0f;
    double stepValue = 1.0;
    uint64_t count = 0;
    bool whole = false;
    std::string key = "__From";
    if (to)
    {
        if (nb)
            THROW_CEXCEPTION(paramName + ": 'to' and 'nb' are mutually exclusive.");
        if (step)
            THROW_CEXCEPTION(paramName + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");
        fromInt = RunBound(Evaluate(*from, constants), paramName, "from");
        toInt = RunBound(Evaluate(*to, constants), paramName, "to");
        count = static_cast<uint64_t>(std::llabs(int64_t(toInt) - int64_t(fromInt))) + 1;
        if (count > kMaxListItems)
            ThrowListTooLong(paramName);
        key += std::to_string(fromInt) + "_To" + std::to_string(toInt);
    }
    else if (nb)
    {
        fromFloat = static_cast<float>(Evaluate(*from, constants));
        if (step)
            stepValue = Evaluate(*step, constants);
        const double countValue = Evaluate(*nb, constants);
        if (!(countValue > -1.0))
            THROW_CEXCEPTION(paramName + ": 'nb' must not be negative.");
        if (!(countValue < static_cast<double>(kMaxListItems + 1)))
            ThrowListTooLong(paramName);
        count = static_cast<uint64_t>(countValue);
        whole = IsWhole(fromFloat) && IsWhole(stepValue);
        if (whole)
            key += std::to_string(static_cast<int64_t>(fromFloat)) + "_Step" +
                   std::to_string(static_cast<int64_t>(stepValue)) + "_Nb" + std::to_string(count);
        else
            key += FixedText(fromFloat) + "_Step" + FixedText(stepValue) + "_Nb" + std::to_string(count);
    }
    else
    {
        THROW_CEXCEPTION(paramName + ": 'from' requires 'to' or 'nb'.");
    }
    if (!prefix.empty())
        key += "_" + prefix;

    if (list && list->Size() + count > kMaxListItems)
        ThrowListTooLong(paramName);

    auto cached = constants.mItemLists.find(key);
    if (cached != constants.mItemLists.end() && cached->second)
    {
        if (!list)
        {
            nextValue = NextAfter(*cached->second, nextValue);
            return cached->second;
        }
        list->Append(*cached->second);
        nextValue = NextAfter(*list, nextValue);
        return list;
    }

    ItemList* target = list;
    if (!target)
    {
        target = &Owner(constants).NewItemList();
        constants.mItemLists[key] = target;
    }
    int32_t value = nextValue;
    if (const Attribute* first = Find(item, "first-processor-value"))
        value = std::atoi(Value(*first).c_str());

    if (to)
    {
        const int32_t direction = toInt >= fromInt ? 1 : -1;
        for (int64_t i = fromInt;; i += direction)
        {
            target->mTexts.push_back(prefix + std::to_string(i));
            target->mValues.push_back(value++);
            if (i == toInt)
                break;
        }
    }
    else
    {
        double x = fromFloat;
        for (uint64_t i = 0; i < count; ++i)
        {
            const float number = whole ? static_cast<float>(static_cast<int64_t>(x)) : static_cast<float>(x);
            target->mTexts.push_back(prefix + FloatText(number));
            target->mValues.push_back(value++);
            x += stepValue;
        }
    }
    nextValue = value;
    return target;
}
} // namespace WrapperLib
