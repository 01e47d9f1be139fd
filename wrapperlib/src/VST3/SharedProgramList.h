#pragma once

// A program list whose names every list of the process with the same names shares; a rename gives the list
// names of its own. Hosts read it as the toolkit's list.

#include <public.sdk/source/vst/vsteditcontroller.h>

#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
class SharedProgramList : public Steinberg::Vst::ProgramList
{
public:
    using Names = std::vector<std::u16string>;

    SharedProgramList(const Steinberg::Vst::String128 name, Steinberg::Vst::ProgramListID listId,
                      Steinberg::Vst::UnitID unitId, const Names& names);

    Steinberg::tresult getProgramName(Steinberg::int32 programIndex, Steinberg::Vst::String128 name) override;
    Steinberg::tresult setProgramName(Steinberg::int32 programIndex, const Steinberg::Vst::String128 name) override;
    Steinberg::int32 addProgram(const Steinberg::Vst::String128 name) override;
    Steinberg::Vst::Parameter* getParameter() override;

    const Names& GetNames() const { return *mNames; }

    OBJ_METHODS(SharedProgramList, Steinberg::Vst::ProgramList)

private:
    // The list's own names, copied from the shared ones at the first change.
    Names& OwnNames();

    std::shared_ptr<const Names> mNames;
    std::shared_ptr<Names> mOwnNames;
};
} // namespace WrapperLib
