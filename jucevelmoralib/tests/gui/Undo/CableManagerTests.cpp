// The cable manager and its sockets: drags that connect, move and drop cables in one undo step, socket menus,
// hidden sockets (kept while a load applies values), values without a socket, the destruction of a manager mid-drag, description errors and a
// rope that stays finite under the default physics.
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/widgets/cables/CableStyle.h"
#include "jucevelmoralib/src/widgets/cables/CableManager.h"
#include "jucevelmoralib/src/widgets/cables/CableSockets.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::CableInput;
using JuceVelmoraLib::CableManager;
using JuceVelmoraLib::CableOutput;
using JuceVelmoraLib::CablePhysicsParameters;
using JuceVelmoraLib::CablePhysicsSettings;
using JuceVelmoraLib::PatchCable;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// An undo history that counts its transactions.
class CountingUndo : public testkit::gui::NullUndoSystem
{
public:
    // Counts each call and ignores the name and flag. mOpen is a plain flag, not a depth, so
    // nested begins would show up only as mBegun running ahead of mEnded.
    void BeginTransaction(const std::string&, bool) override
    {
        ++mBegun;
        mOpen = true;
    }
    void EndTransaction(bool) override
    {
        ++mEnded;
        mOpen = false;
    }
    bool IsInTransaction() const override { return mOpen; }
    // Exact opposite of IsInTransaction, so the two answers given to the code under test can't
    // contradict each other.
    bool WouldOpenNewTransaction() const override { return !mOpen; }

    int mBegun = 0;
    int mEnded = 0;
    bool mOpen = false;
};

// Builds a manager M with one input per parameter, A on M In 1 and B on M In 2. The nb-outputs
// count is separate from the extra socket text, so a caller that leaves out the third socket must
// also pass 2. The manager looks sockets up by its own title plus In or Out and a number counted
// from 1, so the titles must keep that form.
std::string
Bay(const std::string& extraOutputs =
        R"(<cableoutput title="M Out 3" x="200" y="110" w="20" h="20" out-target="Out2" cable-color="0xFF00FF00"/>)",
    int outputs = 3)
{
    return R"(<cablemanager title="M" x="0" y="0" w="300" h="200" nb-inputs="2" nb-outputs=")" +
           std::to_string(outputs) + R"(" none-index="0">
        <multiple_params param="A"/><multiple_params param="B"/>
        <cableinput title="M In 1" x="10" y="10" w="20" h="20" param="A"/>
        <cableinput title="M In 2" x="10" y="100" w="20" h="20" param="B" bypass-index="1"/>
        <cableoutput title="M Out 1" x="200" y="10" w="20" h="20" out-target="None"/>
        <cableoutput title="M Out 2" x="200" y="60" w="20" h="20" out-target="Out1" cable-color="0xFFFF0000"/>)" +
           extraOutputs + "</cablemanager>";
}

// Builds a description with two parameters of three items each. Item indexes 0, 1 and 2 read back
// as the normalized values 0, 0.5 and 1.
struct Rig
{
    explicit Rig(const std::string& xml = Bay())
    {
        // Parameters and their items must exist before Build, because an out-target is checked
        // against the item names while the description is read.
        gui.AddParameter("A", 1).items = {"None", "Out1", "Out2"};
        gui.AddParameter("B", 2).items = {"None", "Out1", "Out2"};
        gui.mParameters.mUndoSystem = &undo;
        built = gui.Build(xml);
        manager = gui.Find<CableManager>("M");
    }
    // The name must be in the built description, since the result of Find is dereferenced
    // directly.
    SmartComponent& Socket(const std::string& name) { return *gui.Find(name); }
    // A drag that starts on the socket and is released over the target, both by their centres.
    void DragTo(const std::string& from, const std::string& to)
    {
        SmartComponent& source = Socket(from);
        const juce::Point<float> start(source.getWidth() / 2.0f, source.getHeight() / 2.0f);
        // Mouse events are relative to the source socket while socket bounds are relative to the
        // manager, hence the subtraction. From M In 1 at (10, 10) to M Out 3, whose centre is
        // (210, 120), the end is (200, 110). An empty target means (130, 170) in the manager, a
        // spot between the input and output columns that no socket covers.
        const juce::Point<float> end = to.empty() ? juce::Point<float>(130.0f, 170.0f) - source.getPosition().toFloat()
                                                  : Socket(to).getBounds().getCentre().toFloat() -
                                                        source.getPosition().toFloat();
        // The handlers are called directly. The first event, 3 pixels from the centre, starts the
        // drag, the second carries the cable to the target, and the release there decides the
        // connection.
        manager->onMouseDrag(&source, testkit::gui::MakeMouseEvent(source, start + juce::Point<float>(3.0f, 0.0f)));
        manager->onMouseDrag(&source, testkit::gui::MakeMouseEvent(source, end));
        manager->onMouseUp(&source, testkit::gui::MakeMouseEvent(source, end));
    }
    float Value(std::int32_t id) { return gui.Parameter(id).value; }

