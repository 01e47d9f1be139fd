// The controller's side of the link with the maker's standalone host application: its link part
// (ControllerStandaloneLink), made at the first use over the faces of the parts it reaches.
#include "wrapperlib/src/VST3/BaseController.h"

namespace WrapperLib
{
ControllerStandaloneLink& BaseController::GetStandaloneLink()
{
    if (!mStandaloneLink)
        mStandaloneLink = std::make_shared<ControllerStandaloneLink>(
            mParts.mOutputMidi, mParts.mParams, mParts.mPeripherals, mParts.mEditor, mMinSampleRate, mMaxSampleRate);
    return *mStandaloneLink;
}
} // namespace WrapperLib
