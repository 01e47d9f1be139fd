/*
 * Drives the wrapper's AAX model with an installed plug-in bundle and judges it by the audio and
 * parameter values that come out. Each test sets up the bundle before it builds a model, so the
 * bundle also outlives the models, and calls Initialize before it renders, moves state or reads
 * parameters. Audio comes from an instance context whose private data the model must set up first;
 * MIDI packets go in per block and the left channel is gathered. Tests that look behind the
 * wrapper reach the hosted controller through the VST3 backend and its loader.
 */
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CFakeHostVST3.h"
#include "fennick/src/vst3/CVST3Loader.h"
#include "fennick/tests/InstalledBundle.h"
#include "testkit/AaxChunkRecord.h"
#include "testkit/AaxRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <utf8.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// Renders blocks of one instance with the note packets given for the first block.
std::vector<float> Render(Fennick_Parameters& model, std::vector<AAX_CMidiPacket> packets, int blocks, int32_t n)
{
    testkit::AaxInstanceContext instance(n);
    // The private data must be set up before the first block is rendered. Each call of this helper
    // uses a context of its own, so one model can be rendered twice without sharing an instance.
    model.ResetFieldData(FennickField::PrivateData, &instance.privateData, sizeof instance.privateData);
    std::vector<float> rendered;
    for (int b = 0; b < blocks; ++b)
    {
        // The packets are cleared after the first block; left in place, they would be handed over
        // again with every block.
        instance.midi.packets = b == 0 ? packets : std::vector<AAX_CMidiPacket> {};
        instance.Render();
        rendered.insert(rendered.end(), instance.left.begin(), instance.left.end());
    }
    return rendered;
}

float Peak(const std::vector<float>& samples)
{
    // Starting from zero makes an empty buffer count as silence.
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// Note 45 on the first channel, on at sample 10 and off at 30000. The off time is larger than the
// length of the renders that use it: 20 blocks of 1000 make 20000 samples, 30 blocks of 512 make
// 15360.
const std::vector<AAX_CMidiPacket> kNote = {{10, 3, {0x90, 45, 100, 0}, false}, {30000, 3, {0x80, 45, 0, 0}, false}};

// A fresh instance takes its start-up values asynchronously, so a note in its very first blocks may find them not
// yet applied; a restored state is applied before the next block. The instance restores its own state.
void RestoreOwnState(Fennick_Parameters& model)
{
    // The size is asked for first because the record is allocated from it. A failed ASSERT leaves
    // only this helper, which therefore has to return void.
    uint32_t size = 0;
    ASSERT_EQ(model.GetChunkSize(AAX_FourCC("T303"), &size), AAX_SUCCESS);
    testkit::AaxChunkRecord own(size);
    ASSERT_EQ(model.GetChunk(AAX_FourCC("T303"), own.Chunk()), AAX_SUCCESS);
    ASSERT_EQ(model.SetChunk(AAX_FourCC("T303"), own.Chunk()), AAX_SUCCESS);
}
} // namespace

TEST(FennickHostedBundle, LoadsTheInstalledBundleAndPlaysMidiNotes)
{
    fennick::testing::InstalledBundle installed;
    Fennick_Parameters model;
    ASSERT_NE(model.FakeHost(), nullptr);
    model.Initialize(nullptr);
    EXPECT_GT(model.Parameters().NumParameters(), 10);
    RestoreOwnState(model);
    // Silence without notes is checked first, so that the sound in the next render can be put down
    // to the note.
    EXPECT_LT(Peak(Render(model, {}, 4, 512)), 1e-4f);
    // A long block goes to the plug-in in pieces; the note still sounds.
    EXPECT_GT(Peak(Render(model, kNote, 20, 1000)), 0.01f);
}

