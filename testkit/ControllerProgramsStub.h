#pragma once
// The programs' face with nothing handed over and nothing followed; test fakes override what they record.
#include "wrapperlib/src/VST3/IControllerPrograms.h"

namespace paramtest
{
class ControllerProgramsStub : public WrapperLib::IControllerPrograms
{
public:
    int64_t FirstProgramParamId() const override { return -1; }
    int32_t TakeOfferedProgram() override { return -1; }
    void NoteEngineSwitch(int32_t) override {}
    void NoteUntoldProgram(int32_t, int32_t) override {}
    uint32_t ProgramsForgotten() const override { return 0; }
    ForgottenPrograms ProgramsWhenForgotten() const override { return {}; }
    void ApplyProgramChangeValue(WrapperLib::ParamId, float) override {}
    bool TakeProgramFollow(const std::filesystem::path&) override { return false; }
    void AdoptEngineValues(uint32_t) override {}
    void OnPresetMadeCurrent(const std::filesystem::path&) override {}
};
} // namespace paramtest
