// The parameter selectors registered for sources: their texts, defined states and indicators.
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <set>

namespace WrapperLib
{
void ParamMappingMgr::RecordParamSelector(const std::string& sourceName, IParamSelectorWidget* widget)
{
    const auto source = ResolveName(SlotInstrument(0), 0, sourceName);
    if (!source)
    {
        CLOG("parameters", LogLevel::Error,
             "ParamMappingMgr::RecordParamSelector : No ParamId found for parameter: ", sourceName);
        return;
    }
    const auto it = mCurrent[0].mWidgets.find(*source);
    if (it != mCurrent[0].mWidgets.end() && widget != nullptr &&
        std::find(it->second.begin(), it->second.end(), widget) == it->second.end())
        it->second.push_back(widget);
}

void ParamMappingMgr::UnrecordParamSelector(const std::string& sourceName, IParamSelectorWidget* widget)
{
    const auto source = ResolveName(SlotInstrument(0), 0, sourceName);
    if (!source)
    {
        CLOG("parameters", LogLevel::Error,
             "ParamMappingMgr::RecordParamSelector : No ParamId found for parameter: ", sourceName);
        return;
    }
    if (const auto it = mCurrent[0].mWidgets.find(*source); it != mCurrent[0].mWidgets.end())
        it->second.erase(std::remove(it->second.begin(), it->second.end(), widget), it->second.end());
}

std::vector<ParamMappingMgr::CollectedMapping> ParamMappingMgr::CollectMappings() const
{
    std::vector<CollectedMapping> mappings;
    if (mWorkingSlot >= kControllerSlotCount)
        return mappings;
    for (const auto& [name, family] : Working().mFamilies)
    {
        if (name == kPlainFamilyName)
            continue;
        const bool hardware = name == kHardwareFamilyName;
        int64_t run = 0;
        for (size_t i = 0; i < family.mMappingParams.size(); ++i)
        {
            const ParamId source = i < family.mSources.size() ? family.mSources[i] : kNoParamId;
            CollectedMapping mapping;
            mapping.mSource = source;
            if (hardware)
            {
                run = source == kNoParamId || i == 0 || family.mSources[i - 1] != source ? 0 : run + 1;
                mapping.mIndex = run;
                ParamId target = kNoParamId;
                if (source != kNoParamId && GetParamMapping(source, target))
                {
                    mapping.mTarget = target;
                    ParamId second = kNoParamId;
                    if (GetParamMapping(target, second))
                        mapping.mSecondTarget = second;
                }
            }
            else
            {
                mapping.mTarget = GetMappedTarget(family.mMappingParams[i], kAnySlot);
                mapping.mIndex = static_cast<int64_t>(i);
            }
            mappings.push_back(mapping);
        }
    }
    return mappings;
}

void ParamMappingMgr::UpdateMacroIndicator(IParamSelectorWidget& widget, const ParamDescriptor& macro)
{
    const int32_t instrument = SlotInstrument(0);
    const auto first = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(instrument,
                                                                                     macro.mMappingParamName);
    if (!first)
        return;
    bool mapped = false;
    for (uint64_t i = 0; i < macro.mMappingCount && i < kMaxSourceTargets && !mapped; ++i)
    {
        const ParamInterface* parameter = Param(MakeParamId(0, (*first & ~kInternalParamBit) + static_cast<uint32_t>(i),
                                                            (*first & kInternalParamBit) != 0));
        if (parameter != nullptr)
            mapped = ReadMappingValue(parameter->GetValue()).value_or(-1) != -1;
    }
    widget.Emit(IParamSelectorWidget::SetAssociatedMacroDefined, mapped ? 1 : 0);
}

void ParamMappingMgr::UpdateMappingLabels(ParamId source, ParamId target, int64_t position)
{
    const MappableInfo* info = FindSource(source);
    if (info == nullptr)
        return;
    std::string name;
    std::string prefix;
    if (target != kNoParamId)
    {
        if (info->mEntry != nullptr)
            prefix = info->mEntry->mPrefixSlot[std::min<uint32_t>(GetParamSlot(target), kControllerSlotCount - 1)];
        GetDisplayNameParts(target, name, prefix);
    }
    SlotMapping& tables = mCurrent[GetParamSlot(source)];
    const auto widgets = tables.mWidgets.find(source);
    if (widgets == tables.mWidgets.end())
        return;
    const ParamDescriptor* macro = Descriptor(target != kNoParamId ? target : source);
    for (IParamSelectorWidget* widget : std::vector<IParamSelectorWidget*>(widgets->second))
    {
        const int index = widget->GetMappingIndex();
        if (index == position || (index == -1 && info->mMappingCount == 1))
        {
            widget->SetSelectorText(widget->ShowsPrefix() && !name.empty() ? prefix + name : name);
            widget->SetDefined(!name.empty());
            widget->Emit(IParamSelectorWidget::SetParamDefined, name.empty() ? 0 : 1);
        }
        else if (index == -1)
        {
            std::string text = WorkingMacroText(source);
            if (text.empty())
                if (const ParamDescriptor* own = Descriptor(source))
                    text = own->mDisplayName;
            widget->SetSelectorText(text);
        }
        if (macro != nullptr && macro->mMappingCount > 1)
            UpdateMacroIndicator(*widget, *macro);
    }
}

std::string ParamMappingMgr::WorkingMacroText(ParamId macro) const
{
    if (mWorkingSlot >= kControllerSlotCount)
        return {};
    const SlotMapping& tables = Working();
    const auto it = std::find(tables.mMacros.begin(), tables.mMacros.end(), macro);
    const size_t j = static_cast<size_t>(it - tables.mMacros.begin());
    return it != tables.mMacros.end() && j < tables.mMacroTexts.size() ? tables.mMacroTexts[j] : std::string();
}

void ParamMappingMgr::SetGuiBuilding(bool building)
{
    mGuiBuilding = building;
    if (mWorkingSlot >= kControllerSlotCount)
        return;
    // As a load labels them: each source's mappings numbered in the order its family lists them.
    std::set<ParamId> sources;
    for (const auto& [name, family] : Working().mFamilies)
    {
        uint64_t run = 0;
        for (size_t i = 0; i < family.mMappingParams.size(); ++i)
        {
            const ParamId owner = i < family.mSources.size() ? family.mSources[i] : kNoParamId;
            run = (owner == kNoParamId || i == 0 || family.mSources[i - 1] != owner) ? 0 : run + 1;
            if (owner == kNoParamId)
                continue;
            const ParamId target = i < family.mTargets.size() ? family.mTargets[i] : kNoParamId;
            UpdateMappingLabels(owner, target, static_cast<int64_t>(run));
            sources.insert(owner);
        }
    }
    RefreshLoadedLabels(Working(), sources);
    RefreshMappingIndicators();
}

void ParamMappingMgr::RefreshMappingIndicators()
{
    for (const CollectedMapping& mapping : CollectMappings())
    {
        const auto widgets = Working().mWidgets.find(mapping.mSource);
        if (widgets == Working().mWidgets.end())
            continue;
        // A copy: a widget's signal may register or remove selectors.
        const std::vector<IParamSelectorWidget*> list = widgets->second;
        for (IParamSelectorWidget* widget : list)
        {
            widget->Emit(IParamSelectorWidget::SetNbDiscretizationSteps, 0);
            widget->Emit(IParamSelectorWidget::SetBipolar, 0);
        }
        // Only a catalogued instrument has a bipolar list of its own.
        const int32_t instrument = Working().mInstrument;
        if (mapping.mSecondTarget == kNoParamId || mMidiConfig == nullptr || instrument < 0 ||
            static_cast<size_t>(instrument) >= kMappingInstrumentCount ||
            mMidiConfig->GetControllersForParam(mapping.mSource).empty())
            continue;
        const ParamDescriptor* second = Descriptor(mapping.mSecondTarget);
        const ParamInterface* parameter = Param(mapping.mSecondTarget);
        const auto& bipolar = mInstrumentData[static_cast<size_t>(instrument)].mBipolar;
        const bool isBipolar = second != nullptr &&
                               std::find(bipolar.begin(), bipolar.end(), second->mName) != bipolar.end();
        const bool twoSteps = parameter != nullptr && parameter->IsList() && parameter->GetItemCount() == 2;
        for (IParamSelectorWidget* widget : list)
        {
            if (isBipolar)
                widget->Emit(IParamSelectorWidget::SetBipolar, 1);
            if (twoSteps)
                widget->Emit(IParamSelectorWidget::SetNbDiscretizationSteps, 2);
            if (widget->IsClickable())
            {
                widget->SetInterceptsClicks(true);
                widget->Emit(IParamSelectorWidget::EnableClick, 1);
            }
        }
    }
}

void ParamMappingMgr::ClearWidgetTexts(SlotMapping& tables)
{
    for (const auto& [source, widgets] : tables.mWidgets)
        for (IParamSelectorWidget* widget : widgets)
            widget->SetSelectorText(std::string());
}
} // namespace WrapperLib
