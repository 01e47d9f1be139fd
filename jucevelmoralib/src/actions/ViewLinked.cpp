#include "jucevelmoralib/src/actions/ViewLinked.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
ViewLinked::SynchronousMode GetSynchronousModeFromXml(const Node* element)
{
    const auto* attribute = XMLUtils::FindAttribute("mode", element, nullptr);
    if (attribute == nullptr)
        return ViewLinked::Notified;
    const std::string text(attribute->value(), attribute->value_size());
    if (text == "notified")
        return ViewLinked::Notified;
    if (text == "increasing")
        return ViewLinked::Increasing;
    if (text == "discrete-increasing")
        return ViewLinked::DiscreteIncreasing;
    THROW_CEXCEPTION("Unknown mode " + text + " for ViewLinked");
}

bool Equal(float a, float b)
{
    return a == b || std::isnan(a) || std::isnan(b);
}
} // namespace

std::unique_ptr<ViewLinked> ViewLinked::CreateVL(const Node* element, const std::string& tag, const std::string& title,
                                                 IPresetManager* presets, SShared& context)
{
    if (element == nullptr)
        throw std::runtime_error(std::string("Rapid xml node must not be null : ") + __FILE__ + ":" +
                                 std::to_string(__LINE__));
    const ParametersAttributes record(element, title, context);
    std::vector<std::int32_t> ids = record.mParamIds;
    const bool controlled = tag == "view_linked_controlled";
    if (controlled)
    {
        if (!ids.empty() && ids.front() == record.mParamId)
            throw std::runtime_error("ViewLinkedControlled requires a paramId");
        // Its entry positions would no longer match the linked list.
        if (std::find(ids.begin(), ids.end(), record.mParamId) != ids.end())
            THROW_CEXCEPTION("[ViewLinked] " + title + ": control parameter is also a linked parameter");
        ids.push_back(record.mParamId);
    }
    const SynchronousMode mode = GetSynchronousModeFromXml(element);
    const bool startUnlinked = XMLUtils::GetOptionalBoolAttribute("start-as-unlinked", element, nullptr, false,
                                                                  context.mDoubleConstants);
    std::unique_ptr<ViewLinked> linked;
    if (controlled)
        linked = std::make_unique<ViewLinkedControlled>(title, presets, context.mParamControllerGenerator, ids, mode);
    else
        linked = std::make_unique<ViewLinked>(title, presets, context.mParamControllerGenerator, ids, mode);
    linked->SetLinkActive(startUnlinked ? 0 : 1);
    linked->ReadSettings(element, title, context, controlled ? ids.size() - 1 : ids.size());
    if (controlled)
    {
        auto& control = static_cast<ViewLinkedControlled&>(*linked);
        control.mControlParam = record.mParamId;
        auto& params = control.mLinkedParams;
        params.erase(std::remove(params.begin(), params.end(), record.mParamId), params.end());
    }
    return linked;
}

void ViewLinked::ReadSettings(const Node* element, const std::string& title, SShared& context, size_t linkedCount)
{
    if (const auto* affinity = XMLUtils::FindAttribute("link-affinity", element, nullptr))
    {
        const std::string text(affinity->value(), affinity->value_size());
        if (text == "min")
            mAffinity = Min;
        else if (text == "max")
            mAffinity = Max;
        else if (text == "reset")
            mAffinity = Reset;
        else
            THROW_CEXCEPTION("Unknown affinity " + text + " for ViewLinked");
    }
    if (mMode == DiscreteIncreasing)
        for (const ParamControllerEntry& entry : GetEntries())
            if (entry.mController == nullptr || !entry.mController->IsDiscrete())
                THROW_CEXCEPTION("Trying to use the discrete inscreasing mode with non discrete parameters");
    if (const auto* resets = XMLUtils::FindAttribute("rst-on-unlink", element, nullptr))
    {
        mResetOnUnlink.assign(GetEntries().size(), false);
        for (const std::string& piece :
             stlutils::Split(std::string_view(resets->value(), resets->value_size()), ";", false))
        {
            const std::int32_t index = LeadingInteger(piece);
            // Only the linked parameters can be reset; a controlled link's control parameter is not one.
            if (index < 0 || static_cast<size_t>(index) >= linkedCount)
                THROW_CEXCEPTION("[ViewLinked] Resettable idx bigger than param list size.");
            mResetOnUnlink[static_cast<size_t>(index)] = true;
        }
    }
    if (XMLUtils::FindAttribute("ignore-updates-condition", element, nullptr) != nullptr)
    {
        if (XMLUtils::FindAttribute("idx", element, nullptr) == nullptr)
            THROW_CEXCEPTION("[ViewLinked] " + title +
                             " have ignore-updates-condition attribute set to 1 but no idx is set. ");
        mIgnoreUpdatesCondition = XMLUtils::GetOptionalAttributeWithMax<int>("ignore-updates-condition", element,
                                                                             nullptr, 0, context.mDoubleConstants,
                                                                             INT_MAX) == 1;
        mConditionIdx = XMLUtils::GetOptionalAttributeWithMax<int>("idx", element, nullptr, 0, context.mDoubleConstants,
                                                                   INT_MAX);
    }
}

