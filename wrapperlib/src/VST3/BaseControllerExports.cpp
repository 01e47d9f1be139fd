// The parameter-name and NKS outline exports.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ParamExports.h"

namespace WrapperLib
{
// Exports the parameter names of the instrument in one slot. False covers a slot out of range, an
// instrument without a description, an unresolved path and a failed write alike.
bool BaseController::ExportParamNames(const std::string& path, uint32_t slot)
{
    // Slots 0 to 2 are accepted. The type is unsigned, so a negative number passed by a caller
    // wraps to a large one and is refused as well.
    if (slot > 2)
        return false;
    const int32_t instrument = GetSlotInstrumentId(slot);
    const InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument);
    if (description == nullptr)
        return false;
    const std::optional<std::string> target = ParamExports::ResolveExportPath(
        path, JuceVelmoraLib::InstrumentCatalog::GetResourceName(static_cast<uint32_t>(instrument)) + "_ParamNames.xml");
    // The test of target comes first, so nothing is formatted or written without a resolved path.
    return target && ParamExports::WriteExportFile(*target, ParamExports::FormatParamNames(
                                                                description->mVstParamDescriptors,
                                                                description->mInternalParamDescriptors));
}

void BaseController::ExportNKS2Text()
{
    const auto instrument = static_cast<uint32_t>(GetSlotInstrumentId(0));
    const std::optional<std::string> target =
        ParamExports::ResolveExportPath({}, JuceVelmoraLib::InstrumentCatalog::GetName(instrument) + "_NKS2.txt");
    // Stays empty when no path was resolved or the write failed; show still runs with it then.
    juce::PopupMenu menu;
    if (target)
    {
        // FormatNks2 also fills this outline. It is copied to the shown menu only after the text
        // was written, so the menu never lists an export that failed.
        juce::PopupMenu outline;
        const std::string text = ParamExports::FormatNks2(BuildNksPerformancePage(), BuildNksParameterPages(), outline);
        if (ParamExports::WriteExportFile(*target, text))
            menu = outline;
    }
    // The menu is captured by value because callAsync may run this after ExportNKS2Text has
    // returned. The modal runner is looked up when the menu is shown.
    const auto show = [menu] {
        JuceVelmoraLib::DeclarativeUI::IModalRunner* runner = JuceVelmoraLib::DeclarativeUI::GetGuiServices().mModalRunner;
        if (runner == nullptr)
            return;
        const juce::Point<int> at =
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        // The chosen item is only shown, never acted on.
        runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetScreenArea({at.x, at.y, 1, 1}), [](int) {});
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync(show);
}
} // namespace WrapperLib