    // Declared before gui so that it is destroyed after it: the parameters keep a pointer to it,
    // and a manager destroyed mid-drag still ends its transaction on it.
    CountingUndo undo;
    testkit::gui::WidgetFromXml gui {400, 300};
    bool built = false;
    // Borrowed from the component tree that gui owns; it must not be used once that component is
    // deleted.
    CableManager* manager = nullptr;
};
} // namespace

TEST(CableManager, DraggingConnectsMovesAndDropsInOneUndoStepEach)
{
    Rig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_NE(rig.manager, nullptr);
    // M Out 3 targets Out2, item 2 of 0 to 2, so A becomes 2 / 2 = 1.
    rig.DragTo("M In 1", "M Out 3");
    EXPECT_FLOAT_EQ(rig.Value(1), 1.0f);
    EXPECT_EQ(rig.undo.mBegun, 1);
    EXPECT_EQ(rig.undo.mEnded, 1);
    EXPECT_FALSE(rig.undo.mOpen);
    // The view is refreshed explicitly before the cable is inspected. The 1 matches A's parameter
    // id, whereas GetCables counts inputs from 0.
    rig.manager->UpdateViewFromModel(1);
    PatchCable& cable = *rig.manager->GetCables()[0];
    EXPECT_TRUE(cable.GetStyle().isVisible());
    // The connected cable takes its palette from the output's cable-color, here pure green.
    EXPECT_EQ(cable.GetStyle().GetPalette()[256].getGreen(), 255);

    // Pulled off its input onto the other input: the connection moves.
    rig.DragTo("M In 1", "M In 2");
    // Two parameters change, A back to the none index and B to Out2, yet the transaction counts
    // rise by only one.
    EXPECT_FLOAT_EQ(rig.Value(1), 0.0f);
    EXPECT_FLOAT_EQ(rig.Value(2), 1.0f);
    EXPECT_EQ(rig.undo.mBegun, 2);
    EXPECT_EQ(rig.undo.mEnded, 2);

    // From an output onto an input, and a drop on nothing.
    rig.DragTo("M Out 2", "M In 1");
    // Started from the output, the drag still writes the parameter of the input it lands on: Out1
    // is item 1, so 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(rig.Value(1), 0.5f);
    rig.DragTo("M In 2", "");
    EXPECT_FLOAT_EQ(rig.Value(2), 0.0f);
    // After a drop on nothing the manager must be ready for another drag, with the temporary cable
    // hidden.
    EXPECT_EQ(rig.manager->GetDragState(), CableManager::kIdle);
    EXPECT_FALSE(rig.manager->GetCurrentCable().GetStyle().isVisible());
}

TEST(CableManager, DestroyedMidDragEndsItsUndoStep)
{
    Rig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SmartComponent& input = rig.Socket("M In 1");
    // One drag event is enough to open the transaction, and no release follows, so only the
    // destructor can close it.
    rig.manager->onMouseDrag(&input, testkit::gui::MakeMouseEvent(input, {12.0f, 10.0f}));
    ASSERT_TRUE(rig.undo.IsInTransaction());
    rig.gui.mGui.mRoot.DeleteNamedChild(rig.manager);
    EXPECT_FALSE(rig.undo.IsInTransaction());
    // Exactly one end for the one begin; a transaction left open would swallow later edits into
    // the same undo step.
    EXPECT_EQ(rig.undo.mEnded, 1);
}

