#include "wrapperlib/src/VST3/SharedProgramList.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/base/ustring.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <string>

using WrapperLib::SharedProgramList;
using namespace Steinberg;

namespace
{
std::u16string Answered(Vst::ProgramList& list, int32 index)
{
    Vst::String128 text {};
    if (list.getProgramName(index, text) != kResultTrue)
        return u"(none)";
    return reinterpret_cast<const char16_t*>(text);
}

void Name(Vst::String128 text, const char* ascii)
{
    UString(text, 128).fromAscii(ascii);
}
} // namespace

// Lists made from equal names hold one copy of them and answer as the toolkit's list would; a rename gives
// the renamed list names of its own and leaves the others, and later lists, as they were.
TEST(SharedProgramList, EqualNamesAreHeldOnceAndARenameStaysWithItsList)
{
    const SharedProgramList::Names names = {u"Acid Line", u"", u"Deep Sub"};
    Vst::String128 title {};
    Name(title, "ProgramList Ch1");
    const auto first = owned(new SharedProgramList(title, 0, 1, names));
    const auto second = owned(new SharedProgramList(title, 1, 2, names));
    const auto other = owned(new SharedProgramList(title, 2, 3, {u"Acid Line", u"", u"Deep"}));
    EXPECT_EQ(&first->GetNames(), &second->GetNames());
    EXPECT_NE(&first->GetNames(), &other->GetNames());

    EXPECT_EQ(first->getCount(), 3);
    EXPECT_EQ(first->getInfo().programCount, 3);
    EXPECT_EQ(second->getID(), 1);
    for (int32 index = -1; index <= 3; ++index)
        EXPECT_EQ(Answered(*first, index), index < 0 || index > 2 ? u"(none)" : names[static_cast<size_t>(index)])
            << index;
    Vst::String128 value {};
    EXPECT_EQ(first->getProgramInfo(0, "MusicalInstrument", value), kResultFalse);

    Vst::String128 renamed {};
    Name(renamed, "Moss");
    EXPECT_EQ(second->setProgramName(2, renamed), kResultTrue);
    EXPECT_EQ(second->setProgramName(3, renamed), kResultFalse);
    EXPECT_EQ(Answered(*second, 2), u"Moss");
    EXPECT_EQ(Answered(*first, 2), u"Deep Sub");
    const auto later = owned(new SharedProgramList(title, 3, 4, names));
    EXPECT_EQ(&later->GetNames(), &first->GetNames());

    // The program parameter lists the names as the toolkit's does; its taker owns it, as a host's list would.
    const auto held = owned(second->getParameter());
    auto* parameter = dynamic_cast<Vst::StringListParameter*>(held.get());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getInfo().stepCount, 2);
    EXPECT_EQ(parameter->getInfo().flags,
              Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsList | Vst::ParameterInfo::kIsProgramChange);
    EXPECT_EQ(parameter->getInfo().unitId, 2);
    Vst::String128 text {};
    parameter->toString(1.0, text);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"Moss");
}
