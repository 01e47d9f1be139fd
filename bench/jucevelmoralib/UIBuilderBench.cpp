// Building a GUI description of 2,000 components made through predefined styles with inheritance, a
// component template and nested loops. Goal: under 150 ms on one core.

#include "testkit/gui/GuiFromXml.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{
// Times the building of a whole GUI from this XML text. The nested loops expand the Cell template
// 25 x 20 times, and each cell makes an outer box and three inner ones, which gives the 2,000
// components. Styles inherit through the name after the colon, so Big takes its position and
// height from Base and doubles the width to 40.
const std::string kDescription = R"(<gui syntax_version="2">
  <constants><double name="CELL" value="20"/><string name="PREFIX" value="cell"/></constants>
  <predefined-styles>
    <predefined-style title="Base" x="0" y="0" w="CELL" h="CELL"/>
    <predefined-style title="Big:Base" w="CELL*2"/>
    <for src="k" from="1" to="10"><predefined-style title="Row${k}:Big" y="k*CELL"/></for>
  </predefined-styles>
  <templates>
    <template id="Cell"><attribute name="name" type="string"/><attribute name="x" type="double" default="0"/>
      <box title="${name}" predefined-style="Big" x="x">
        <box title="${name}_a" predefined-style="Base"/>
        <with src="half" double="x/2"><box title="${name}_b" x="PXE" y="0" w="10" h="10"/></with>
        <if constant="x>=0"><box title="${name}_c" x="PXE" y="0" w="10" h="10"/></if>
      </box>
    </template>
  </templates>
  <components>
    <for src="r" from="1" to="25">
      <for src="c" from="1" to="20"><template:Cell name="${PREFIX}_${r}_${c}" x="c*CELL"/></for>
    </for>
  </components>
</gui>)";

void BM_BuildTwoThousandComponents(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    for (auto _ : state)
    {
        // Made afresh in each pass so that no build finds components from the one before; its
        // construction and destruction are timed too.
        testkit::gui::GuiFromXml built(1000, 800);
        built.mBuilder.mPlainTags = {"box"};
        if (!built.Build(kDescription))
        {
            state.SkipWithError(built.mBuilder.GetLastError().c_str());
            return;
        }
        // Looks up a box of the last cell, row 25 and column 20.
        benchmark::DoNotOptimize(built.mBuilder.FindComponent("cell_25_20_c"));
        state.counters["components"] = static_cast<double>(built.mBuilder.GetContext().mComponents.size() - 1);
    }
}
BENCHMARK(BM_BuildTwoThousandComponents)->Unit(benchmark::kMillisecond);
} // namespace
