#pragma once
// The plug-in's output events on their way into the host's list for one block: an event stamped before the block
// goes out at its first sample, and one stamped at or past its end goes out in a later block at its own time,
// merged in time order with that block's events. The room for those is fixed: the audio thread never allocates.
#include "wrapperlib/src/VST3/HostProcessBuffers.h"

#include <array>
#include <cstdint>

namespace WrapperLib
{
class HostEventOutput final : public HostFace<Steinberg::Vst::IEventList>
{
public:
    static constexpr int32_t kCarriedCapacity = 256;

    // A host block of that many samples whose events go to the host's list.
    void Begin(Steinberg::Vst::IEventList* host, int32_t numSamples);
    // The end of the block: the events carried into it that are still waiting go out, the rest wait on.
    void End();
    // Forgets what waits (the host's processing restarts).
    void Reset() { mCarriedCount = mNext = 0; }

    // Events that found no room to wait since the last call.
    int32_t TakeDropped();
    int32_t CarriedCount() const { return mCarriedCount - mNext; }

    Steinberg::int32 PLUGIN_API getEventCount() override;
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

private:
    // Hands on the carried events due up to the offset (inclusive) that are inside the block.
    void SendCarriedUpTo(int32_t offset);

    Steinberg::Vst::IEventList* mHost = nullptr;
    int32_t mLength = 0;
    // Sorted by offset (relative to the current block); [mNext, mCarriedCount) still wait.
    std::array<Steinberg::Vst::Event, kCarriedCapacity> mCarried {};
    int32_t mCarriedCount = 0;
    int32_t mNext = 0;
    int32_t mDropped = 0;
};
} // namespace WrapperLib
