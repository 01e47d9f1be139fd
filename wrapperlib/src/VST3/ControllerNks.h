#pragma once
// The controller's NKS faces: vendor queries, the parameter metadata with its performance page, groups and
// attributes, the units of the groups, and the key colours of the light guide with their one-shot timer.
#include "platform/NksMetadata.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include <pluginterfaces/base/ibstream.h>

#include <memory>
#include <vector>

namespace WrapperLib
{
class BaseController;

class ControllerNks
{
public:
    explicit ControllerNks(BaseController& owner);
    ~ControllerNks();
    ControllerNks(const ControllerNks&) = delete;
    ControllerNks& operator=(const ControllerNks&) = delete;

    NKSHostNotifier& GetNotifier() { return mNotifier; }
    Steinberg::int32 Query(Steinberg::int32 code, Steinberg::int32 size, void* data);
    Steinberg::int32 WriteMetadata(Steinberg::IBStream* stream);
    std::vector<nks::PerformanceEntry> BuildPerformancePage() const;
    std::vector<nks::Section> BuildParameterPages() const;
    void AddUnits();
    void UpdateKeyLightGuide(ParamId id);

    void StartColorTimer();
    bool IsColorTimerRunning() const;
    void StopColorTimer();

private:
    class ColorTimer;

    BaseController& mOwner;
    NKSHostNotifier mNotifier;
    std::unique_ptr<ColorTimer> mColorTimer;
};
} // namespace WrapperLib
