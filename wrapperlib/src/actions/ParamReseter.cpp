/*
 * Writes fixed values to a set of target parameters when a discrete source parameter picks another
 * item; a second, smaller action writes one parameter's default when a preset loads. The XML is
 * first turned into lists of float and byte resets, one set per source item plus a common one. On
 * a source change the handler drops repeats and skipped changes, finds the item by name and writes
 * its resets, then the common ones. If all resets are floats, the same lists can be handed over as
 * a table, and the handler's writes then keep the incoming source.
 */
#include "wrapperlib/src/actions/ParamReseter.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace WrapperLib
{
namespace
{
constexpr int kProgrammaticSource = 2;

// Requires the attribute to be present; callers test for it before they come here.
double Evaluate(const ActionNode& node, const char* name, JuceVelmoraLib::BasicShared& context)
{
    return ArithmeticExpression::Evaluate(node.first_attribute(name)->value(), context.mDoubleConstants);
}

FloatReset ReadFloatReset(const ActionNode& node, ParamId id, const ParamDescriptor& descriptor,
                          JuceVelmoraLib::BasicShared& context)
{
    const bool norm = node.first_attribute("defaultvalnorm") != nullptr;
    const bool mapped = node.first_attribute("defaultvalmapped") != nullptr;
    const bool item = node.first_attribute("default_item") != nullptr;
    if (int(norm) + int(mapped) + int(item) > 1)
        THROW_CEXCEPTION("[ParamReseter] param " + descriptor.mName +
                         ": \"defaultvalnorm\", \"defaultvalmapped\", and \"default_item\" are exclusive.");
    // With none of the three attributes, the parameter goes back to its own default, or to 0 if
    // that default is not a float.
    FloatReset reset {id, descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat() : 0.0f};
    if (norm)
        reset.mValue = static_cast<float>(Evaluate(node, "defaultvalnorm", context));
    else if (mapped)
        reset.mValue = descriptor.mMapping.ValueToNormalized(
            static_cast<float>(Evaluate(node, "defaultvalmapped", context)));
    else if (item)
    {
        // Fractions are cut, so with 5 items 4.9 means item 4 and is accepted, while 5 is refused:
        // valid items run from 0 to n - 1.
        const double k = std::trunc(Evaluate(node, "default_item", context));
        const auto n = static_cast<int>(descriptor.GetItemList().Size());
        if (!(k >= 0 && k < n))
            THROW_CEXCEPTION("[ParamReseter] " + descriptor.mName + ": default_item " +
                             std::to_string(static_cast<long long>(k)) + " invalid. Parameter has " +
                             std::to_string(n) + " discrete values.");
        reset.mValue = ItemToNormalized(static_cast<int>(k), n);
    }
    return reset;
}

// Reads a decimal number as strtol does: text after the number is ignored, and text without a
// number counts as 0. Values outside 0 to 255 throw the caller's message.
int ToByte(const std::string& text, const std::string& message)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 0 || value > 255)
        THROW_CEXCEPTION(message);
    return static_cast<int>(value);
}

