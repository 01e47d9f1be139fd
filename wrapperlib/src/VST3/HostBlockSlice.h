#pragma once
// One stretch of a host block seen as a block of its own: audio pointers, events, parameter curves and
// the transport moved to the stretch's first sample. Long host blocks are rendered stretch by stretch.
// All room is made by Prepare, so that cutting a block on the audio thread never allocates.
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "wrapperlib/src/VST3/HostProcessBuffers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace WrapperLib
{
class HostBlockSlice
{
public:
    static constexpr int32_t kMaxBuses = 4;
    static constexpr int32_t kMaxChannels = 8;

    HostBlockSlice();
    HostBlockSlice(const HostBlockSlice&) = delete;
    HostBlockSlice& operator=(const HostBlockSlice&) = delete;

    // Room for this many host events and parameter queues in one host block.
    void Prepare(int32_t maxEvents, int32_t maxQueues);

    // Which of a parameter's points at a stretch's first sample the stretch leaves out.
    class StartPointFilter
    {
    public:
        virtual bool LeavesOut(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) const = 0;

    protected:
        ~StartPointFilter() = default;
    };

    // The stretch [start, start + length) of the host's block. Events stamped before the block count for
    // the first stretch and events stamped at or after its end for the last one, as the engine hosting
    // places them. A parameter curve that crosses the stretch's start gets a point there with its value.
    // With a filter, the points at the stretch's first sample that it leaves out are not in the stretch.
    Steinberg::Vst::ProcessData& Cut(const Steinberg::Vst::ProcessData& host, int32_t start, int32_t length,
                                     const StartPointFilter* atStart = nullptr);

    // What did not fit in the room of Prepare since the last call.
    bool TakeOverflow();

private:
    class Events : public HostFace<Steinberg::Vst::IEventList>
    {
    public:
        Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
        Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

        Steinberg::Vst::IEventList* mHost = nullptr;
        // An output list passes what the engines add on to the host's; an input list shows mIndexes.
        bool mOutput = false;
        std::vector<int32_t> mIndexes;
        int32_t mCount = 0;
        int32_t mStart = 0;
    };

    class Queue final : public HostFace<Steinberg::Vst::IParamValueQueue>
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }

        Steinberg::Vst::IParamValueQueue* mHost = nullptr;
        int32_t mFirst = 0;
        int32_t mCount = 0;
        int32_t mStart = 0;
        bool mLeading = false;
        Steinberg::Vst::ParamValue mLeadingValue = 0.0;
    };

    class Changes : public HostFace<Steinberg::Vst::IParameterChanges>
    {
    public:
        Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                      Steinberg::int32&) override
        {
            return nullptr;
        }

        std::vector<Queue> mQueues;
        int32_t mCount = 0;
    };

    void CutEvents(Steinberg::Vst::IEventList* host, int32_t hostSamples, int32_t start, int32_t length);
    void CutChanges(Steinberg::Vst::IParameterChanges* host, int32_t hostSamples, int32_t start, int32_t length,
                    const StartPointFilter* atStart);
    static void CutBuses(Steinberg::Vst::AudioBusBuffers* host, int32_t count, int32_t start,
                         std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses>& buses,
                         std::array<std::array<float*, kMaxChannels>, kMaxBuses>& pointers, int32_t& used);

    Steinberg::Vst::ProcessData mData {};
    Steinberg::Vst::ProcessContext mContext {};
    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses> mInputs {};
    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses> mOutputs {};
    std::array<std::array<float*, kMaxChannels>, kMaxBuses> mInputPointers {};
    std::array<std::array<float*, kMaxChannels>, kMaxBuses> mOutputPointers {};
    Events mEvents;
    Events mOutputEvents;
    Changes mChanges;
    bool mOverflow = false;
};
} // namespace WrapperLib
