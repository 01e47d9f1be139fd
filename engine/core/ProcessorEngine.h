#pragma once

#include "engine/core/BoundedString.h"
#include "engine/core/ProcessContext.h"
#include "processorsdk/ProcessorTypes.h"
#include "processorsdk/tools/OutputPacketManager.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Processor
{
// Capacities of the engine's output queues.
inline constexpr std::size_t kParameterChangeQueueCapacity = 1024;
inline constexpr std::size_t kDataChangeQueueCapacity = 20;

using ParameterChangeQueue = OutputPacketManager<ParameterChange, kParameterChangeQueueCapacity>;
using DataChangeQueue = OutputPacketManager<DataParameterChange, kDataChangeQueueCapacity>;

// What the processor object needs of the engine it wraps: the root of the module tree (a
// dsp::Module with the fixed parameter count kParameterCount, addressed by flat index with normalised
// values) plus data parameters, tool-tip texts, its latency and its two output queues.
template <typename Engine>
concept ProcessorEngine = requires(Engine engine, const Engine& constEngine, uint32_t index, float value,
                                   dsp::BoundedString& text, const dsp::ProcessContext& context, char* buffer,
                                   const void* data)
{
    {
        Engine::kParameterCount
        } -> std::convertible_to<uint32_t>;
    engine.Init(value, int32_t {});
    engine.Terminate();
    {
        engine.SetParameter(index, value)
        } -> std::same_as<bool>;
    {
        engine.GetParameter(index)
        } -> std::same_as<float>;
    constEngine.GetParameterName(index, text);
    // The bytes of a data parameter; empty for a value parameter.
    {
        engine.GetParameterData(index)
        } -> std::convertible_to<std::span<const std::byte>>;
    {
        engine.SetParameterData(index, data, uint32_t {})
        } -> std::same_as<bool>;
    // Writes the parameter's tool-tip text (zero-terminated, at most capacity bytes).
    engine.GetToolTipText(index, buffer, uint32_t {});
    {
        engine.GetEngineLatency()
        } -> std::convertible_to<uint32_t>;
    {
        engine.UpdateParameters(context)
        } -> std::same_as<bool>;
    {
        engine.Process(context)
        } -> std::same_as<bool>;
    engine.SetAllParametersDirty(false);
    engine.SetNeedsUpdate(false);
    {
        constEngine.GetInputCount()
        } -> std::convertible_to<int32_t>;
    {
        constEngine.GetOutputCount()
        } -> std::convertible_to<int32_t>;
    {
        engine.GetParameterChangeQueue()
        } -> std::same_as<ParameterChangeQueue&>;
    {
        engine.GetDataChangeQueue()
        } -> std::same_as<DataChangeQueue&>;
};
} // namespace Processor