TEST(FennickHostedBundle, AHostedStateChunkRestoresSampleIdentically)
{
    fennick::testing::InstalledBundle installed;
    Fennick_Parameters source;
    ASSERT_NE(source.FakeHost(), nullptr);
    source.Initialize(nullptr);
    RestoreOwnState(source);
    // This render only has to be audible. Sample equality is asked of two new instances given the
    // same chunk, since the source has already played by the time its state is taken.
    const auto before = Render(source, kNote, 30, 512);
    uint32_t size = 0;
    ASSERT_EQ(source.GetChunkSize(AAX_FourCC("T303"), &size), AAX_SUCCESS);
    testkit::AaxChunkRecord chunk(size);
    ASSERT_EQ(source.GetChunk(AAX_FourCC("T303"), chunk.Chunk()), AAX_SUCCESS);
    EXPECT_TRUE(chunk.GuardIntact());

    Fennick_Parameters restored;
    restored.Initialize(nullptr);
    ASSERT_EQ(restored.SetChunk(AAX_FourCC("T303"), chunk.Chunk()), AAX_SUCCESS);
    Fennick_Parameters fresh;
    fresh.Initialize(nullptr);
    ASSERT_EQ(fresh.SetChunk(AAX_FourCC("T303"), chunk.Chunk()), AAX_SUCCESS);
    const auto a = Render(restored, kNote, 30, 512);
    const auto b = Render(fresh, kNote, 30, 512);
    EXPECT_GT(Peak(before), 0.01f);
    // Without this check two silent renders would pass as equal.
    EXPECT_GT(Peak(a), 0.01f);
    EXPECT_EQ(a, b);
}

TEST(FennickHostedBundle, EveryExposedParameterIsPresentedUnderItsOwnId)
{
    fennick::testing::InstalledBundle installed;
    Fennick_Parameters model;
    // The cast yields null both for a missing backend and for one of another kind, so one
    // assertion covers the two cases.
    auto* backend = dynamic_cast<CFakeHostVST3*>(model.FakeHost());
    ASSERT_NE(backend, nullptr);
    model.Initialize(nullptr);
    Steinberg::Vst::IEditController* controller = backend->Loader()->Controller();
    ASSERT_NE(controller, nullptr);

    // The plug-in lists its played controls first; the wrapper must still address every parameter by its id.
    int exposed = 0;
    bool reordered = false;
    for (int32_t position = 0; position < controller->getParameterCount(); ++position)
    {
        Steinberg::Vst::ParameterInfo info {};
        ASSERT_EQ(controller->getParameterInfo(position, info), Steinberg::kResultOk);
        // Noted before the skip below, so hidden parameters count too. If each id equalled its
        // position, the name checks could not tell a lookup by id from one by position.
        reordered = reordered || static_cast<int32_t>(info.id) != position;
        if ((info.flags & (Steinberg::Vst::ParameterInfo::kIsReadOnly | 0x400)) != 0)
            continue;
        ++exposed;
        std::u16string title;
        // The title is a fixed array of 128 UTF-16 units. The bound ends the loop even when a
        // title fills the array and has no terminator.
        for (size_t i = 0; i < 128 && info.title[i] != 0; ++i)
            title.push_back(static_cast<char16_t>(info.title[i]));
        const AAX_CParameter* parameter = model.Parameters().GetParameterByID(std::to_string(info.id));
        ASSERT_NE(parameter, nullptr) << "id " << info.id;
        EXPECT_EQ(parameter->Name(), utf8::utf16to8(title)) << "id " << info.id;
    }
    EXPECT_TRUE(reordered);
    EXPECT_GT(exposed, 100);
    EXPECT_EQ(model.Parameters().NumParameters(), exposed + 1); // and "Master Bypass"

    // A change from the AAX side reaches the parameter of that id.
    const Steinberg::Vst::ParamID cutoff = [&] {
        // Takes the first parameter whose id differs from its position, so a change addressed by
        // position would land elsewhere and leave this value as it was.
        for (int32_t position = 0; position < controller->getParameterCount(); ++position)
        {
            Steinberg::Vst::ParameterInfo info {};
            controller->getParameterInfo(position, info);
            if (info.id != static_cast<Steinberg::Vst::ParamID>(position))
                return info.id;
        }
        return Steinberg::Vst::ParamID {0};
    }();
    const double before = controller->getParamNormalized(cutoff);
    // The target is at least 0.25 away from the current value, for example 0.4 gives 0.75 and 0.5
    // gives 0.25, so an ignored update cannot pass.
    const double target = before < 0.5 ? 0.75 : 0.25;
    ASSERT_EQ(
        model.UpdateParameterNormalizedValue(std::to_string(cutoff).c_str(), target, AAX_EUpdateSource::Unspecified),
        AAX_SUCCESS);
    EXPECT_NEAR(controller->getParamNormalized(cutoff), target, 1e-6);
}