TEST(CableManager, MenusOfferWhatTheSocketsAllow)
{
    testkit::gui::ScriptedModalRunner runner;
    Rig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Arguments are the input position and the item index. Both inputs go to Out2, the target of M
    // Out 3, so that output has two connections to remove.
    rig.manager->SetInput(0, 2);
    rig.manager->SetInput(1, 2);
    testkit::gui::MouseOptions right;
    right.modifiers = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    SmartComponent& out = rig.Socket("M Out 3");
    rig.manager->onSmartComponentClicked(&out, testkit::gui::MakeMouseEvent(out, {5.0f, 5.0f}, right));
    ASSERT_EQ(runner.mMenus.size(), 1u);
    bool offered = false;
    for (const auto& item : testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu))
        offered = offered || item.mText == "Remove Connections";
    EXPECT_TRUE(offered);
    // The one answer must clear every input connected to this output, not just the first.
    ASSERT_TRUE(runner.AnswerMenu(2));
    EXPECT_FLOAT_EQ(rig.Value(1), 0.0f);
    EXPECT_FLOAT_EQ(rig.Value(2), 0.0f);

    SmartComponent& in = rig.Socket("M In 2");
    rig.manager->onSmartComponentClicked(&in, testkit::gui::MakeMouseEvent(in, {5.0f, 5.0f}, right));
    ASSERT_EQ(runner.mMenus.size(), 2u);
    std::vector<std::string> texts;
    for (const auto& item : testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus[1].mMenu))
        texts.push_back(item.mText);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Bypass Default Connection"), texts.end());
    // The expected 0.5 is item 1 of 0 to 2, which is also the bypass-index that Bay gives M In 2.
    ASSERT_TRUE(runner.AnswerMenu(1));
    EXPECT_FLOAT_EQ(rig.Value(2), 0.5f);
}

TEST(CableManager, ValuesWithoutSocketsAndHiddenSocketsHideTheirCables)
{
    // The capture must exist before the rig, because the message about the missing socket is
    // logged while the description is built.
    testkit::LogCapture log("gui debug\n");
    // Only two outputs are described, but the parameters still list Out2, leaving item 2 without a
    // socket.
    Rig rig(Bay("", 2));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_TRUE(log.Contains("value Out2 has no output socket"));
    rig.manager->SetInput(0, 2);
    rig.manager->UpdateViewFromModel(1);
    EXPECT_FALSE(rig.manager->GetCables()[0]->GetStyle().isVisible());
    // A drag from that input uses a colour of its own and writes nothing wrong.
    rig.DragTo("M In 1", "M Out 2");
    EXPECT_FLOAT_EQ(rig.Value(1), 0.5f);

    // B joins A on Out1, so both cables now end at M Out 2 and hiding that one socket concerns
    // both parameters.
    rig.manager->SetInput(1, 1);
    // JUCE counts a component as showing only when its top-level parent is visible and on the
    // desktop, so without this the sockets would not be showing to begin with.
    rig.gui.mGui.mRoot.addToDesktop(0);
    rig.gui.mGui.mRoot.setVisible(true);
    // While a load applies values the sockets it hides keep their cables.
    const float first = rig.Value(1);
    const float second = rig.Value(2);
    // Both values must start above zero, or the unchanged checks below could not tell a kept cable
    // from a dropped one.
    ASSERT_GT(first, 0.0f);
    ASSERT_GT(second, 0.0f);
    // Only A is marked as loading, yet B must keep its value too.
    rig.gui.Parameter(1).loading = true;
    rig.Socket("M Out 2").setVisible(false);
    rig.Socket("M In 2").setVisible(false);
    EXPECT_FLOAT_EQ(rig.Value(1), first);
    EXPECT_FLOAT_EQ(rig.Value(2), second);
    // Both sockets are shown again before the flag is cleared, so the next hide is a fresh change
    // made outside a load.
    rig.Socket("M In 2").setVisible(true);
    rig.Socket("M Out 2").setVisible(true);
    rig.gui.Parameter(1).loading = false;
    // The same hide without a load disconnects both inputs, which fall back to the none index.
    rig.Socket("M Out 2").setVisible(false);
    EXPECT_FLOAT_EQ(rig.Value(1), 0.0f);
    EXPECT_FLOAT_EQ(rig.Value(2), 0.0f);
    rig.gui.mGui.mRoot.removeFromDesktop();
}

