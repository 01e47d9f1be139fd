#pragma once

#include "engine/core/DelayLineBase.h"

#include <cstddef>
#include <vector>

namespace dsp
{
// The memory of a module's delay lines. The module sizes its lines through it in InitImpl. By default
// each line holds its own memory, as after Resize. An owner that keeps memory only for the modules that
// can run sets it lent before Init: the lines then get their lengths and no memory, and the owner lends
// one block of GetFloatCount() floats while the module may run; the module does not run without it.
class DelayLineMemory
{
public:
    // Before Init.
    void SetLent(bool lent) { mLent = lent; }

    // InitImpl: forgets the lines of the last Init, then each Add sizes one line (with memory of its own
    // unless lent).
    void Begin();
    void Add(DelayLineBase<float>& line, int length);

    // The floats the lines take when lent, as sized by the last Init.
    std::size_t GetFloatCount() const { return mFloatCount; }

    // Points the lines into memory (GetFloatCount() floats, kept by the lender), each line blank.
    // Allocates nothing.
    void Lend(float* memory);
    // The lines keep their lengths and lose the lent memory. Allocates and frees nothing.
    void Withdraw();
    // True unless lent memory is missing.
    bool HasMemory() const { return !mLent || mMemory != nullptr || mFloatCount == 0; }

private:
    struct Entry
    {
        DelayLineBase<float>* mLine;
        int mLength;
    };
    std::vector<Entry> mLines;
    float* mMemory = nullptr;
    std::size_t mFloatCount = 0;
    bool mLent = false;
};
} // namespace dsp
