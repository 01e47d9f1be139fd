/*
 * Maps an element name to a newly built widget. Most screens take one common path: the parameters
 * are parsed once, then Build constructs the screen, applies the parameter attributes and reads
 * the screen's own attributes. The multiband, delay and wavetable widgets go to their own Create
 * functions before that, and the flanger and unison screens vary the common path. A screen under
 * construction is held by a unique_ptr and released to the caller only when it is complete, so an
 * exception on the way frees it.
 */
#include "kxcommon/src/KxCommon.h"

#include "kxcommon/src/gui/effects/CompressorAndUnisonScreens.h"
#include "kxcommon/src/gui/effects/ModulationScreens.h"
#include "kxcommon/src/gui/effects/MultiBandCompScreen.h"
#include "kxcommon/src/gui/effects/ReverbScreen.h"
#include "kxcommon/src/gui/effects/TimeScreens.h"
#include "kxcommon/src/gui/effects/WaveShaperScreens.h"
#include "kxcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cfloat>
#include <climits>
#include <memory>
#include <string_view>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
using Node = rapidxml::xml_node<char>;

// None leaves ReadAttributes uncalled. The unison screen is built that way: it computes its
// padding in its own SetPadding, and the padding ratios and alpha-color are not read for it.
enum class Reading
{
    Own,
    None
};

// Constructs the screen from the element's parameters, then reads its attributes.
template <class Screen>
Screen* Build(const Node* node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& parameters, Reading reading = Reading::Own)
{
    auto screen = std::make_unique<Screen>(name, parameters);
    DeclarativeUI::ApplyParametersAttributes(*screen, *screen, context.mParamTooltipManager, parameters);
    // The screen's attributes are read after the shared parameter attributes have been applied;
    // the flanger branch keeps the same order.
    if (reading == Reading::Own)
        screen->ReadAttributes(node, context);
    return screen.release();
}
} // namespace

DeclarativeUI::SmartComponent* CreateComponent(const Node* node, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    // A null node gives null, the same answer as an unknown element.
    if (node == nullptr)
        return nullptr;
    // The view is built from pointer and length, so the comparison does not rely on the name being
    // zero-terminated.
    const std::string_view element(node->name(), node->name_size());
    if (element == "multibandcompscreen")
        return MultiBandCompScreen::Create(node, name, context);
    if (element == "delayscreen")
        return DelayScreen::Create(node, name, context);
    if (element == "wt-frame-visualizer")
    {
        const Node* style = context.GetPredefinedStyleNode(node);
        // The index is a required attribute, looked up on the node and its predefined style; it
        // selects the sample memory that the visualiser is created with.
        const int index = XMLUtils::GetRequiredAttributeWithMax<int>("memory-index", node, style,
                                                                     context.mDoubleConstants, name, INT_MAX);
        return WTFrameVisualizer::Create(node, name, context.FindSampleMemory(index), context);
    }
    // The name is checked before any parameters are parsed, so a foreign element returns null
    // without its parameters being looked at. A new screen needs both an entry here and a branch
    // below: a name listed without a branch would fall through to the unison code at the end.
    const bool known = element == "stereopanscreen" || element == "drivescreen" || element == "multidistscreen" ||
                       element == "bitcrusherscreen" || element == "wavefolderscreen" ||
                       element == "compressorscreen" || element == "pitchshiftdelayscreen" ||
                       element == "flangerscreen" || element == "corlachorusscreen" || element == "reverbscreen" ||
                       element == "unison-screen";
    if (!known)
        return nullptr;
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    if (element == "stereopanscreen")
        return Build<StereoPanScreen>(node, name, context, parameters);
    if (element == "drivescreen")
        return Build<DriveScreen>(node, name, context, parameters);
    if (element == "multidistscreen")
        return Build<MultiDistScreen>(node, name, context, parameters);
    if (element == "bitcrusherscreen")
        return Build<BitCrusherScreen>(node, name, context, parameters);
    if (element == "wavefolderscreen")
        return Build<WaveFolderScreen>(node, name, context, parameters);
    if (element == "compressorscreen")
        return Build<CompressorScreen>(node, name, context, parameters);
    if (element == "pitchshiftdelayscreen")
        return Build<PitchShiftDelayScreen>(node, name, context, parameters);
    // Spelled out instead of calling Build because the line thickness has to be set between the
    // parameter attributes and ReadAttributes. It is 3 when neither the node nor its style gives
    // one.
    if (element == "flangerscreen")
    {
        auto screen = std::make_unique<FlangerScreen>(name, parameters);
        DeclarativeUI::ApplyParametersAttributes(*screen, *screen, context.mParamTooltipManager, parameters);
        const Node* style = context.GetPredefinedStyleNode(node);
        screen->SetLineThickness(XMLUtils::GetOptionalAttributeWithMax<float>("line-thickness", node, style, 3.0f,
                                                                              context.mDoubleConstants, FLT_MAX));
        screen->ReadAttributes(node, context);
        return screen.release();
    }
    if (element == "corlachorusscreen")
        return Build<CorlaChorusScreen>(node, name, context, parameters);
    if (element == "reverbscreen")
    {
        // Roles are matched to parameters by position, so the count is checked before anything is
        // built. With three ids this throws and no screen is created.
        if (parameters.mParamIds.size() != 4)
            throw Velmora::CException(
                "[ReverbScreen] reverbscreen should declare 4 parameter (no more no less). If there is no decay "
                "modulation feedback, the same paramter can be used for eDecayView and eDecayCont",
                "Velmora::JuceVelmoraLib::KxCommon::ReverbScreen::Create", 121);
        return Build<ReverbScreen>(node, name, context, parameters);
    }
    // Only unison-screen gets this far, every other known name having returned above. Its five ids
    // are taken by position: the third, at index 2, is the detune view.
    if (parameters.mParamIds.size() != 5)
        throw Velmora::CException("UnisonScreen now needs 5 params : Voice View, VoicesControl, DetuneView,  "
                                  "DetuneControl, BlendView (in this order)",
                                  "kxcommon/src/gui/effects/UnisonScreen", 116);
    return Build<UnisonScreen>(node, name, context, parameters, Reading::None);
}
} // namespace JuceVelmoraLib::KxCommon
