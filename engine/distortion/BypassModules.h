#pragma once

// The pass-through alternatives of the equaliser and effect slots.

#include "engine/core/UnitModule.h"

#include <cstdint>

namespace Processor
{
// Copies input 0 to output 0. No name, 1 input, 1 output, no parameters.
class BypassModule : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 0;

    BypassModule();
    ~BypassModule() override;

    void InitImpl(float, int32_t) override {}
    void ResetImpl(bool) override {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext& context) override;
};

// Copies inputs 0 and 1 to outputs 0 and 1. No name, 3 inputs, 2 outputs, one parameter that nothing
// reads ("BypassUselessParam").
class BypassedModule : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 1;

    BypassedModule();
    ~BypassedModule() override;

    void InitImpl(float, int32_t) override {}
    void ResetImpl(bool) override {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext& context) override;
};
} // namespace Processor
