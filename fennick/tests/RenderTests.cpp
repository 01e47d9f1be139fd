/*
 * Calls the render function directly on hand-built contexts, with a ScriptedBackend behind each
 * model, and judges the result by the output buffers and the back-end's counters. A RenderRig asks
 * its model to fill the private data, which is how the render function gets from a context to the
 * model and on to the back-end. The tests cover bypass, skipped instances, a back-end that throws,
 * the filling of private data, and control calls made while another thread renders.
 */
#include "fennick/tests/ModelRig.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
// One instance's context with its buffers.
struct RenderRig
{
    explicit RenderRig(Fennick_Parameters* model, int32_t n = 8) : length(n)
    {
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign(static_cast<size_t>(n), 0.0f);
            // Outputs start at -9, which is neither silence nor an input value, so an untouched
            // channel can be told from a cleared one.
            out[c].assign(static_cast<size_t>(n), -9.0f);
            // The channels differ at each sample, for example 0.13 and 0.23 at sample 3, so a copy
            // from the wrong channel shows.
            for (int32_t i = 0; i < n; ++i)
                in[c][static_cast<size_t>(i)] = float(c + 1) * 0.1f + float(i) * 0.01f;
            inPtr[c] = in[c].data();
            outPtr[c] = out[c].data();
        }
        model->ResetFieldData(FennickField::PrivateData, &privateData, sizeof privateData);
        // The context points into this rig's own members. Tests can therefore change bypass or
        // inPtr after construction, but a copied or moved rig would still refer to the old one.
        context.mBypassPacket = &bypass;
        context.mInputs = inPtr.data();
        context.mOutputs = outPtr.data();
        context.mBufferLength = &length;
        context.mPrivateData = &privateData;
    }
    void Render()
    {
        void* contexts[] = {&context};
        // The call takes a begin and an end pointer, so this renders a list of one instance.
        Fennick_AlgorithmProcessFunction(contexts, contexts + 1);
    }

    std::array<std::vector<float>, 2> in, out;
    std::array<float*, 2> inPtr {}, outPtr {};
    int32_t bypass = 0;
    int32_t length;
    Fennick_PrivateData privateData {};
    Fennick_AlgorithmContext context {};
};
} // namespace

TEST(FennickRender, BypassCopiesInputToOutputByLayout)
{
    struct Case
    {
        int32_t layout;
        bool nullInput0;
        int out0From; // -1 silence
        int out1From; // -1 silence, -2 untouched
    };
    // Layout 1 copies each channel straight, layout 2 sends input 0 to both outputs, and layout 0
    // writes the first output only. In the last case input 0 is null, and both outputs become
    // silent.
    for (const Case& c : {Case {1, false, 0, 1}, Case {2, false, 0, 0}, Case {0, false, 0, -2}, Case {2, true, -1, -1}})
    {
        SCOPED_TRACE(c.layout);
        ModelRig model;
        model.backend->layout = c.layout;
        RenderRig rig(model.model.get());
        rig.bypass = 1;
        if (c.nullInput0)
            rig.inPtr[0] = nullptr;
        rig.Render();
        EXPECT_EQ(model.backend->processed, 0);
        const std::vector<float> silence(rig.out[0].size(), 0.0f);
        const std::vector<float> untouched(rig.out[0].size(), -9.0f);
        EXPECT_EQ(rig.out[0], c.out0From < 0 ? silence : rig.in[static_cast<size_t>(c.out0From)]);
        EXPECT_EQ(rig.out[1], c.out1From == -2   ? untouched
                              : c.out1From == -1 ? silence
                                                 : rig.in[static_cast<size_t>(c.out1From)]);
    }
}

