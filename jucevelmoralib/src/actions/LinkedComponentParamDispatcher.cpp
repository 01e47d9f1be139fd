/*
 * Moves follower parameters when a leader parameter changes. Create resolves the numbered names to
 * ids, UpdateParam gives an entry its role, and LeaderChanged computes and delivers the followers'
 * new values. The shared state is the leader's last known value and, for each follower, an offset
 * equal to leader minus follower. UpdateViewFromModel renews that offset when a follower's own
 * value changes, so a leader has to be chosen before followers for the offsets to measure a real
 * distance.
 */
#include "jucevelmoralib/src/actions/LinkedComponentParamDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <charconv>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
const rapidxml::xml_attribute<char>* Attribute(const Node* element, const char* name)
{
    return element->first_attribute(name);
}

std::string Text(const rapidxml::xml_attribute<char>* attribute)
{
    return attribute == nullptr ? std::string() : std::string(attribute->value(), attribute->value_size());
}

// A plain decimal conversion; no number reads as 0.
int Integer(const rapidxml::xml_attribute<char>* attribute)
{
    if (attribute == nullptr)
        return 0;
    int value = 0;
    // Parsing stops at the first non-digit, so "12px" gives 12. On failure value stays untouched,
    // so empty or out-of-range text gives 0.
    std::from_chars(attribute->value(), attribute->value() + attribute->value_size(), value);
    return value;
}
} // namespace

std::unique_ptr<LinkedComponentParamDispatcher>
LinkedComponentParamDispatcher::Create(const Node* element, const std::string& title, SShared& context)
{
    const bool signalMode = Text(Attribute(element, "update-mode")) == "signal";
    const auto* prefix = Attribute(element, "param_prefix");
    if (prefix == nullptr)
        THROW_CEXCEPTION("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix");
    const auto* count = Attribute(element, "params_count");
    if (count == nullptr)
        THROW_CEXCEPTION("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count");
    const std::string suffix = Text(Attribute(element, "param_suffix"));
    std::vector<std::int32_t> ids;
    for (int i = 1; i <= Integer(count); ++i)
    {
        const std::string name = Text(prefix) + std::to_string(i) + suffix;
        // A name that names no parameter gives -1, also when the resolver refuses it.
        std::int32_t id = -1;
        try
        {
            bool internal = false;
            if (context.mParamIdLookup)
                id = static_cast<std::int32_t>(context.mParamIdLookup(title, name, internal));
        }
        catch (const std::exception&)
        {
            id = -1;
        }
        // Unresolved names are stored too, so that positions keep matching the numbers: if the
        // second of three is unknown, the third still sits at index 2.
        ids.push_back(id);
    }
    return std::make_unique<LinkedComponentParamDispatcher>(
        title, context.mParamControllerGenerator, ids, Integer(Attribute(element, "keep_diff")) == 1,
        Integer(Attribute(element, "absolute_link")) == 1, signalMode);
}

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& name,
                                                               IParameterControllerGenerator* generator,
                                                               const std::vector<std::int32_t>& paramIds, bool keepDiff,
                                                               bool absoluteLink, bool signalMode)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr), mKeepDiff(keepDiff),
      mAbsoluteLink(absoluteLink), mSignalMode(signalMode)
{
    RegisterSignal<void(std::int32_t, float)>("LinkedComponentParamDispatcherStatus", &mStatus);
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "lcpd_updateparam", [this](std::int32_t index, std::int32_t mode) { UpdateParam(index, mode); });
    RegisterSlot<void(std::int32_t, float)>(
        "lcpdParamChanged", [this](std::int32_t paramId, float value) { LeaderChanged(paramId, value); });
}

LinkedComponentParamDispatcher::~LinkedComponentParamDispatcher()
{
    // Connections are cut while the signal and the offsets still exist.
    DisconnectAll();
}

void LinkedComponentParamDispatcher::UpdateParam(std::int32_t index, std::int32_t mode)
{
    const std::int32_t id = GetParamIdFromIdx(index);
    // An unresolved name or a stray index: -1 would address the first entry.
    if (id == -1)
        return;
    if (mode == 0)
        mFollowerOffsets.erase(id);
    else if (mode == 1)
    {
        // Starting again keeps the stored offset. With the leader at 0.75 and this parameter at
        // 0.5, the offset is 0.25.
        if (mFollowerOffsets.count(id) == 0)
            mFollowerOffsets[id] = mLeaderValue - GetParamController(id).GetValue();
    }
    else if (mode == 3)
    {
        // The new leader leaves the followers, otherwise it would be moved by its own change.
        // Modes other than 0, 1 and 3 do nothing.
        mLeaderId = id;
        mLeaderValue = GetParamController(id).GetValue();
        mFollowerOffsets.erase(id);
    }
}

void LinkedComponentParamDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        // Parameters that are not followers, such as the leader, are ignored. A failing lookup is
        // logged and does not reach the caller.
        const auto found = mFollowerOffsets.find(paramId);
        if (found != mFollowerOffsets.end())
            found->second = mLeaderValue - GetParamController(paramId).GetValue();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "LinkedComponentParamDispatcher ", GetListenerName(), ": ", e.what());
    }
}

void LinkedComponentParamDispatcher::LeaderChanged(std::int32_t paramId, float value)
{
    if (paramId != mLeaderId || mLeaderId == -1)
        return;
    // A stored value of -1 means no leader value is known yet, so there is no movement to pass on.
    const float delta = mLeaderValue != -1.0f ? value - mLeaderValue : 0.0f;
    // Stored before the followers are written, because UpdateViewFromModel measures their offsets
    // from it.
    mLeaderValue = value;
    // Copied: writing a follower refreshes its offset in the map.
    const std::vector<std::pair<std::int32_t, float>> followers(mFollowerOffsets.begin(), mFollowerOffsets.end());
    for (const auto& [follower, offset] : followers)
    {
        const float current = GetParamController(follower).GetValue();
        // Let the leader go from 0.5 to 0.75 with a follower at 0.125, offset 0.375. An absolute
        // link gives 0.75, even if keeping the difference is also set; the other two give 0.375,
        // one from the stored offset, the other from the current value plus 0.25.
        float target = mAbsoluteLink ? value : (mKeepDiff ? value - offset : current + delta);
        target = std::clamp(target, 0.0f, 1.0f);
        if (target == current)
            continue;
        // In signal mode neither the parameter nor its offset is changed here; the receiver gets
        // the clamped target.
        if (mSignalMode)
            mStatus(follower, target);
        else
        {
            SetValueOf(follower, target, false);
            // The offset is renewed from the value after clamping: a follower at 0.75 with its
            // leader going from 0.5 to 1 stops at 1, and its offset becomes 0 instead of -0.25.
            UpdateViewFromModel(follower);
        }
    }
}
} // namespace JuceVelmoraLib
