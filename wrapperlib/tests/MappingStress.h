#pragma once
// The GUI thread assigns, moves and unassigns 200 macro mappings and moves the macros while an audio thread
// renders blocks against the published view: each block copies the base values, evaluates host automation of
// both macros offline and computes the mapped targets. The block runs between the callbacks a caller uses
// to watch it (the tripwire, an allocation counter).
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "testkit/MappingRig.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace mappingstress
{
using namespace WrapperLib;
using namespace testkit::mapping;

// Parameter values mirrored for the audio side: one atomic per index of slot 0.
class Mirror : public IMappingValues
{
public:
    float Get(ParamId id) const override
    {
        const uint32_t index = GetParamIndex(id);
        return index < mValues.size() ? mValues[index].load(std::memory_order_relaxed) : 0.0f;
    }
    void CopyFrom(FakeParams& params)
    {
        for (auto& [id, parameter] : params.mParams)
            if (parameter.GetValue().IsFloat() && GetParamIndex(id) < mValues.size())
                mValues[GetParamIndex(id)].store(parameter.GetValue().GetFloat(), std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<float>, 256> mValues {};
};

struct StressResult
{
    uint64_t mBlocks = 0;
    // Targets whose view value differs from the GUI's effective value once quiet.
    int mMismatches = 0;
};

// begin and end run on the audio thread around every block.
inline StressResult RunMappingStress(ParamMappingMgr& manager, FakeParams& params,
                                     const std::function<ParamId(const std::string&)>& id,
                                     const std::function<void()>& begin, const std::function<void()>& end)
{
    const ParamId targets[] = {id("Cutoff"), id("Reso"), id("Drive")};
    const ParamId macros[] = {id(MacroName(0)), id(MacroName(1))};
    Mirror mirror;
    mirror.CopyFrom(params);
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> blocks {0};
    std::thread audio([&] {
        std::array<BaseValue, 128> bases {};
        std::array<BaseValue, 64> evaluated {};
        uint64_t block = 0;
        while (!stop.load())
        {
            begin();
            if (const MappingAudioView* view = manager.GetAudioView().Acquire())
            {
                // The host automates both macros over the block.
                const float automation = static_cast<float>(block % 64) / 63.0f;
                for (ParamId macro : macros)
                {
                    BaseValueList list {bases.data(), view->CopyBaseValues(bases.data(), bases.size()), bases.size()};
                    view->EvaluateMacroOffline(macro, automation, mirror, list, evaluated.data(), evaluated.size());
                }
                for (ParamId target : targets)
                    (void)view->ComputeDestination(target, mirror);
                manager.GetAudioView().Release(view);
            }
            end();
            ++block;
            blocks.store(block);
            std::this_thread::yield();
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        const uint32_t macro = static_cast<uint32_t>(i % 2);
        const ParamId target = targets[i % 3];
        const int64_t position = i % 4;
        manager.AssignMacroDestination(macros[macro], target, position);
        manager.SetMacroValue(macros[macro], static_cast<float>(i % 10) / 10.0f);
        if (i % 3 == 1)
        {
            // Moves the mapping to the next position.
            manager.AssignMacroDestination(macros[macro], kNoParamId, position);
            manager.AssignMacroDestination(macros[macro], target, (position + 1) % 4);
        }
        else if (i % 3 == 2)
        {
            manager.AssignMacroDestination(macros[macro], kNoParamId, position);
        }
        params.SetParamValue(11, target, ParamValue(static_cast<float>(i % 7) / 7.0f));
        mirror.CopyFrom(params);
        manager.PublishAudioView();
        // Let the audio side render between the changes (bounded, in case it never gets the processor).
        const uint64_t seen = blocks.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (i % 4 == 0 && blocks.load() == seen && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    // Once quiet, the last state reaches the audio side.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (manager.HasPendingAudioView() && std::chrono::steady_clock::now() < until)
    {
        manager.PublishAudioView();
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();

    StressResult result;
    result.mBlocks = blocks.load();
    mirror.CopyFrom(params);
    const MappingAudioView* view = manager.GetAudioView().Acquire();
    if (view == nullptr)
    {
        result.mMismatches = -1;
        return result;
    }
    for (ParamId target : targets)
        if (std::abs(view->ComputeDestination(target, mirror) - params.Float(target)) > 1e-5f)
            ++result.mMismatches;
    // Automation at each macro's own value gives the effective values too.
    std::array<BaseValue, 64> evaluated {};
    std::array<BaseValue, 128> bases {};
    for (ParamId macro : macros)
    {
        BaseValueList list {bases.data(), view->CopyBaseValues(bases.data(), bases.size()), bases.size()};
        const size_t count = view->EvaluateMacroOffline(macro, params.Float(macro), mirror, list, evaluated.data(),
                                                        evaluated.size());
        for (size_t k = 0; k < count; ++k)
            if (std::abs(evaluated[k].second - params.Float(evaluated[k].first)) > 1e-5f)
                ++result.mMismatches;
    }
    manager.GetAudioView().Release(view);
    return result;
}
} // namespace mappingstress