TEST(FennickRender, HostedBypassParameterStillRendersAndSkippedInstancesKeepTheirOutputs)
{
    ModelRig withBypass;
    // Parameter 0 becomes the plug-in's own bypass, so the block still goes to the back-end
    // although the bypass packet is on.
    withBypass.backend->bypassId = 0;
    RenderRig rig(withBypass.model.get());
    rig.bypass = 1;
    rig.Render();
    EXPECT_EQ(withBypass.backend->processed, 1);

    ModelRig noBackend({}, "Other");
    RenderRig skipped(noBackend.model.get());
    skipped.Render();
    EXPECT_EQ(skipped.out[0], std::vector<float>(8, -9.0f));

    RenderRig noPrivate(withBypass.model.get());
    noPrivate.privateData.mParameters = nullptr;
    noPrivate.Render();
    // Still 1 from the first render: an instance whose private data holds no model is skipped.
    EXPECT_EQ(withBypass.backend->processed, 1);
}

TEST(FennickRender, AThrowingBackendStopsTheCallAtThatInstance)
{
    ModelRig a, b, c;
    b.backend->throwOnProcess = true;
    RenderRig ra(a.model.get()), rb(b.model.get()), rc(c.model.get());
    void* contexts[] = {&ra.context, &rb.context, &rc.context};
    Fennick_AlgorithmProcessFunction(contexts, contexts + 3);
    // The back-end counts a block before it throws, so b reads 1 as well, while c was never
    // reached in this call.
    EXPECT_EQ(a.backend->processed, 1);
    EXPECT_EQ(b.backend->processed, 1);
    EXPECT_EQ(c.backend->processed, 0);
    // In separate calls b throws again, and c is rendered all the same; the failure ends only the
    // call it happens in.
    rb.Render();
    rc.Render();
    EXPECT_EQ(c.backend->processed, 1);
}

TEST(FennickRender, ResetFieldDataFillsOnlyThePrivateDataPointer)
{
    ModelRig model;
    std::array<unsigned char, 8> block;
    // Non-zero bytes make the zero-fill visible.
    block.fill(0x77);
    model.model->ResetFieldData(FennickField::Private7, block.data(), block.size());
    EXPECT_EQ(block, (std::array<unsigned char, 8> {}));
    Fennick_PrivateData privateData {};
    model.model->ResetFieldData(FennickField::PrivateData, &privateData, sizeof privateData);
    EXPECT_EQ(privateData.mParameters, model.model.get());
    // A short block is zero-filled, never written past.
    std::array<unsigned char, 6> shortBlock;
    shortBlock.fill(0x77);
    model.model->ResetFieldData(FennickField::PrivateData, shortBlock.data(), shortBlock.size());
    EXPECT_EQ(shortBlock, (std::array<unsigned char, 6> {}));
}

TEST(FennickRender, ControlOperationsNeverOverlapABlock)
{
    ModelRig model;
    model.backend->state = "state";
    RenderRig rig(model.model.get());
    // The state is 5 bytes long, so the chunk size is 65; the record is allocated for that size
    // and must outlive chunk, which points into it.
    std::vector<unsigned char> record(AAX_ChunkRecordBytes(model.backend->state.size() + 60));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fSize = static_cast<int32_t>(model.backend->state.size() + 60);
    ASSERT_EQ(model.model->GetChunk(AAX_FourCC("T303"), chunk), AAX_SUCCESS);

    std::atomic<bool> stop {false};
    // Renders without pause on a second thread while this one loads the chunk and sends two
    // alternating notifications.
    std::thread render([&] {
        while (!stop.load())
            rig.Render();
    });
    for (int i = 0; i < 200; ++i)
    {
        // EXPECT rather than ASSERT, because returning early would destroy a joinable std::thread
        // and terminate the program.
        EXPECT_EQ(model.model->SetChunk(AAX_FourCC("T303"), chunk), AAX_SUCCESS);
        model.model->NotificationReceived(AAX_FourCC(i % 2 ? "AXox" : "AXof"), nullptr, 0);
    }
    stop.store(true);
    // The thread uses rig and stop by reference, so it has to finish before they are destroyed.
    render.join();
    EXPECT_EQ(model.backend->setStateCalls, 200);
}
