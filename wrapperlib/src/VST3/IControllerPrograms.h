#pragma once
// The programs as their peers reach them: the audio side's hand-over of a program and its word of a switch the
// drain did not carry, the engine's read-back of a program parameter, and what slot 0's preset load asks of a
// program the engine switched to on its own. ControllerPrograms implements it; the composition root gives it to
// the audio path, the parameter manager and the preset code.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <filesystem>

namespace WrapperLib
{
class IControllerPrograms
{
public:
    virtual ~IControllerPrograms() = default;

    // ---- the audio thread (never blocks, never allocates) ----
    // The host id of the program parameter of channel 1; -1 without one.
    virtual int64_t FirstProgramParamId() const = 0;
    // The program handed to the audio side to switch to (channel x 128 + program), taken once; -1: none.
    virtual int32_t TakeOfferedProgram() = 0;
    // Slot 0's engine switched to the program's values; until the controller follows, the host reads what it plays.
    virtual void NoteEngineSwitch(int32_t program) = 0;
    // Slot 0's engine switched to the program, and the drain's queue had no room to say so.
    virtual void NoteUntoldProgram(int32_t channel, int32_t program) = 0;
    // Counts the times what plays stopped being the program a channel last took (a preset of the browser made
    // current, a restored state, a program change that loaded nothing): the audio side then forgets which program
    // each channel plays, or takes the program every channel took then for all of them.
    virtual uint32_t ProgramsForgotten() const = 0;
    // At the last count: the program every channel took (a restored state of a factory program; -1: none), and the
    // program every channel's parameter shows (0 to 127).
    struct ForgottenPrograms
    {
        int32_t mTaken = -1;
        int32_t mShown = 0;
    };
    virtual ForgottenPrograms ProgramsWhenForgotten() const = 0;

    // ---- the message thread ----
    // A program parameter's value read back from the engine goes to the program-change handler (Pro Tools).
    virtual void ApplyProgramChangeValue(ParamId id, float value) = 0;
    // Step 2 of slot 0's load of the preset file: true (once) when the load follows a program the engine switched
    // to on its own, whose values it plays already: nothing goes to the engine then.
    virtual bool TakeProgramFollow(const std::filesystem::path& path) = 0;
    // Then, once the preset's values are the controller's: where the engine plays another value already (a host
    // edit after the program's sample), the controller takes the engine's.
    virtual void AdoptEngineValues(uint32_t slot) = 0;
    // A whole preset's load has made the file current, before the host is told the values changed.
    virtual void OnPresetMadeCurrent(const std::filesystem::path& path) = 0;
};
} // namespace WrapperLib
