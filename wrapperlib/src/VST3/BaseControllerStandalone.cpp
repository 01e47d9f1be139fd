// The controller's side of the link with the maker's standalone host application: its link part
// (ControllerStandaloneLink), made at the first use over the parts it reaches.
#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/VST3/ControllerStandaloneLinkHost.h"

namespace WrapperLib
{
ControllerStandaloneLink& BaseController::GetStandaloneLink()
{
    if (!mStandaloneLink)
    {
        mStandaloneLinkHost = std::make_shared<ControllerStandaloneLinkHost>(
            mFaces.mCore, mRegistry, mParams, mOutputMidi, mPeripherals, mEditor, mMinSampleRate, mMaxSampleRate);
        mStandaloneLink = std::make_shared<ControllerStandaloneLink>(*mStandaloneLinkHost);
    }
    return *mStandaloneLink;
}
} // namespace WrapperLib