DataReset ReadDataReset(const ActionNode& node, ParamId id, const ParamDescriptor& descriptor)
{
    const auto* value = node.first_attribute("datainitval");
    if (value == nullptr)
        THROW_CEXCEPTION("[ParamReseter] When using data, you must provide a data reset value.");
    // The buffer takes its length from the parameter's default, so a reset writes exactly as many
    // bytes as that default holds.
    const auto size = static_cast<size_t>(descriptor.mDefaultValue.GetLength());
    const auto* typeAttribute = node.first_attribute("datainitype");
    const std::string type = typeAttribute == nullptr ? "float" : typeAttribute->value();
    DataReset reset {id, std::vector<uint8_t>(size, 0)};
    if (type == "float")
    {
        if (size % 4 != 0)
            THROW_CEXCEPTION("When using datainitval, the datasize should be a multiple of 4");
        const auto number = static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(value->value()));
        // One number fills the whole block: 16 bytes with 0.5 hold four copies of that float.
        // memcpy puts the float's bytes into a buffer that is not an array of float.
        for (size_t i = 0; i < size; i += 4)
            std::memcpy(reset.mBytes.data() + i, &number, 4);
    }
    else if (type == "byte")
    {
        const int byte = ToByte(value->value(), "byte datainitval must be between 0 and 255.");
        std::fill(reset.mBytes.begin(), reset.mBytes.end(), static_cast<uint8_t>(byte));
    }
    else if (type == "bytes")
    {
        const std::vector<std::string> pieces = stlutils::Split(value->value(), ",", false);
        // One value per byte, with no padding or repetition: "0,64,255" fits a 3-byte parameter
        // only.
        if (pieces.size() != size)
            THROW_CEXCEPTION("bytes datainitval : you need to provide as many values as there are bytes in the data. "
                             "Expected `" +
                             std::to_string(size) + "` but found `" + std::to_string(pieces.size()) + "`");
        for (size_t i = 0; i < size; ++i)
            reset.mBytes[i] = static_cast<uint8_t>(
                ToByte(pieces[i], "bytes datainitval must be between 0 and 255 (received token `" + pieces[i] +
                                      "` at index " + std::to_string(i) + ")"));
    }
    return reset;
}

void ReadParams(const ActionNode& parent, ItemResets& target, const ParamIdResolver& resolve, IParamManager& manager,
                JuceVelmoraLib::BasicShared& context)
{
    ForEachActionElement(parent, context, "param", [&](const ActionNode& node) {
        const bool hasName = node.first_attribute("name") != nullptr;
        const bool hasFirst = node.first_attribute("first") != nullptr;
        const bool hasCount = node.first_attribute("nb") != nullptr;
        // Just two forms pass: a name alone, or first together with nb.
        if ((hasName && (hasFirst || hasCount)) || (!hasName && !(hasFirst && hasCount)))
            THROW_CEXCEPTION("[ParamReseter] param must either have a \"name\" attribute, or have the \"first\" and "
                             "\"nb\" attributes.");
        std::vector<ParamId> ids;
        if (hasName)
            ids.push_back(resolve(XMLUtils::GetRequiredStringAttribute(context, "name", &node, nullptr, "")));
        else
        {
            const ParamId first = resolve(XMLUtils::GetRequiredStringAttribute(context, "first", &node, nullptr, ""));
            const double count = std::trunc(Evaluate(node, "nb", context));
            // Ids in a range are consecutive, so first = 200 and nb = 3 give 200, 201 and 202. An
            // unresolved first gives no ids, and the fixed bound caps a runaway count.
            for (long long i = 0; first != kNoParamId && i < count && i < 100000; ++i)
                ids.push_back(first + static_cast<ParamId>(i));
        }
        for (ParamId id : ids)
        {
            const ParamDescriptor* descriptor = id == kNoParamId ? nullptr : FindDescriptor(manager, id);
            // An unknown name is not refused; its reset would write nothing.
            if (descriptor == nullptr)
                continue;
            // The target's own kind decides which attributes are read, so one range can mix floats
            // and data. The node is read again for each id, because a mapped default or an item
            // number is converted with that parameter's own descriptor.
            if (HasFloatDefault(*descriptor))
                target.mFloats.push_back(ReadFloatReset(node, id, *descriptor, context));
            else
                target.mData.push_back(ReadDataReset(node, id, *descriptor));
        }
    });
}
} // namespace

