// The controller's hardware duties: the part over the parts it reaches, the MPE state the duties keep, and the
// display texts.
#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"

namespace WrapperLib
{
bool BaseController::UpdateMpeStateFromParamCache()
{
    const ControllerHardwareDuties::MpeState& state = mParts.mDuties.GetMpeState();
    auto& mpe = mParts.mMidi.GetMpe();
    const bool changed = mpe.mEnabled != state.mEnabled || mpe.mGlobalChannel != state.mGlobalChannel ||
                         mpe.mNoteChannels != state.mNoteChannels || mpe.mSlideController != state.mSlideController;
    mpe.mEnabled = state.mEnabled;
    mpe.mGlobalChannel = state.mGlobalChannel;
    mpe.mNoteChannels = state.mNoteChannels;
    mpe.mSlideController = state.mSlideController;
    return changed;
}

void BaseController::UpdateHardwareStateFromParam(ParamId id)
{
    if (mParts.mDuties.UpdateMpeStateFromParam(id))
        UpdateMpeStateFromParamCache();
}

void BaseController::ShowHardwareDisplayText(const std::string& text)
{
    mParts.mDuties.ShowHardwareDisplayText(text);
}

void BaseController::ShowParameterEditOnDisplay(ParamId id, float value)
{
    mParts.mDuties.ShowParameterEditOnDisplay(id, value);
}
} // namespace WrapperLib
