/*
 * Renders one audio block for each algorithm context in the range it is given. For each context it
 * takes a render hold on that instance's parameters, then hands the block to the back-end, or
 * copies input to output when bypass is on and the back-end reports no bypass parameter. An
 * instance that is not ready is skipped and its outputs are left untouched, while an exception is
 * logged and ends the whole call.
 */
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"

#include <cstring>

namespace
{
// A missing input gives silence, so the output keeps no stale samples. n must not be negative,
// because it is widened to size_t.
void CopyOrSilence(float* out, const float* in, int32_t n)
{
    if (in)
        std::memcpy(out, in, sizeof(float) * static_cast<size_t>(n));
    else
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
}

// Bypass on and no hosted bypass parameter: input to output by the back-end's channel layout.
void PassThrough(IFakeHost& host, const Fennick_AlgorithmContext& context, int32_t n)
{
    const int32_t layout = host.GetChannelLayout();
    float* const* outputs = context.mOutputs;
    const float* in0 = context.mInputs ? context.mInputs[0] : nullptr;
    CopyOrSilence(outputs[0], in0, n);
    if (layout == 0 || !outputs[1])
        return;
    // Layout 2 feeds the first input to both outputs; other non-zero layouts take the second input
    // for the second output.
    const float* source = layout == 2 ? in0 : (context.mInputs ? context.mInputs[1] : nullptr);
    CopyOrSilence(outputs[1], source, n);
}

// Pairs TryEnterRender with LeaveRender on each way out of a loop pass, the return after an
// exception included. A failed entry is not left.
class RenderHold
{
public:
    explicit RenderHold(Fennick_Parameters& model) : mModel(model), mHeld(model.TryEnterRender()) {}
    ~RenderHold()
    {
        if (mHeld)
            mModel.LeaveRender();
    }
    bool Held() const { return mHeld; }

private:
    Fennick_Parameters& mModel;
    bool mHeld;
};
} // namespace

void Fennick_AlgorithmProcessFunction(void* const first[], const void* last)
{
    CLog::ScopedAudioThread audioThread;
    for (void* const* walk = first; walk != last; ++walk)
    {
        auto* context = static_cast<Fennick_AlgorithmContext*>(*walk);
        if (!context || !context->mOutputs || !context->mOutputs[0] || !context->mPrivateData ||
            !context->mPrivateData->mParameters)
            continue;
        Fennick_Parameters& model = *context->mPrivateData->mParameters;
        const RenderHold hold(model);
        if (!hold.Held() || model.RestoringState() || !model.FakeHost())
            continue;
        IFakeHost& host = *model.FakeHost();
        const int32_t n = context->mBufferLength ? *context->mBufferLength : 0;
        const int32_t bypass = context->mBypassPacket ? *context->mBypassPacket : 0;
        try
        {
            // With a bypass parameter of its own, the hosted plug-in still gets the block while
            // bypassed.
            if (bypass == 0 || host.GetBypassParameterID() != -1)
                host.Process(context);
            else if (n > 0)
                PassThrough(host, *context, n);
        }
        catch (const Velmora::CException& e)
        {
            CLOG("process", LogLevel::Error, "Exception in Process - ", e.what());
            return;
        }
        catch (const std::exception& e)
        {
            CLOG("process", LogLevel::Error, "Exception in Process - ", e.what());
            return;
        }
        catch (...)
        {
            CLOG("process", LogLevel::Error, "Exception in Process - unknown");
            return;
        }
    }
}