ViewLinked::ViewLinked(const std::string& name, IPresetManager* presets, IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds, SynchronousMode mode)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr), mLinkedParams(paramIds),
      mMode(mode), mPresetManager(presets)
{
    RegisterSignal<void(std::int32_t)>("IsLinkedAlready", &mIsLinkedAlready);
    RegisterSlot<void(std::int32_t, std::int32_t)>("CheckLink", [this](std::int32_t index, std::int32_t value) {
        if (mIgnoreUpdatesCondition && index == mConditionIdx)
            mConditionActive = value != 0;
    });
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "Parameter_NotifyIdx", [this](std::int32_t index, std::int32_t on) { SetParamActive(index, on > 0 ? 1 : 0); });
    RegisterSlot<void(std::int32_t)>("ToggleLinkedViewActive", [this](std::int32_t value) { SetLinkActive(value); });
    for (size_t i = 0; i < GetEntries().size(); ++i)
        SetParamActive(static_cast<int>(i), 1);
}

ViewLinked::~ViewLinked()
{
    DisconnectAll();
}

void ViewLinked::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        Synchronise(paramId);
    }
    catch (const std::exception& e)
    {
        mBusy = false;
        CLOG("gui", LogLevel::Error, "ViewLinked ", GetListenerName(), ": ", e.what());
    }
}

void ViewLinked::Synchronise(std::int32_t p)
{
    if (!mLinked || (mIgnoreUpdatesCondition && mConditionActive) || mBusy)
        return;
    if (mPresetManager != nullptr && mPresetManager->IsPresetLoading())
        return;
    struct Busy
    {
        bool& flag;
        ~Busy() { flag = false; }
    } busy {mBusy};
    mBusy = true;
    const int c = GetParamIdxFromId(p);
    CLOG("gui", LogLevel::Info, "Update view for param ", p, ", (idx:", c, ") on component ", GetListenerName());
    const auto& entries = GetEntries();
    if (c < 0 || static_cast<size_t>(c) >= entries.size() || !entries[static_cast<size_t>(c)].mActive)
        return;
    IParameterController& source = GetParamControllerAt(c);
    const float v = source.GetValue();
    const int m = source.GetItemIndex();
    const size_t count = std::min(mLinkedParams.size(), entries.size());
    for (size_t i = 0; i < count; ++i)
    {
        const int index = static_cast<int>(i);
        const std::int32_t q = entries[i].mParamId;
        IParameterController& target = GetParamControllerAt(index);
        switch (mMode)
        {
        case Notified:
            if (index == c || !entries[i].mActive || Equal(target.GetValue(), v))
                continue;
            SetValueOf(q, v, true);
            break;
        case Increasing:
            if ((index > c && target.GetValue() < v) || (index < c && target.GetValue() > v))
                SetValueOf(q, v, true);
            break;
        case DiscreteIncreasing:
        {
            const int items = target.GetItemCount();
            float u = items == 0 ? 0.0f : static_cast<float>(m) / static_cast<float>(items);
            u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
            const int current = target.GetItemIndex();
            if ((index > c && current < m) || (index < c && current > m))
                SetValueOf(q, u, true);
            break;
        }
        }
    }
}

void ViewLinked::SetLinkActive(std::int32_t value)
{
    const bool wasLinked = mLinked;
    mLinked = value > 0;
    if (wasLinked)
    {
        if (value != 0)
            return;
        for (size_t k = 0; k < mResetOnUnlink.size() && k < mLinkedParams.size(); ++k)
            if (mResetOnUnlink[k])
            {
                const std::int32_t id = mLinkedParams[k];
                SetValueOf(id, GetParamController(id).GetDefaultValue(), false);
            }
    }
    else if (value == 0)
        return;

    if (mAffinity == Min || mAffinity == Max)
    {
        std::vector<std::pair<std::int32_t, float>> values;
        for (const std::int32_t id : mLinkedParams)
            values.emplace_back(id, GetParamController(id).GetValue());
        std::stable_sort(values.begin(), values.end(), [this](const auto& a, const auto& b) {
            return mAffinity == Min ? a.second < b.second : a.second > b.second;
        });
        for (const auto& entry : values)
            UpdateViewFromModel(entry.first);
    }
    else if (mAffinity == Reset)
    {
        // Each parameter takes its own default: the notified writes are not carried to the others.
        const bool wasBusy = mBusy;
        mBusy = true;
        try
        {
            for (const std::int32_t id : mLinkedParams)
                SetValueOf(id, GetParamController(id).GetDefaultValue(), true);
        }
        catch (...)
        {
            mBusy = wasBusy;
            throw;
        }
        mBusy = wasBusy;
    }
    else
    {
        const std::vector<std::int32_t> ids = mLinkedParams;
        for (const std::int32_t id : ids)
            UpdateViewFromModel(id);
    }
    if (mIgnoreUpdatesCondition)
        mIsLinkedAlready(mConditionIdx);
}

ViewLinkedControlled::ViewLinkedControlled(const std::string& name, IPresetManager* presets,
                                           IParameterControllerGenerator* generator,
                                           const std::vector<std::int32_t>& paramIds, SynchronousMode mode)
    : ViewLinked(name, presets, generator, paramIds, mode)
{
}

void ViewLinkedControlled::UpdateViewFromModel(std::int32_t paramId)
{
    if (mBusy)
        return;
    if (paramId != mControlParam)
        return ViewLinked::UpdateViewFromModel(paramId);
    try
    {
        if (IParameterControllerGenerator* generator = GetGenerator())
            if (IUndoSystem* undo = generator->GetUndoSystem())
                undo->SetUndoOrder(false);
        SetLinkActive(GetParamController(mControlParam).GetValue() > 0.0f ? 1 : 0);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "ViewLinked ", GetListenerName(), ": ", e.what());
    }
}
} // namespace JuceVelmoraLib