std::unique_ptr<ParamReseter> ParamReseter::Create(const ActionNode& node, const std::string& name,
                                                   ParamIdResolver resolve, IParamManager* manager, ActionPeers* peers,
                                                   JuceVelmoraLib::BasicShared& context)
{
    const ParamId source = resolve(
        XMLUtils::GetRequiredStringAttribute(context, "src", &node, nullptr, "param_reseter"));
    if (source == kNoParamId)
        THROW_CEXCEPTION("[ParamReseter] master param not found");
    ParamId bypass = kNoParamId;
    if (node.first_attribute("bypass-param") != nullptr)
        bypass = resolve(XMLUtils::GetRequiredStringAttribute(context, "bypass-param", &node, nullptr, ""));
    const ParamDescriptor& descriptor = manager->GetParamDescriptor(source);
    if (!descriptor.mIsDiscrete)
        THROW_CEXCEPTION("[ParamReseter] SrcParam must be discrete: " + descriptor.mName + " [" + name + "]");
    const ItemList& names = descriptor.GetItemList();
    ItemResets common;
    std::vector<ItemResets> items;
    size_t childCount = 0;
    ForEachActionElement(node, context, "", [&](const ActionNode& child) {
        const std::string tag = NodeName(child);
        if (tag == "child")
        {
            ++childCount;
            ItemResets item;
            item.mName = XMLUtils::GetRequiredStringAttribute(context, "name", &child, nullptr, "");
            // Children are tied to source items by name, so their order in the XML is free.
            if (std::find(names.mTexts.begin(), names.mTexts.end(), item.mName) == names.mTexts.end())
                THROW_CEXCEPTION("[ParamReseter] Child name:  " + item.mName + " not in params names.");
            ReadParams(child, item, resolve, *manager, context);
            items.push_back(std::move(item));
        }
        else if (tag == "all")
            ReadParams(child, common, resolve, *manager, context);
        else
            THROW_CEXCEPTION("[ParamReseter] Unknown node " + tag);
    });
    // An item with nothing to reset still needs its own child element, because the counts must
    // match.
    if (childCount != names.Size())
        THROW_CEXCEPTION("[ParamReseter] Number of child:  " + std::to_string(childCount) +
                         " != Numbers of param values: " + std::to_string(names.Size()));
    auto action = std::make_unique<ParamReseter>(source, bypass, std::move(common), std::move(items), manager, peers);
    if (const auto* undo = node.first_attribute("bypass-on-undo-redo"))
        action->SetBypassOnUndoRedo(xml_tools::AttributeToBool(undo, name, context.mDoubleConstants,
                                                               context.mStringConstants, context.mDollarSyntax));
    return action;
}

ParamReseter::ParamReseter(ParamId source, ParamId bypass, ItemResets common, std::vector<ItemResets> items,
                           IParamManager* manager, ActionPeers* peers)
    : mCommonFloats(std::move(common.mFloats)), mCommonData(std::move(common.mData)), mSource(source),
      mItems(std::move(items)), mManager(manager), mPeers(peers), mBypass(bypass)
{
    mManager->RegisterController(mSource, this);
    if (mBypass != kNoParamId)
        mManager->RegisterController(mBypass, this);
}

void ParamReseter::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    if (id == mBypass)
    {
        // Releasing the bypass only clears the flag; the resets for the current item are not
        // caught up.
        mBypassed = v >= 0.5f;
        return;
    }
    const bool skip = mBypassed || (mPeers != nullptr && IsBulkChange(*mPeers, source)) ||
                      (mBypassOnUndoRedo && mManager->IsReplayingUndo());
    if (id != mSource)
        return;
    if (skip)
    {
        // The value is remembered although nothing is reset. If the source moves from 0.25 to 0.5
        // while skipped, a later repeat of 0.5 is dropped as known, and it takes a real move, such
        // as to 0.75, to reset.
        mLastValue = v;
        return;
    }
    // A notification that repeats the last value must not reset again, or edits made to the
    // targets since then would be lost.
    if (value.IsFloat() && v == mLastValue)
        return;
    mLastValue = v;
    // Handed over, the engine side applies what answers a host edit in the host's own block, where later host
    // edits come after it, and hands it on to the host; otherwise what answers an outside edit is the plug-in's
    // own edit.
    Reset(v, mHostEditsHandedOver ? source : FollowUpSource(source));
}

