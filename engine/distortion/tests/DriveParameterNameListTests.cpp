/*
 * Builds a module of five drive types in turn and compares the names it reports with the name list
 * of the same type, position by position. A parameter added, removed or reordered on one side
 * alone fails here.
 */
#include "engine/core/ParameterNameList.h"
#include "engine/distortion/BitCrusher.h"
#include "engine/distortion/SEPreamp.h"
#include "engine/distortion/TubeScreamer808.h"
#include "engine/distortion/Wavefolder.h"
#include "engine/distortion/Waveshaper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct ListedModule
{
    const char* type;
    // A factory rather than a finished module, so that types with different constructor arguments
    // fit one table: BitCrusher takes its name, the others nothing.
    std::function<std::unique_ptr<dsp::UnitModule>()> make;
    const dsp::ParameterNameList& names;
};

// Every parameter of these modules takes its name from its type's list, in list order.
TEST(DriveParameterNameLists, ModulesAreNamedFromTheirLists)
{
    const ListedModule modules[] = {
        {"SEPreamp", [] { return std::make_unique<dsp::SEPreamp>(); }, dsp::SEPreampParameterNames},
        {"Wavefolder", [] { return std::make_unique<dsp::Wavefolder>(); }, dsp::WavefolderParameterNames},
        {"Waveshaper", [] { return std::make_unique<dsp::Waveshaper>(); }, dsp::WaveshaperParameterNames},
        {"TubeScreamer808", [] { return std::make_unique<dsp::TubeScreamer808>(); },
         dsp::TubeScreamer808ParameterNames},
        {"BitCrusher", [] { return std::make_unique<dsp::BitCrusher>("BitCrusher"); }, dsp::BitCrusherParameterNames},
    };
    for (const ListedModule& m : modules)
    {
        SCOPED_TRACE(m.type);
        const std::unique_ptr<dsp::UnitModule> module = m.make();
        // Has to end the test on a mismatch: the loop below indexes names by the module's count
        // and could run past a shorter list.
        ASSERT_EQ(module->GetParameterCount(), m.names.size());
        for (uint32_t i = 0; i < module->GetParameterCount(); ++i)
            EXPECT_EQ(module->Parameter(i).GetName(), m.names[i]) << i;
    }
}
} // namespace
