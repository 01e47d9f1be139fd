/*
 * Keeps program names as UTF-16 strings behind a shared pointer, so lists built from equal names
 * point at one vector. Reads go through mNames; the first write copies the vector and turns both
 * pointers to the copy, leaving the other lists as they were. The toolkit's parameter is built
 * from the current names on first demand, and later renames are passed on to it.
 */
#include "wrapperlib/src/VST3/SharedProgramList.h"

#include <public.sdk/source/vst/vstparameters.h>

#include <algorithm>
#include <mutex>

namespace WrapperLib
{
namespace Vst = Steinberg::Vst;

namespace
{
// The names of the process's lists (few: every channel of every instance lists the factory programs), held by
// the lists only; equal names are found and shared.
std::shared_ptr<const SharedProgramList::Names> SharedNames(const SharedProgramList::Names& names)
{
    // The mutex guards the table, since lists may be made on several threads. The weak entries
    // keep no names alive, and dead ones are swept at each call.
    static std::mutex mutex;
    static std::vector<std::weak_ptr<const SharedProgramList::Names>> held;
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(held, [](const auto& entry) { return entry.expired(); });
    // Contents are compared, not addresses; lock() keeps the entry alive while it is compared and
    // returned.
    for (const auto& entry : held)
        if (auto found = entry.lock(); found != nullptr && *found == names)
            return found;
    auto made = std::make_shared<const SharedProgramList::Names>(names);
    held.push_back(made);
    return made;
}

std::u16string Text(const Vst::String128 text)
{
    // A String128 has 128 units with its terminator, so at most 127 are taken even when no zero is
    // found.
    size_t length = 0;
    while (length < 127 && text[length] != 0)
        ++length;
    return {reinterpret_cast<const char16_t*>(text), length};
}
} // namespace

SharedProgramList::SharedProgramList(const Vst::String128 name, Vst::ProgramListID listId, Vst::UnitID unitId,
                                     const Names& names)
    : ProgramList(name, listId, unitId), mNames(SharedNames(names))
{
    // Hosts read the count from info, so it must match the names from the start.
    info.programCount = static_cast<Steinberg::int32>(mNames->size());
}

Steinberg::tresult SharedProgramList::getProgramName(Steinberg::int32 programIndex, Vst::String128 name)
{
    if (programIndex < 0 || programIndex >= static_cast<Steinberg::int32>(mNames->size()))
        return Steinberg::kResultFalse;
    const std::u16string& text = (*mNames)[static_cast<size_t>(programIndex)];
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = 0;
    return Steinberg::kResultTrue;
}

Steinberg::tresult SharedProgramList::setProgramName(Steinberg::int32 programIndex, const Vst::String128 name)
{
    if (programIndex < 0 || programIndex >= static_cast<Steinberg::int32>(mNames->size()))
        return Steinberg::kResultFalse;
    OwnNames()[static_cast<size_t>(programIndex)] = Text(name);
    if (parameter != nullptr)
        static_cast<Vst::StringListParameter*>(parameter)->replaceString(programIndex, name);
    return Steinberg::kResultTrue;
}

Steinberg::int32 SharedProgramList::addProgram(const Vst::String128 name)
{
    OwnNames().push_back(Text(name));
    // The count in info moves with the vector: with 3 names before, it becomes 4 and the new index
    // is 3.
    ++info.programCount;
    return static_cast<Steinberg::int32>(mNames->size()) - 1;
}

Vst::Parameter* SharedProgramList::getParameter()
{
    if (parameter == nullptr)
    {
        auto* list = new Vst::StringListParameter(info.name, info.id, nullptr,
                                                  Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsList |
                                                      Vst::ParameterInfo::kIsProgramChange,
                                                  unitId);
        for (const std::u16string& text : *mNames)
            list->appendString(reinterpret_cast<const Vst::TChar*>(text.c_str()));
        parameter = list;
    }
    return parameter;
}

SharedProgramList::Names& SharedProgramList::OwnNames()
{
    if (mOwnNames == nullptr)
    {
        // mNames must follow to the copy, or reads would go on showing the shared names.
        mOwnNames = std::make_shared<Names>(*mNames);
        mNames = mOwnNames;
    }
    return *mOwnNames;
}
} // namespace WrapperLib