TEST(CableManager, DescriptionErrors)
{
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // Each description breaks one rule, and its message is looked for as a substring of the build
    // error. The case with component N uses Bay's extra text to close M early and open a second
    // manager, which the closing tag appended by Bay then ends.
    const Case cases[] = {
        {R"(<cablemanager title="M" x="0" y="0" w="10" h="10" nb-inputs="1" nb-outputs="1"><multiple_params param="A"/></cablemanager>)",
         "Attribute (none-index) required not defined"},
        {R"(<cablemanager title="M" x="0" y="0" w="10" h="10" nb-inputs="2" nb-outputs="1" none-index="0"><multiple_params param="A"/></cablemanager>)",
         "Cable Manager - The number of cable inputs does not match the number of parameters"},
        {R"(<cablemanager title="M" x="0" y="0" w="10" h="10" nb-inputs="1" nb-outputs="1" none-index="0"><multiple_params param="A"/></cablemanager>)",
         "Cable Manager - Cable input not found: M In 1"},
        {Bay(R"(<cableoutput title="M Out 3" x="200" y="110" w="20" h="20" out-target="Out9"/>)"),
         "Cable Manager - Target : Out9, for cable ouput: M Out 3 not found in the cable manager out target list"},
        {Bay(R"(<cableoutput title="M Out 3" x="200" y="110" w="20" h="20" out-target="Out2"/></cablemanager><cablemanager title="N" x="0" y="0" w="1" h="1" nb-inputs="1" nb-outputs="1" none-index="0"><multiple_params param="A"/><output-submenu title="t" display-order="3"/>)"),
         "display-order 3 attribute on component N out of order for indexParam 3"},
        {R"(<cableoutput title="o" x="0" y="0" w="10" h="10"/>)", "Attribute (out-target) required not defined"},
    };
    for (const Case& c : cases)
    {
        Rig rig(c.xml);
        EXPECT_FALSE(rig.built);
        EXPECT_NE(rig.gui.Error().find(c.message), std::string::npos) << rig.gui.Error();
    }
}

TEST(CableManager, SubMenusAreParsedAndSwitchedBySlots)
{
    Rig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The parts between underscores become the items' indexes in the order written, one part per
    // parameter at most.
    rig.manager->AddOutputSubMenu("o", "2_0");
    ASSERT_EQ(rig.manager->GetOutputSubMenus().size(), 1u);
    const auto& items = rig.manager->GetOutputSubMenus()[0].mItems;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].mIndex, 2);
    EXPECT_EQ(items[1].mIndex, 0);
    // More parts than parameters, or a value past the values.
    EXPECT_THROW(rig.manager->AddOutputSubMenu("o", "2_0_1"), Velmora::CException);
    // Index 2 is accepted for outputs above but refused here, as there are only two inputs, 0 and
    // 1.
    EXPECT_THROW(rig.manager->AddInputSubMenu("i", "0_2"), Velmora::CException);
    rig.manager->AddInputSubMenu("a", "0_1");
    rig.manager->AddInputSubMenu("b", "1_0");
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // The slot is fetched by name and must be called with the exact signature it was registered
    // with, here two 32-bit integers.
    ASSERT_TRUE(rig.manager->GetSlot("SetInputMenuItemEnabled", entry));
    (*entry.GetSlotCallable<void(std::int32_t, std::int32_t)>())(3, 0);
    // Items are numbered from 0 across all input submenus: a holds 0 and 1, b holds 2 and 3, so 3
    // is the second item of b.
    EXPECT_FALSE(rig.manager->GetInputSubMenus()[1].mItems[1].mEnabled);
    ASSERT_TRUE(rig.manager->GetSlot("SetInputSubMenuEnabled", entry));
    (*entry.GetSlotCallable<void(std::int32_t, std::int32_t)>())(2, 0);
    // Submenu 2 is past the last one, 1, so the call must leave b enabled.
    EXPECT_TRUE(rig.manager->GetInputSubMenus()[1].mEnabled);
}

