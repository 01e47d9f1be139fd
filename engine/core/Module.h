#pragma once

#include "engine/core/BoundedString.h"
#include "engine/core/ProcessContext.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dsp
{
// The base of every DSP block: a name, input and output counts, and a flat table of parameters
// addressed by index. Values set from outside are normalised; a change marks the parameter dirty and
// is applied once per block by UpdateParameters. Every module type declares its fixed parameter count
// as `static constexpr uint32_t kParameterCount`; containers number their children with it.
//
// Block protocol (RunModule): UpdateParameters; when it answers true and the module has at least the
// context's input and output counts, Process, then the needs-update flag is cleared and
// SetAllParametersDirty(false) is called. Otherwise the module is skipped and keeps its dirty flags.
class Module
{
public:
    Module(std::string name, int32_t inputCount, int32_t outputCount);
    virtual ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // InitImpl(rate, size), ResetImpl(true), needs-update.
    virtual void Init(float sampleRate, int32_t maximumBlockSize);
    // Stops background work of the module; nothing in leaves.
    virtual void Terminate();
    // ResetImpl(resetParameters), needs-update.
    virtual void Reset(bool resetParameters);
    virtual bool SetParameter(uint32_t index, float normalizedValue) = 0;
    virtual float GetParameter(uint32_t index) = 0;
    // Appends the parameter's full name.
    virtual void GetParameterName(uint32_t index, BoundedString& out) const = 0;
    // The module's own preparation: coefficients and buffers. Modules allocate here or at
    // construction, never while processing.
    virtual void InitImpl(float sampleRate, int32_t maximumBlockSize) = 0;
    // Clears the module's state (filters, phases, delay lines).
    virtual void ResetImpl(bool resetParameters) = 0;
    // Applies the dirty parameters; false skips Process for this block.
    virtual bool UpdateParameters(const ProcessContext& context) = 0;
    virtual void SetAllParametersDirty(bool dirty);
    // Renders one block from the context's inputs into its outputs.
    virtual bool Process(const ProcessContext& context) = 0;

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    int32_t GetInputCount() const { return mInputCount; }
    int32_t GetOutputCount() const { return mOutputCount; }
    bool NeedsUpdate() const { return mNeedsUpdate; }
    void SetNeedsUpdate(bool needsUpdate) { mNeedsUpdate = needsUpdate; }

    // True when the module declares at least the context's input and output counts.
    bool CanRun(const ProcessContext& context) const
    {
        return mInputCount >= 0 && mOutputCount >= 0 && static_cast<uint32_t>(mInputCount) >= context.mInputCount &&
               static_cast<uint32_t>(mOutputCount) >= context.mOutputCount;
    }

protected:
    std::string mName;
    int32_t mInputCount;
    int32_t mOutputCount;
    bool mNeedsUpdate = true;
};

// Runs the block protocol on one module. Returns the result of Process, false when skipped.
bool RunModule(Module& module, const ProcessContext& context);

// Appends prefix and "_" (when the prefix is not empty), then the child's own full name of childIndex.
void AppendChildParameterName(std::string_view prefix, const Module& child, uint32_t childIndex, BoundedString& out);
} // namespace dsp