TEST(FennickHostedBundle, MidiControllersGoThroughThePluginsOwnMappingAndTheEditorFollows)
{
    fennick::testing::InstalledBundle installed;
    Fennick_Parameters model;
    auto* backend = dynamic_cast<CFakeHostVST3*>(model.FakeHost());
    ASSERT_NE(backend, nullptr);
    model.Initialize(nullptr);
    fennick::vst3::CVST3Loader& loader = *backend->Loader();
    const int32_t target = loader.MidiControllerTarget(0, 74);
    // A negative target means there is no mapping. It has to be ruled out before the casts below,
    // because ParamID is unsigned.
    ASSERT_GE(target, 0);
    EXPECT_GE(loader.MidiControllerTarget(0, fennick::vst3::kPitchBendEntry), 0);

    // Controller 74 with value 64 should arrive as 64 / 127, about 0.504, in normalized form.
    Render(model, {{5, 3, {0xB0, 74, 64, 0}, false}}, 1, 512);
    backend->TimerWakeup();
    // The plug-in maps the controller it received with the audio on its message thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls until the value arrives or three seconds have passed. Running out of time is not a
    // failure by itself; the check after the loop decides.
    while (std::abs(loader.Controller()->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(target)) -
                    64 / 127.0) > 1e-6 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NEAR(loader.Controller()->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(target)), 64 / 127.0,
                1e-6);
}

TEST(FennickHostedBundle, ANoteRightAfterActivationPlaysAsOneStartedLater)
{
    fennick::testing::InstalledBundle installed;
    // A held note from the first block on; the plug-in's message thread gets its turn after that block.
    const auto render = [](testkit::AaxInstanceContext& instance, int blocks, bool note) {
        // The instance comes from the caller, unlike in Render above, so that a later call can go
        // on with the same one while its note is still held.
        std::vector<float> rendered;
        for (int b = 0; b < blocks; ++b)
        {
            instance.midi.packets = note && b == 0 ? std::vector<AAX_CMidiPacket> {{10, 3, {0x90, 45, 100, 0}, false}}
                                                   : std::vector<AAX_CMidiPacket> {};
            instance.Render();
            rendered.insert(rendered.end(), instance.left.begin(), instance.left.end());
            if (b == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return rendered;
    };
    Fennick_Parameters late;
    auto* backend = dynamic_cast<CFakeHostVST3*>(late.FakeHost());
    ASSERT_NE(backend, nullptr);
    late.Initialize(nullptr);
    // The pause lets this model finish its asynchronous start before the reference is taken. The
    // early instances below get no such pause.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    testkit::AaxInstanceContext lateInstance(512);
    late.ResetFieldData(FennickField::PrivateData, &lateInstance.privateData, sizeof lateInstance.privateData);
    const auto reference = render(lateInstance, 40, true);
    // The last 2048 of 20480 samples must still sound. This shows that the note is held to the
    // end, which gives both the comparison and the later silence check their meaning.
    ASSERT_GT(Peak(std::vector<float>(reference.end() - 4 * 512, reference.end())), 0.01f);

    // The race with the message thread is lost or won by chance; several fresh instances show it.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        Fennick_Parameters early;
        early.Initialize(nullptr);
        testkit::AaxInstanceContext instance(512);
        early.ResetFieldData(FennickField::PrivateData, &instance.privateData, sizeof instance.privateData);
        const auto atOnce = render(instance, 40, true);
        // The loop below indexes both buffers by one length, so the sizes have to agree first.
        ASSERT_EQ(atOnce.size(), reference.size());
        float difference = 0.0f;
        for (size_t i = 0; i < atOnce.size(); ++i)
            difference = std::max(difference, std::fabs(atOnce[i] - reference[i]));
        // The largest deviation must be exactly zero; a note that starts even one sample late
        // would show up here.
        ASSERT_EQ(difference, 0.0f) << "attempt " << attempt;
    }

    // The panic still silences what played before a new activation.
    backend->Setup();
    // No note-off was ever sent to this instance, so the silence has to come from the new Setup.
    // Only the last 4 of 20 blocks are measured, which leaves the sound 16 blocks to die away.
    const auto after = render(lateInstance, 20, false);
    EXPECT_LT(Peak(std::vector<float>(after.end() - 4 * 512, after.end())), 1e-4f);
}