TEST(CableManager, TheFingerFollowsTheMouseOnlyWhileNoButtonIsDown)
{
    Rig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    bool down = false;
    juce::Point<float> mouse(50.5f, 21.5f);
    // Button state, mouse position and clock are replaced so a tick depends on nothing real. The
    // lambdas capture the locals by reference, so changing a local is enough to affect the next
    // tick.
    rig.manager->mAnyButtonDown = [&] { return down; };
    // The hook reports screen coordinates, so the manager's screen position is added to a point
    // given in its own space.
    rig.manager->mMousePosition = [&] { return mouse + rig.manager->getScreenPosition().toFloat(); };
    std::int64_t now = 1000;
    rig.manager->mClock = [&] { return now; };
    rig.manager->timerCallback();
    // Halves round to the even neighbour: 50.5 gives 50 and 21.5 gives 22. Rounding down would
    // give 21 for the second, rounding up 51 for the first.
    EXPECT_EQ(rig.manager->GetPhysics().mFingerX, 50.0);
    EXPECT_EQ(rig.manager->GetPhysics().mFingerY, 22.0);
    down = true;
    mouse = {100.0f, 100.0f};
    now += 25;
    rig.manager->timerCallback();
    // With a button down the finger stays at 50 although the mouse is now at 100.
    EXPECT_EQ(rig.manager->GetPhysics().mFingerX, 50.0);
}

TEST(CableRope, StaysFiniteUnderTheDefaultPhysics)
{
    CablePhysicsSettings settings;
    CablePhysicsParameters().CopyTo(settings);
    PatchCable cable("c", 10.0, 10.0, 250.0, 180.0, settings);
    std::int32_t now = 0;
    // Runs 400 ticks of 25, up to a time of 10000, with the check inside the loop so that a
    // failure names the first bad tick.
    for (int tick = 0; tick < 400; ++tick)
    {
        now += 25;
        // Halfway through, the free end jumps from (250, 180) to (40, 190), a sudden pull that
        // would expose an unstable simulation.
        if (tick == 200)
            cable.MoveFreeEnd(40.0, 190.0);
        cable.Step(now);
        for (const auto& point : cable.GetPoints())
            ASSERT_TRUE(std::isfinite(point.mX) && std::isfinite(point.mY)) << "tick " << tick;
    }
    // The last point is the free end and must sit exactly where it was put, not merely near it.
    EXPECT_EQ(cable.GetPoints().back().mX, 40.0);
}

// Many Linux hosts set a locale with a decimal comma; the physics numbers must still read whole.
TEST(CableManager, PhysicsNumbersReadTheSameInAHostLocaleWithADecimalComma)
{
    // Must be active before the rig is built, since the numbers are parsed during the build.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    std::string xml = Bay();
    const std::string open = R"(none-index="0")";
    // The physics attributes are inserted right after none-index, which occurs once in Bay's text,
    // on the manager's own tag.
    xml.replace(xml.find(open), open.size(), open + R"( gravity="250.5" cable_tension="0.75")");
    Rig rig(xml);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // A parser that followed the locale would stop at the point and read 250 here and 0 for the
    // tension.
    EXPECT_DOUBLE_EQ(rig.manager->GetPhysics().mGravity, 250.5);
    EXPECT_DOUBLE_EQ(rig.manager->GetPhysics().mCableTension, 0.75);
}
