#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib
{
void MidiAssignable::Init(IParameterController& controller, std::int32_t paramId)
{
    mController = &controller;
    mParamId = paramId;
    controller.SetMidiAssignable(this);
    mAssignable = mParent != nullptr && controller.IsMidiAssignable();
    mControllerNumber = -1;
    mChannel = -1;
    if (mConfigManager != nullptr && paramId >= 0)
    {
        const auto assigned = mConfigManager->GetControllersForParam(static_cast<std::uint32_t>(paramId));
        if (!assigned.empty())
        {
            mControllerNumber = assigned.front().first;
            mChannel = assigned.front().second;
        }
    }
    if (mAssignable)
        mParent->repaint();
    mMappable = controller.IsMappable();
    mMapAssignTarget = controller.IsMapAssignTarget();
    mPartTransferable = controller.IsPartTransferable();
}

bool MidiAssignable::IsAssigning() const
{
    return (mLearnMode && mAssignable) || (mMapMode && (mMappable || mMapAssignTarget)) ||
           (mTransferMode && mPartTransferable);
}
} // namespace JuceVelmoraLib
