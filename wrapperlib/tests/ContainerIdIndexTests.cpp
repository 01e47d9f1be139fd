// The index of a parameter container by id: it answers as the container's own lookup does after every kind
// of change, whether it was rebuilt after the change or not.
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Steinberg::Vst::ParamID;
using Steinberg::Vst::Parameter;
using Steinberg::Vst::ParameterContainer;
using WrapperLib::ContainerIdIndex;

namespace
{
void Add(ParameterContainer& container, const std::vector<ParamID>& ids)
{
    for (const ParamID id : ids)
    {
        Steinberg::Vst::ParameterInfo info {};
        info.id = id;
        container.addParameter(new Parameter(info));
    }
}

// Every id up to past the end, through the index and through the container.
void ExpectSameAnswers(const ContainerIdIndex& index, const ParameterContainer& container, const std::string& step)
{
    for (ParamID id = 0; id < 12; ++id)
        EXPECT_EQ(index.Find(container, id), container.getParameter(id)) << step << ", id " << id;
}
} // namespace

TEST(ContainerIdIndex, AnswersAsTheContainerAfterEveryChangeRebuiltOrNot)
{
    struct Step
    {
        std::string name;
        std::function<void(ParameterContainer&, ParameterContainer&)> change;
    };
    const std::vector<Step> steps {
        {"listed out of id order",
         [](ParameterContainer& a, ParameterContainer&) {
             Add(a, {3, 0, 2, 1});
         }},
        {"one more added", [](ParameterContainer& a, ParameterContainer&) { Add(a, {4}); }},
        {"all removed", [](ParameterContainer& a, ParameterContainer&) { a.removeAll(); }},
        {"the same ids in another order",
         [](ParameterContainer& a, ParameterContainer&) {
             Add(a, {0, 1, 2, 3, 4});
         }},
        {"fewer ids",
         [](ParameterContainer& a, ParameterContainer&) {
             a.removeAll();
             Add(a, {2, 0});
         }},
        {"swapped with another container",
         [](ParameterContainer& a, ParameterContainer& b) {
             Add(b, {1, 5, 0, 7});
             WrapperLib::ControllerParamRegistry::SwapContainers(a, b);
         }},
        {"an id far past the count", [](ParameterContainer& a, ParameterContainer&) { Add(a, {100000}); }},
    };
    for (const bool rebuilt : {true, false})
    {
        ParameterContainer a;
        ParameterContainer b;
        a.init();
        b.init();
        ContainerIdIndex index;
        index.Rebuild(a);
        for (const Step& step : steps)
        {
            step.change(a, b);
            if (rebuilt)
                index.Rebuild(a);
            ExpectSameAnswers(index, a, step.name + (rebuilt ? " (rebuilt)" : " (not rebuilt)"));
            EXPECT_EQ(index.Find(a, 100000), a.getParameter(100000)) << step.name;
        }
    }
}
