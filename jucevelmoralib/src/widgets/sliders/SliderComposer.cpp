/*
 * Holds the non-template steps that SliderComposer calls. Create runs ReadParameters before the
 * slider exists and BindParameters on the finished object, passing the same record to both.
 * MakeTable starts the merged attribute table that the mixins then extend, and MarkCurrentEntry
 * completes the collected display infos.
 */
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"

namespace JuceVelmoraLib::SliderComposerSteps
{
DeclarativeUI::ParametersAttributes ReadParameters(const ISlider::Node* node, const std::string& name,
                                                   DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParametersAttributes record(node, name, shared, "param");
    // Create later takes front() of this list, so it must not be empty. With main id 7, {3, 5}
    // becomes {7, 3, 5}, while {7, 3} stays as it is.
    if (record.mParamIds.empty() || record.mParamIds.front() != record.mParamId)
    {
        record.mParamIds.insert(record.mParamIds.begin(), record.mParamId);
        // The empty name moves the existing names along with their ids.
        record.mParamNames.insert(record.mParamNames.begin(), std::string());
    }
    return record;
}

void BindParameters(ISlider& slider, const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                    const DeclarativeUI::ParametersAttributes& record, IMidiConfigManager* midiConfig)
{
    DeclarativeUI::ReadViewParamAttributes(node, name, shared, record, slider, false);
    slider.InitMidiAssignables(midiConfig, &slider);
    DeclarativeUI::ApplyParametersAttributes(
        slider, slider, static_cast<DeclarativeUI::ParamTooltipManagerBase*>(shared.mParamTooltipManager), record);
}

AttributeTable MakeTable(const AttributeTable& viewTable, std::string_view viewKey, std::string_view featureSetKey)
{
    AttributeTable table(std::string(viewKey), viewTable);
    table.AddConstantAttribute("type", AttributeValue(std::string(featureSetKey)));
    return table;
}

void MarkCurrentEntry(const ISlider& slider, std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    // An id of -1 means no parameter is targeted, so no entry is marked.
    if (slider.mTargetParamId == -1)
        return;
    for (DeclarativeUI::ParamDisplayInfo& info : infos)
        if (info.mParamId == slider.mTargetParamId)
        {
            info.mReserved = 1;
            return;
        }
}
} // namespace JuceVelmoraLib::SliderComposerSteps
