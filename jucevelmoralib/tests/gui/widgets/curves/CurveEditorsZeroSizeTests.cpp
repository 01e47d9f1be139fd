// Every editor of this family built at a zero and a one-pixel size: painting gives an image, a replayed
// press, drag and release (left and right) sends no non-finite value to the parameters, and a NaN from a
// parameter is shown without spreading.
#include "jucevelmoralib/src/widgets/curves/NoteCurveEditor.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace gui = testkit::gui;

namespace
{
// Builds each widget of a table from XML, shrinks it to 0 or 1 pixel, paints it and replays mouse
// strokes on it, then searches the parameter journal for non-finite numbers. Params writes the
// child elements that bind a run of numbered parameters, and most rows wrap them in their own
// element. The rig creates the parameters before the build, because the elements refer to them by
// name. Replay works through the general component interface, so the rows need no mouse code of
// their own.
std::string Params(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += R"(<multiple_params param="P)" + std::to_string(i) + R"("/>)";
    return text;
}

// The element is a function of the size attributes, since they have to go inside the opening tag,
// whose other attributes differ from row to row. The rows share the title w, by which the test
// finds the widget.
struct Case
{
    const char* name;
    std::function<std::string(const std::string& size)> element;
};

// Calls the handlers directly, without hit testing, so a widget with no area still gets its
// events. The drag ends at (3, -2), outside a one-pixel widget. The direct children then get a
// stroke of their own.
void Replay(juce::Component& component, juce::ModifierKeys mods)
{
    gui::MouseOptions options;
    options.modifiers = mods;
    options.downAt = juce::Point<float>(0.0f, 0.0f);
    component.mouseDown(gui::MakeMouseEvent(component, {0.0f, 0.0f}, options));
    options.dragged = true;
    component.mouseDrag(gui::MakeMouseEvent(component, {3.0f, -2.0f}, options));
    component.mouseUp(gui::MakeMouseEvent(component, {3.0f, -2.0f}, options));
    // A press may remove the child it lands on, as the toolkit would notice.
    std::vector<juce::Component::SafePointer<juce::Component>> children;
    // Collected before any child is pressed, because a handler that removes one would shift the
    // indices of a live loop. A SafePointer turns null when its component is deleted, hence the
    // test before each call.
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        children.emplace_back(component.getChildComponent(i));
    for (auto& child : children)
    {
        if (child != nullptr)
            child->mouseDown(gui::MakeMouseEvent(*child, {0.0f, 0.0f}, options));
        if (child != nullptr)
            child->mouseDrag(gui::MakeMouseEvent(*child, {2.0f, 2.0f}, options));
        if (child != nullptr)
            child->mouseUp(gui::MakeMouseEvent(*child, {2.0f, 2.0f}, options));
    }
}
} // namespace

TEST(CurveEditorsAtZeroSizes, PaintAndEditWithoutNonFiniteValues)
{
    // The numbered runs reach P132 at most, within the 140 parameters created below. The sequencer
    // row also binds its two bars to P20 and P21.
    const std::vector<Case> cases {
        {"velocity",
         [](const std::string& s) {
             return "<velocitycurveeditor title=\"w\" " + s + ">" + Params(0, 133) + "</velocitycurveeditor>";
         }},
        {"basic", [](const std::string& s) { return "<basiccurveeditor title=\"w\" " + s + " gap-size=\"3\"/>"; }},
        {"note",
         [](const std::string& s) {
             return "<notecurveeditor title=\"w\" " + s + " max-points=\"8\" segment-color=\"FFFFFFFF\">" +
                    Params(0, 128) +
                    R"(<multiple_params param="Curve"/><multiple_params param="Table"/></notecurveeditor>)";
         }},
        {"envelope",
         [](const std::string& s) {
             return "<envelopeeditor title=\"w\" " + s + ">" + Params(0, 11) + "</envelopeeditor>";
         }},
        {"mixer",
         [](const std::string& s) {
             return "<envelopemixer title=\"w\" compute-coeff=\"1\" " + s + ">" + Params(0, 14) + "</envelopemixer>";
         }},
        {"modulation",
         [](const std::string& s) {
             return "<modulation-curve title=\"w\" " + s + ">" + Params(0, 4) + "</modulation-curve>";
         }},
        {"reverb",
         [](const std::string& s) {
             return "<reverb-screen title=\"w\" " + s + ">" + Params(0, 2) + "</reverb-screen>";
         }},
        {"eq", [](const std::string& s) { return "<param-eq title=\"w\" " + s + ">" + Params(0, 18) + "</param-eq>"; }},
        {"comb",
         [](const std::string& s) {
             return "<filterscreen_comb title=\"w\" " + s +
                    R"(><multiple_params title="Freq" param="P4"/>)"
                    R"(<multiple_params title="Gain" param="P6"/></filterscreen_comb>)";
         }},
        {"sequencer",
         [](const std::string& s) {
             std::string steps;
             for (int i = 0; i < 2; ++i)
                 steps += R"(<softbar title="s)" + std::to_string(i) + R"(" param="P)" + std::to_string(20 + i) +
                          R"(" x="0" y="0" w="1" h="1"/>)";
             return "<step-sequencer title=\"w\" max-step=\"2\" auto-layout=\"1\" " + s + ">" + Params(0, 6) + steps +
                    "</step-sequencer>";
         }},
    };
    // The builder refuses a zero size: widgets are built at one pixel and then shrunk.
    const char* const size = R"(x="0" y="0" w="1" h="1")";
    for (const int edge : {0, 1})
        for (const Case& c : cases)
        {
            gui::WidgetFromXml rig(10, 10);
            // Ids are one above the index, so P2 has id 3 and carries the NaN. They end at 140,
            // clear of the ids 500 and 501 below.
            for (int i = 0; i < 140; ++i)
                rig.AddParameter("P" + std::to_string(i), i + 1, i == 2 ? std::nanf("") : 0.5f);
            rig.AddParameter("Curve", 500).dataSize = 384;
            rig.Parameter(500).data.assign(384, '\0');
            rig.AddParameter("Table", 501).dataSize = 512;
            rig.Parameter(501).data.assign(512, '\0');
            ASSERT_TRUE(rig.Build(c.element(size))) << c.name << " " << rig.Error();
            auto* widget = rig.Find<>("w");
            ASSERT_NE(widget, nullptr) << c.name;
            widget->setSize(edge, edge);
            // The NaN parameter (id 3) reaches the widgets bound to it.
            if (auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(widget))
                for (const auto& entry : view->GetEntries())
                    if (entry.mParamId == 3)
                    {
                        // One call is enough, as the update is addressed by parameter id and not
                        // by entry.
                        view->UpdateViewFromModel(3);
                        break;
                    }
            // Painting is the left operand, so it runs at zero size too; there the width test
            // accepts an image that is not valid.
            EXPECT_TRUE(gui::PaintComponent(*widget).isValid() || widget->getWidth() == 0) << c.name;
            Replay(*widget, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
            Replay(*widget, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
            for (const auto& line : rig.mParameters.mJournal)
            {
                // The search covers the whole journal, including lines from the build. It relies
                // on no parameter name containing nan or inf.
                EXPECT_EQ(line.find("nan"), std::string::npos) << c.name << " " << edge << ": " << line;
                EXPECT_EQ(line.find("inf"), std::string::npos) << c.name << " " << edge << ": " << line;
            }
        }
}
