// The controller's NKS faces, each handed to ControllerNks, and the one-shot colour timer's tick.
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/NksParameterPages.h"

namespace nks
{
// Defines the IDs of two NKS interfaces and forwards the controller's NKS calls to mNks, which
// does the work. A tick of the colour timer enters through HandleHardwareControllerParams and so
// takes the same path to mNks as a call that names a parameter.
DEF_CLASS_IID(INKS1Plugin)
DEF_CLASS_IID(INKSMetadataPlugin)
} // namespace nks

namespace WrapperLib
{
using namespace Steinberg;

int32 PLUGIN_API BaseController::nksQuery(int32 code, int32 size, void* data)
{
    return mNks.Query(code, size, data);
}

std::vector<nks::PerformanceEntry> BaseController::BuildNksPerformancePage() const
{
    return mNks.BuildPerformancePage();
}

std::vector<nks::Section> BaseController::BuildNksParameterPages() const
{
    return mNks.BuildParameterPages();
}

void BaseController::StripNamePrefix(std::string& name, const std::string& prefix)
{
    NksPages::StripNamePrefix(name, prefix);
}

int32 PLUGIN_API BaseController::writeNksMetadata(IBStream* stream)
{
    return mNks.WriteMetadata(stream);
}

void BaseController::AddNksUnits()
{
    mNks.AddUnits();
}

void BaseController::NKSColorUpdaterTimer::timerCallback()
{
    // A JUCE timer repeats until it is stopped, so this makes the tick one-shot. Stopping before
    // the update, not after it, also keeps a timer that the update itself might start again.
    stopTimer();
    mOwner.HandleHardwareControllerParams(kNoParamId);
}

void BaseController::StartNksColorTimer()
{
    mNks.StartColorTimer();
}

void BaseController::HandleHardwareControllerParams(ParamId id)
{
    UpdateNksKeyLightGuide(id);
}

void BaseController::UpdateNksKeyLightGuide(ParamId id)
{
    mNks.UpdateKeyLightGuide(id);
}
} // namespace WrapperLib