// Offers the resets as a table from source item to writes. If any reset holds bytes it returns
// false and changes nothing, since the table is filled with pairs of id and float value.
bool ParamReseter::HandHostEditsTo(HostEditFollowUps& followUps)
{
    const auto writesData = [](const ItemResets& item) { return !item.mData.empty(); };
    if (!mCommonData.empty() || std::any_of(mItems.begin(), mItems.end(), writesData))
        return false;
    HostEditFollowUps::Source source;
    source.mId = mSource;
    source.mBypass = mBypass;
    const ItemList& names = mManager->GetParamDescriptor(mSource).GetItemList();
    // With no item names there is still one entry, which carries only the common resets.
    const size_t count = std::max<size_t>(names.Size(), 1);
    for (size_t k = 0; k < count; ++k)
    {
        std::vector<HostEditFollowUps::Write> writes;
        if (names.Size() > 0)
            for (const ItemResets& item : mItems)
                if (item.mName == names.mTexts[k])
                {
                    for (const FloatReset& reset : item.mFloats)
                        writes.push_back({reset.mId, reset.mValue});
                    break;
                }
        // Same order as in Reset, item writes before common ones, so a parameter in both lists
        // ends at the common value on either path; the two methods have to be changed together.
        for (const FloatReset& reset : mCommonFloats)
            writes.push_back({reset.mId, reset.mValue});
        source.mItems.push_back(std::move(writes));
    }
    followUps.Add(std::move(source));
    // From here on ParamChangedNotification passes the incoming source through instead of using
    // FollowUpSource, so this is set only after the table has been added.
    mHostEditsHandedOver = true;
    return true;
}

void ParamReseter::Reset(float value, int source)
{
    const ItemList& names = mManager->GetParamDescriptor(mSource).GetItemList();
    // With 3 names, 0.5 gives trunc(1.5) = 1, the second name. For an empty list k is not used and
    // only the common resets run.
    const int k = DiscreteItemIndex(static_cast<int>(names.Size()), value);
    if (names.Size() > 0)
    {
        const std::string& itemName = names.mTexts[static_cast<size_t>(k)];
        for (const ItemResets& item : mItems)
        {
            if (item.mName != itemName)
                continue;
            for (const FloatReset& reset : item.mFloats)
                mManager->SetParamValue(source, reset.mId, ParamValue(reset.mValue));
            for (const DataReset& reset : item.mData)
                mManager->SetParamValue(source, reset.mId, ParamValue(reset.mBytes.data(), reset.mBytes.size()));
            // Only the first child with this name counts; HandHostEditsTo stops at the first one
            // as well.
            break;
        }
    }
    for (const FloatReset& reset : mCommonFloats)
        mManager->SetParamValue(source, reset.mId, ParamValue(reset.mValue));
    for (const DataReset& reset : mCommonData)
        mManager->SetParamValue(source, reset.mId, ParamValue(reset.mBytes.data(), reset.mBytes.size()));
}

std::unique_ptr<ParamReseterOnLoad> ParamReseterOnLoad::Create(const ActionNode& node, const std::string&,
                                                               ParamIdResolver resolve, IParamManager* manager,
                                                               ActionPeers* peers, JuceVelmoraLib::BasicShared& context)
{
    const ParamId id = resolve(XMLUtils::GetRequiredStringAttribute(context, "param", &node, nullptr, ""));
    return std::make_unique<ParamReseterOnLoad>(id, manager, peers);
}

ParamReseterOnLoad::ParamReseterOnLoad(ParamId id, IParamManager* manager, ActionPeers* peers)
    : mId(id), mManager(manager), mPeers(peers)
{
    // Keeps the manager it joined in mPresets, which the destructor needs in order to leave it
    // again.
    mPresets = JoinPresetManager(mPeers, *this, mPresets);
}

ParamReseterOnLoad::~ParamReseterOnLoad()
{
    // Without this the preset manager would keep a pointer to a destroyed listener.
    if (mPresets != nullptr)
        mPresets->RemoveListener(this);
}

void ParamReseterOnLoad::OnPresetLoaded()
{
    // A state restore leaves the parameter alone; only a preset load puts it back to its default,
    // whatever value it has by then.
    if (mPeers == nullptr || IsRestoringState(*mPeers) || !IsPresetLoading(*mPeers) || mId == kNoParamId)
        return;
    const ParamDescriptor* descriptor = FindDescriptor(*mManager, mId);
    if (descriptor == nullptr)
        return;
    const float value = descriptor->mDefaultValue.IsFloat() ? descriptor->mDefaultValue.GetFloat() : 0.0f;
    mManager->SetParamValue(kProgrammaticSource, mId, ParamValue(value));
}
} // namespace WrapperLib
