// The modulation editors and their drag and drop, built from descriptions: the slots and matrix layouts of
// routing parameters, headless drags onto destinations (preview, drop, exit, undo), hover-timed editors,
// sidechain drops, destination rows, drag targets and sources, the build errors, and painted layouts.
#include "jucevelmoralib/src/modulation/DestinationEditor.h"
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"
#include "jucevelmoralib/src/modulation/SourceEditor.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithModulationDisplay.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using DeclarativeUI::SmartComponent;
using testkit::gui::FakeParameter;

namespace
{
// One undo step per transaction; each step undoes its changes in reverse order.
class RecordingUndo : public testkit::gui::NullUndoSystem
{
public:
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string) override
    {
        if (!mOpen)
            mSteps.emplace_back();
        mSteps.back().push_back({std::move(redo), std::move(undo)});
    }
    void BeginTransaction(const std::string&, bool) override
    {
        mOpen = true;
        mSteps.emplace_back();
    }
    void EndTransaction(bool) override
    {
        mOpen = false;
        if (!mSteps.empty() && mSteps.back().empty())
            mSteps.pop_back();
    }
    bool IsInTransaction() const override { return mOpen; }
    bool CanUndo() const override { return !mSteps.empty(); }
    size_t GetSize() const override { return mSteps.size(); }
    void Undo() override
    {
        if (mSteps.empty())
            return;
        mUndoing = true;
        auto step = std::move(mSteps.back());
        mSteps.pop_back();
        for (auto it = step.rbegin(); it != step.rend(); ++it)
            it->second();
        mUndoing = false;
    }
    bool IsPerforming() const override { return mUndoing; }

private:
    std::vector<std::vector<std::pair<std::function<bool()>, std::function<bool()>>>> mSteps;
    bool mOpen = false;
    bool mUndoing = false;
};

// Controllers whose edits go into the undo history as the plug-in's edits do.
class UndoingController : public testkit::gui::FakeParameterController
{
public:
    UndoingController(std::int32_t id, FakeParameter* parameter, std::vector<std::string>* journal, RecordingUndo* undo)
        : FakeParameterController(id, parameter, journal), mParameter(parameter), mUndo(undo)
    {
    }
    void SetValue(float value, bool notify) override
    {
        const float before = mParameter->value;
        FakeParameterController::SetValue(value, notify);
        if (mUndo != nullptr && !mUndo->IsPerforming())
        {
            FakeParameter* p = mParameter;
            mUndo->AddLambdaChange(
                [p, value] {
                    p->value = value;
                    return true;
                },
                [p, before] {
                    p->value = before;
                    return true;
                },
                "edit");
        }
    }

private:
    FakeParameter* mParameter;
    RecordingUndo* mUndo;
};

class UndoingGenerator : public testkit::gui::FakeParameterControllerGenerator
{
public:
    std::unique_ptr<IParameterController> CreateParamController(std::int32_t paramId, SmartComponent*,
                                                                DeclarativeUI::IViewControlled*) override
    {
        mBindings.emplace_back(paramId, true);
        return std::make_unique<UndoingController>(paramId, &mParameters[paramId], &mJournal, &mUndo);
    }
    IUndoSystem* GetUndoSystem() override { return &mUndo; }
    RecordingUndo mUndo;
};

const char* const kColours = "FFFF0000,FF00FF00,FF0000FF";
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kGreen(0xFF00FF00u);

// A description built through the real builder over parameters of a generator that records gestures and undo
// steps.
struct Rig
{
    Rig() : gui(400, 300)
    {
        auto& context = gui.mGui.mBuilder.GetContext();
        context.mParamControllerGenerator = &params;
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = ids.find(name);
            return found == ids.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
    }
    FakeParameter& Add(const std::string& name, std::int32_t id, float value, std::vector<std::string> items = {})
    {
        ids[name] = id;
        FakeParameter& p = params.mParameters[id];
        p.name = name;
        p.value = p.defaultValue = value;
        p.items = std::move(items);
        return p;
    }
    float Value(std::int32_t id) { return params.mParameters[id].value; }
    bool Build(const std::string& xml)
    {
        built = gui.Build(xml);
        return built;
    }
    template <class T = SmartComponent>
    T* Find(const std::string& title)
    {
        return dynamic_cast<T*>(gui.mGui.mRoot.FindChild(title, true));
    }
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> taken;
        taken.swap(params.mJournal);
        return taken;
    }

    UndoingGenerator params;
    std::map<std::string, std::int32_t> ids;
    testkit::gui::WidgetFromXml gui;
    bool built = false;
};

// The slots rig: S = 3 sources, D = 2 destinations, L = 2 slots; destination k's slot amounts at 100 + 10k + j,
// its source selectors at 200 + 10k + j (items None and the three sources).
struct SlotsRig : Rig
{
    explicit SlotsRig(const std::string& editorAttributes = "", int knobs = 2)
    {
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
            {
                Add("D" + std::to_string(k) + "A" + std::to_string(j), 100 + 10 * k + j, 0.5f);
                Add("D" + std::to_string(k) + "S" + std::to_string(j), 200 + 10 * k + j, 0.0f,
                    {"None", "LFO", "Env", "Seq"});
            }
        Add("Level0", 5, 0.5f);
        Add("Level1", 6, 0.5f);
        Add("ModAmount", 7, 0.5f);
        std::string params;
        for (int k = 0; k < 2; ++k)
            params += R"(<multiple_params title="dest)" + std::to_string(k) + R"(-amount-first" param="D)" +
                      std::to_string(k) + R"(A0"/><multiple_params title="dest)" + std::to_string(k) +
                      R"(-src-first" param="D)" + std::to_string(k) + R"(S0"/>)";
        std::string knobXml;
        for (int j = 1; j <= knobs; ++j)
            knobXml += R"(<softknob title="SrcEd Amount )" + std::to_string(j) +
                       R"(" param="D0A0" x="0" y="0" w="60" h="60"/>)";
        const std::string dest = [](int k) {
            return std::string(R"(<modulation_drag_dest title="Dest)") + std::to_string(k) + R"(" dest-index=")" +
                   std::to_string(k) + R"(" source-editor-name="SrcEd" x=")" + std::to_string(100 + 100 * k) +
                   R"(" y="100" w="40" h="100"><softbar title="Bar)" + std::to_string(k) + R"(" param="Level)" +
                   std::to_string(k) +
                   R"(" type="modulation" x="0" y="0" w="20" h="100"><multiple_params param="ModAmount" title="mod-amount"/></softbar></modulation_drag_dest>)";
        }(0) + [](int k) {
            return std::string(R"(<modulation_drag_dest title="Dest)") + std::to_string(k) + R"(" dest-index=")" +
                   std::to_string(k) + R"(" source-editor-name="SrcEd" x=")" + std::to_string(100 + 100 * k) +
                   R"(" y="100" w="40" h="100"/>)";
        }(1);
        xml =
            R"(<draggable_modulation_container title="Mods" x="0" y="0" w="400" h="300">)"
            R"(<modulation_drag_source title="Src0" source-index="0" destination-editor-name="DestEd" x="0" y="0" w="40" h="20"/>)"
            R"(<modulation_drag_source title="Src1" source-index="1" destination-editor-name="DestEd" x="50" y="0" w="40" h="20"/>)" +
            dest + R"(<source-editor-with-slots title="SrcEd" nb-src="3" nb-dest="2" src-limit="2" src-colors=")" +
            kColours + R"(" )" + editorAttributes + R"( x="0" y="0" w="300" h="300">)" + params +
            R"(<smartcomponent title="SrcEd Background" x="0" y="0" w="300" h="300">)" + knobXml +
            R"(</smartcomponent></source-editor-with-slots>)"
            R"(<destination-editor-with-slots title="DestEd" nb-src="3" nb-dest="2" src-limit="2" dest-names="Cutoff,Reso" source-editor-name="SrcEd" x="0" y="0" w="150" h="60">)" +
            params +
            R"(<smartcomponent title="DestEd Dest 1 Container" x="0" y="0" w="150" h="30"><smartcomponent title="DestEd Dest 1 Text" x="0" y="0" w="50" h="30"/>)"
            R"(<softbar title="DestEd Dest 1 Amount" param="D0A0" x="50" y="0" w="100" h="30"/></smartcomponent>)"
            R"(<smartcomponent title="DestEd Dest 2 Container" x="0" y="30" w="150" h="30"><smartcomponent title="DestEd Dest 2 Text" x="0" y="0" w="50" h="30"/>)"
            R"(<softbar title="DestEd Dest 2 Amount" param="D0A0" x="50" y="0" w="100" h="30"/></smartcomponent>)"
            R"(</destination-editor-with-slots></draggable_modulation_container>)";
    }

    bool Build() { return Rig::Build(xml); }
    SourceEditorWithSlots& Editor() { return *Find<SourceEditorWithSlots>("SrcEd"); }
    ModulationDragDestComponent& Dest(int k) { return *Find<ModulationDragDestComponent>("Dest" + std::to_string(k)); }
    ModulationDragSource& Source(int s) { return *Find<ModulationDragSource>("Src" + std::to_string(s)); }
    DestinationEditorWithSlots& DestEditor() { return *Find<DestinationEditorWithSlots>("DestEd"); }
    juce::DragAndDropTarget::SourceDetails Details(int s)
    {
        return juce::DragAndDropTarget::SourceDetails(juce::var(), &Source(s), {});
    }

    std::string xml;
};

juce::MouseEvent Synthetic()
{
    return SmartComponent::MakeSyntheticMouseEvent();
}

// The signal of that name and signature on the registry; null when absent.
template <class Signature>
DeclarativeUI::Signal<Signature>* SignalOf(DeclarativeUI::Signals& signals, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    if (!signals.GetSignal(name, entry))
        return nullptr;
    auto* const* held = std::any_cast<DeclarativeUI::Signal<Signature>*>(&entry.mHolder);
    return held != nullptr ? *held : nullptr;
}

// Calls the (int, int) slot of that name.
void SignalSlotCall(DeclarativeUI::Slots& slots, const std::string& name, std::int32_t a, std::int32_t b)
{
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void(std::int32_t, std::int32_t)>())(a, b);
}

// S = 8 sources, D = 1: amount cells 1000.., sidechain selectors 2000.., sidechain amounts 3000...
void AddSidechainMatrixParameters(Rig& rig)
{
    for (int s = 0; s < 8; ++s)
    {
        rig.Add("Amt" + std::to_string(s), 1000 + s, 0.5f);
        rig.Add("Sc" + std::to_string(s), 2000 + s, 0.0f);
        rig.Add("ScAmt" + std::to_string(s), 3000 + s, 0.5f);
    }
}

// A matrix source editor "SE" with two amount and two sidechain knobs, after the given sources and destinations.
std::string SidechainMatrixXml(const std::string& sourcesAndDestinations)
{
    const std::string colours = "FF000001,FF000002,FF000003,FF000004,FF000005,FF000006,FF000007,FF000008";
    return R"(<draggable_modulation_container title="Mods" x="0" y="0" w="400" h="300">)" + sourcesAndDestinations +
           R"(<source-editor-with-matrix title="SE" nb-src="8" nb-dest="1" src-colors=")" + colours +
           R"(" x="0" y="0" w="300" h="300">)"
           R"(<multiple_params title="first-amount" param="Amt0"/><multiple_params title="first-sidechain" param="Sc0"/>)"
           R"(<multiple_params title="first-sidechain-amount" param="ScAmt0"/>)"
           R"(<softknob title="SE Amount 1" param="Amt0" x="0" y="0" w="60" h="60"/><softknob title="SE Amount 2" param="Amt0" x="0" y="0" w="60" h="60"/>)"
           R"(<softknob title="SE Sidechain 1" param="Amt0" x="0" y="0" w="30" h="30"/><softknob title="SE Sidechain 2" param="Amt0" x="0" y="0" w="30" h="30"/>)"
           R"(</source-editor-with-matrix></draggable_modulation_container>)";
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// The two rows of the matrix destination editor "DE": container, text, amount bar and switch each.
std::string MatrixEditorRows()
{
    std::string rows;
    for (int n = 1; n <= 2; ++n)
    {
        const std::string p = "DE Dest " + std::to_string(n) + " ";
        rows += R"(<smartcomponent title=")" + p + R"(Container" x="0" y=")" + std::to_string(30 * (n - 1)) +
                R"(" w="150" h="30"><smartcomponent title=")" + p +
                R"(Text" x="0" y="0" w="40" h="30"/>)"
                R"(<softbar title=")" +
                p +
                R"(Amount" param="Amt0" x="40" y="0" w="80" h="30"/>)"
                R"(<buttoncontrolled title=")" +
                p + R"(OffOn" param="Act0" x="120" y="0" w="30" h="30"/></smartcomponent>)";
    }
    return rows;
}
} // namespace

TEST(ModulationEditors, ADragPreviewsOnEnterKeepsOnDropAndTakesBackOnExitAsUndoableGestures)
{
    SlotsRig rig;
    ASSERT_TRUE(rig.Build()) << rig.gui.Error();
    SourceEditorWithSlots& editor = rig.Editor();
    ModulationDragDestComponent& dest = rig.Dest(0);
    ASSERT_EQ(dest.GetSourceEditor(), &editor);
    EXPECT_FALSE(editor.isVisible());
    rig.TakeJournal();

    // Enter previews source 1 on destination 0 in its first slot, as one gesture per parameter.
    dest.itemDragEnter(rig.Details(1));
    EXPECT_FLOAT_EQ(rig.Value(200), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(rig.Value(100), 0.625f);
    const auto journal = rig.TakeJournal();
    EXPECT_TRUE(Contains(journal, "begin D0S0"));
    EXPECT_TRUE(Contains(journal, "set D0S0 0.6667 notify"));
    EXPECT_TRUE(Contains(journal, "end D0A0"));
    EXPECT_TRUE(editor.isVisible());
    ASSERT_EQ(editor.GetModulationList().size(), 1u);
    EXPECT_TRUE(editor.GetModulationList()[0].mPending);

    // Exit without a drop takes it back.
    dest.itemDragExit(rig.Details(1));
    EXPECT_FLOAT_EQ(rig.Value(100), 0.5f);
    EXPECT_FLOAT_EQ(rig.Value(200), 0.0f);
    EXPECT_FALSE(editor.isVisible());

    // Enter again and drop: the routing stays, and no second one is made.
    dest.itemDragEnter(rig.Details(1));
    dest.itemDropped(rig.Details(1));
    EXPECT_FLOAT_EQ(rig.Value(100), 0.625f);
    EXPECT_FLOAT_EQ(rig.Value(101), 0.5f);
    EXPECT_FALSE(editor.mPendingAmount.has_value());

    // A second source on the same destination takes the next slot; undo gives back the previous routing.
    rig.Dest(0).itemDragEnter(rig.Details(0));
    rig.Dest(0).itemDropped(rig.Details(0));
    EXPECT_FLOAT_EQ(rig.Value(101), 0.625f);
    EXPECT_FLOAT_EQ(rig.Value(201), 1.0f / 3.0f);
    rig.params.mUndo.Undo();
    EXPECT_FLOAT_EQ(rig.Value(101), 0.5f);
    EXPECT_FLOAT_EQ(rig.Value(201), 0.0f);
    EXPECT_FLOAT_EQ(rig.Value(100), 0.625f);
}

TEST(ModulationEditors, TheHoverTimerShowsOneAmountKnobPerRoutedSourceAndTurningOneWritesItsAmount)
{
    SlotsRig rig;
    ASSERT_TRUE(rig.Build()) << rig.gui.Error();
    rig.params.mParameters[200].value = 1.0f / 3.0f; // slot 0: source 0
    rig.params.mParameters[100].value = 0.75f;
    rig.params.mParameters[201].value = 1.0f; // slot 1: source 2
    rig.params.mParameters[101].value = 0.25f;
    SourceEditorWithSlots& editor = rig.Editor();
    ModulationDragDestComponent& dest = rig.Dest(0);

    dest.MouseEnteredGroup(Synthetic());
    EXPECT_TRUE(editor.isTimerRunning(IModulationEditor::kShowTimer));
    EXPECT_FALSE(editor.isVisible());
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_TRUE(editor.isVisible());
    ASSERT_EQ(editor.GetModulationList().size(), 2u);
    ISlider* first = editor.GetAmountKnobs()[0];
    ISlider* second = editor.GetAmountKnobs()[1];
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(first->GetParamIdFromIdx(0), 100);
    EXPECT_EQ(second->GetParamIdFromIdx(0), 101);
    EXPECT_EQ(editor.GetModulationList()[1].mColour, 0xFF0000FFu);

    // The knob's own edit writes the routing's amount.
    rig.TakeJournal();
    first->SetValueOf(-1, 0.9f, true);
    EXPECT_FLOAT_EQ(rig.Value(100), 0.9f);

    // Leaving the destination hides the editor 50 ms later unless the mouse is on it.
    dest.MouseExitedGroup(Synthetic());
    EXPECT_TRUE(editor.isTimerRunning(IModulationEditor::kHideTimer));
    editor.mHovered = true;
    editor.timerCallback(IModulationEditor::kHideTimer);
    EXPECT_TRUE(editor.isVisible());
    editor.mHovered = false;
    editor.StartHideTimer();
    editor.timerCallback(IModulationEditor::kHideTimer);
    EXPECT_FALSE(editor.isVisible());
}

TEST(ModulationEditors, TheDestinationEditorListsTheSourcesRowsInDestinationOrder)
{
    SlotsRig rig;
    ASSERT_TRUE(rig.Build()) << rig.gui.Error();
    // Source 1 routed to destination 1 (slot 0) and destination 0 (slot 1).
    rig.params.mParameters[210].value = 2.0f / 3.0f;
    rig.params.mParameters[110].value = 0.7f;
    rig.params.mParameters[201].value = 2.0f / 3.0f;
    rig.params.mParameters[101].value = 0.4f;
    DestinationEditorWithSlots& editor = rig.DestEditor();
    ModulationDragSource& source = rig.Source(1);
    source.mouseEnter(testkit::gui::MakeMouseEvent(source, {5.0f, 5.0f}));
    source.MouseEnteredGroup(Synthetic());
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_TRUE(editor.isVisible());
    const auto& rows = editor.GetShownRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mDest, 0u);
    EXPECT_EQ(rows[0].mAmountId, 101);
    EXPECT_EQ(rows[1].mName, "Reso");
    EXPECT_EQ(editor.GetRows()[0].mText->GetText(), "Cutoff");
    EXPECT_EQ(editor.GetRows()[1].mAmount->GetParamIdFromIdx(0), 110);
    EXPECT_EQ(editor.getY(), source.getBottom());

    // A source with no routing hides the editor instead of showing an empty panel.
    ModulationDragSource& other = rig.Source(0);
    editor.SetOwner(&other);
    other.mGroupHovered = true;
    editor.timerCallback(IModulationEditor::kShowTimer);
    EXPECT_FALSE(editor.isVisible());
}

TEST(ModulationEditors, SlotsAndMatrixFormsWriteOneTableOfRoutingsAsTheirLayoutsDefine)
{
    struct Routing
    {
        std::uint32_t source, dest;
    };
    const std::vector<Routing> table = {{2, 0}, {0, 1}, {1, 0}};

    // Slots form: destination k's slot j at amount 100 + 10k + j and selector 200 + 10k + j.
    SlotsRig slots;
    ASSERT_TRUE(slots.Build()) << slots.gui.Error();
    for (const Routing& r : table)
        ASSERT_TRUE(slots.Editor().AssignModulation(r.source, r.dest).has_value());
    EXPECT_FLOAT_EQ(slots.Value(200), 1.0f);
    EXPECT_FLOAT_EQ(slots.Value(100), 0.625f);
    EXPECT_FLOAT_EQ(slots.Value(201), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(slots.Value(210), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(slots.Value(110), 0.625f);
    EXPECT_FLOAT_EQ(slots.Value(111), 0.5f);
    // Both slots of destination 0 are taken: nothing more is written.
    slots.TakeJournal();
    EXPECT_FALSE(slots.Editor().AssignModulation(0, 0).has_value());
    EXPECT_TRUE(slots.TakeJournal().empty());
    const auto collected = slots.Editor().CollectModulations(0);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0].mSource, 2u);
    EXPECT_EQ(collected[1].mSource, 1u);
    slots.Editor().RemoveModulation(101);
    EXPECT_FLOAT_EQ(slots.Value(101), 0.5f);
    EXPECT_FLOAT_EQ(slots.Value(201), 0.0f);

    // Matrix form: cell = 1000 + s + 3d.
    Rig matrix;
    for (int i = 0; i < 6; ++i)
        matrix.Add("Amt" + std::to_string(i), 1000 + i, 0.5f);
    ASSERT_TRUE(matrix.Build(
        std::string(R"(<source-editor-with-matrix title="M" nb-src="3" nb-dest="2" src-colors=")") + kColours +
        R"(" x="0" y="0" w="300" h="300"><multiple_params title="first-amount" param="Amt0"/></source-editor-with-matrix>)"))
        << matrix.gui.Error();
    auto& editor = *matrix.Find<SourceEditorWithMatrix>("M");
    for (const Routing& r : table)
        ASSERT_EQ(editor.AssignModulation(r.source, r.dest), 1000 + static_cast<int>(r.source + 3 * r.dest));
    const std::vector<float> expected = {0.5f, 0.625f, 0.625f, 0.625f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(matrix.Value(1000 + i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(editor.CollectModulations(0).size(), 2u);
}

TEST(ModulationEditors, TheSlotsControllerDerivesTheFurtherSlotsAndRefusesOtherCounts)
{
    struct Case
    {
        int declared;
        std::string error;
    };
    // S = 3, D = 2: 9 ids (three-parameter form) or 4 (two-parameter form).
    for (const Case& c : std::vector<Case> {{4, ""}, {9, ""}, {5, "Must declare 4 or  9 param ids"}})
    {
        Rig rig;
        std::string params;
        std::vector<std::string> names;
        if (c.declared == 9)
            names = {"src0-activated",     "src1-activated",  "src2-activated",
                     "dest0-amount-first", "dest0-src-first", "dest0-activated-first",
                     "dest1-amount-first", "dest1-src-first", "dest1-activated-first"};
        else
            names = {"dest0-amount-first", "dest0-src-first", "dest1-amount-first", "dest1-src-first",
                     "src0-activated"};
        for (int i = 0; i < c.declared; ++i)
        {
            const std::string name = std::string("P").append(std::to_string(i));
            rig.Add(name, 100 + 20 * i, 0.5f);
            params += R"(<multiple_params title=")" + names[static_cast<size_t>(i)] + R"(" param=")" + name + R"("/>)";
        }
        const bool built = rig.Build(
            std::string(R"(<source-editor-with-slots title="E" nb-src="3" nb-dest="2" src-limit="3" src-colors=")") +
            kColours + R"(" x="0" y="0" w="300" h="300">)" + params + "</source-editor-with-slots>");
        if (!c.error.empty())
        {
            EXPECT_FALSE(built);
            EXPECT_NE(rig.gui.Error().find(c.error), std::string::npos) << rig.gui.Error();
            continue;
        }
        ASSERT_TRUE(built) << rig.gui.Error();
        auto& editor = *rig.Find<SourceEditorWithSlots>("E");
        EXPECT_EQ(editor.HasActivations(), c.declared == 9);
        // dest1-amount-first is declared at position 2 (two-parameter form) or 6: slot 2 is that id + 2.
        const std::int32_t base = c.declared == 9 ? 100 + 20 * 6 : 100 + 20 * 2;
        EXPECT_EQ(editor.SlotParamId(1, 2, 0), base + 2);
    }
}

TEST(ModulationEditors, TheMatrixCellsAreComputedAndOutOfRangeIndexesLogged)
{
    testkit::LogCapture log("param debug\n");
    Rig rig;
    rig.Add("Amt", 1000, 0.5f);
    ASSERT_TRUE(rig.Build(
        R"(<destination-editor-with-matrix title="M" nb-src="4" nb-dest="3" dest-names="a,b,c" x="0" y="0" w="300" h="300"><multiple_params title="first-amount" param="Amt"/></destination-editor-with-matrix>)"))
        << rig.gui.Error();
    auto& editor = *rig.Find<DestinationEditorWithMatrix>("M");
    EXPECT_EQ(editor.GetCellParamId(1000, 2, 1), 1006);
    EXPECT_EQ(editor.GetCellParamId(1000, 4, 1), -1);
    EXPECT_TRUE(log.Contains("ModulationMatrixParamController: out of range src index."));
    EXPECT_EQ(editor.GetCellParamId(1000, 0, 3), -1);
    EXPECT_TRUE(log.Contains("ModulationMatrixParamController: out of range dest index."));
}

TEST(ModulationEditors, BadDescriptionsFailTheBuildWithTheirTexts)
{
    struct Case
    {
        std::string xml;
        std::string error;
    };
    const std::string params = R"(<multiple_params title="first-amount" param="Amt"/>)";
    const std::vector<Case> cases = {
        {std::string(
             R"(<source-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-src="3" nb-dest="1" max-knob-per-row="0" src-colors=")") +
             kColours + R"(">)" + params + "</source-editor-with-matrix>",
         "[SourceEditorBase] max-knob-per-row must be at least 1"},
        {R"(<destination-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-src="3" nb-dest="1" dest-names="a"/>)",
         "E: Missing required parameter first-amount."},
        {std::string(
             R"(<source-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-src="3" nb-dest="1" src-colors=")") +
             kColours + R"("/>)",
         "E: Missing required parameter first-amount."},
        {R"(<source-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-src="3" nb-dest="1" src-colors="FFFF0000">)" +
             params + "</source-editor-with-matrix>",
         "[SourceEditorBase] must define a color for each source through the attribute src-colors"},
        {std::string(R"(<source-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-dest="1" src-colors=")") +
             kColours + R"(">)" + params + "</source-editor-with-matrix>",
         "Attribute (nb-src) required not defined"},
        {std::string(
             R"(<source-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-src="3" nb-dest="1" src-bipolar="3" src-colors=")") +
             kColours + R"(">)" + params + "</source-editor-with-matrix>",
         "[SourceEditorBase] source index 3 out of range"},
        {R"(<destination-editor-with-matrix title="E" x="0" y="0" w="30" h="30" nb-src="3" nb-dest="2" dest-names="a">)" +
             params + "</destination-editor-with-matrix>",
         "[DestinationEditorBase] dest-names: Must declare 2 destination names. Only 1 destination names are declared"},
        {R"(<modulation-drag-target title="E" x="0" y="0" w="30" h="30" view="knob"/>)",
         "[ModulationDragTarget] Unsupported view: knob. "},
        {R"(<modulation_drag_source title="E" x="0" y="0" w="30" h="30" source-index="0"><modulation_drag_source_display title="a" x="0" y="0" w="30" h="30"/>)"
         R"(<modulation_drag_source_display title="b" x="0" y="0" w="30" h="30"/></modulation_drag_source>)",
         "[ModulationDragSource] Several ModulationDragSourceDisplay have been defined inside the dragsource. There "
         "must be only one"},
        {R"(<modulation_drag_dest title="E" x="0" y="0" w="30" h="30"/>)",
         "Attribute (source-editor-name) required not defined"},
        {R"(<modulation_drag_source title="E" x="0" y="0" w="30" h="30" source-index="-1"/>)",
         "attribute source-index too big"},
        {R"(<modulation_drag_source title="E" x="0" y="0" w="30" h="30" source-index="256"/>)",
         "attribute source-index too big"},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.Add("Amt", 1000, 0.5f);
        EXPECT_FALSE(rig.Build(c.xml)) << c.xml;
        EXPECT_NE(rig.gui.Error().find(c.error), std::string::npos) << rig.gui.Error();
    }
}

TEST(ModulationEditors, ASidechainDropOnAZoneGivesTheMatrixRoutingItsSidechain)
{
    Rig rig;
    AddSidechainMatrixParameters(rig);
    rig.Add("Level", 5, 0.5f);
    rig.Add("ModAmount", 7, 0.5f);
    rig.params.mParameters[1002].value = 0.8f; // source 2 routed
    ASSERT_TRUE(rig.Build(SidechainMatrixXml(
        R"(<modulation_drag_source title="Src3" source-index="3" x="0" y="0" w="40" h="20"/>)"
        R"(<modulation_drag_dest title="Dest0" dest-index="0" source-editor-name="SE" x="100" y="100" w="40" h="100"/>)")))
        << rig.gui.Error();
    auto& editor = *rig.Find<SourceEditorWithMatrix>("SE");
    auto& dest = *rig.Find<ModulationDragDestComponent>("Dest0");
    ASSERT_EQ(editor.GetDropZones().size(), 2u);
    EXPECT_NE(rig.Find("SEDrop Amount 1"), nullptr);
    EXPECT_NE(rig.Find("SEDrop Amount 1 Zone"), nullptr);

    // Hover shows the routing; the drag over the destination opens the zones under the routings.
    dest.MouseEnteredGroup(Synthetic());
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_EQ(editor.GetModulationList().size(), 1u);
    auto* source = rig.Find<ModulationDragSource>("Src3");
    const juce::DragAndDropTarget::SourceDetails details(juce::var(), source, {});
    editor.mDragOverDestination = true;
    editor.Refresh();
    SidechainDropZone* zone = editor.GetDropZones()[0];
    EXPECT_EQ(zone->mSource, 2u);
    EXPECT_TRUE(zone->isVisible());

    // Entering the zone writes the sidechain of (2, 0): source 3 is 4/8, amount 0.75; leaving takes it back.
    zone->itemDragEnter(details);
    EXPECT_FLOAT_EQ(rig.Value(2002), 0.5f);
    EXPECT_FLOAT_EQ(rig.Value(3002), 0.75f);
    zone->itemDragExit(details);
    EXPECT_FLOAT_EQ(rig.Value(2002), 0.0f);
    zone->itemDragEnter(details);
    zone->itemDropped(details);
    EXPECT_FLOAT_EQ(rig.Value(2002), 0.5f);
    ASSERT_EQ(editor.GetModulationList().size(), 1u);
    EXPECT_TRUE(editor.GetModulationList()[0].mHasSidechain);
    EXPECT_EQ(editor.GetModulationList()[0].mSidechainSource, 3u);
    EXPECT_TRUE(editor.GetSidechainKnobs()[0]->isVisible());
    EXPECT_EQ(editor.GetSidechainKnobs()[0]->GetParamIdFromIdx(0), 3002);

    // A sidechain whose amount went back to no effect is released when the mouse leaves the editor.
    rig.params.mParameters[3002].value = 0.5f;
    editor.ReleaseIdleSidechains();
    EXPECT_FLOAT_EQ(rig.Value(2002), 0.0f);
}

TEST(ModulationEditors, ADragOverTheDestinationMakesRoomForZonesOnlyWhenARoutingCanTakeOne)
{
    Rig rig;
    AddSidechainMatrixParameters(rig);
    ASSERT_TRUE(rig.Build(SidechainMatrixXml(
        R"(<modulation_drag_source title="Src2" source-index="2" x="0" y="0" w="40" h="20"/>)"
        R"(<modulation_drag_source title="Src3" source-index="3" x="50" y="0" w="40" h="20"/>)"
        R"(<modulation_drag_dest title="Dest0" dest-index="0" source-editor-name="SE" x="100" y="20" w="40" h="40"/>)")))
        << rig.gui.Error();
    auto& editor = *rig.Find<SourceEditorWithMatrix>("SE");
    auto& dest = *rig.Find<ModulationDragDestComponent>("Dest0");
    const auto details = [&](const char* name) {
        return juce::DragAndDropTarget::SourceDetails(juce::var(), rig.Find<ModulationDragSource>(name), {});
    };
    // Knob 60, margin 10, no gap, no background: one row is 60 + 2 * 10 high, a zone adds 30.
    dest.itemDragEnter(details("Src2"));
    ASSERT_TRUE(editor.isVisible());
    ASSERT_EQ(editor.GetModulationList().size(), 1u);
    EXPECT_EQ(editor.getHeight(), 80) << "the dragged routing alone offers no zone";
    dest.itemDropped(details("Src2"));

    dest.itemDragEnter(details("Src3"));
    ASSERT_EQ(editor.GetModulationList().size(), 2u);
    EXPECT_EQ(editor.getHeight(), 110) << "the routing already there can take a sidechain";
    EXPECT_TRUE(editor.GetDropZones()[0]->isVisible());
}

TEST(ModulationEditors, SevenRoutingsLayOutInRowsOfFourAndThreeWithTheShortRowCentred)
{
    Rig rig;
    for (int s = 0; s < 8; ++s)
        rig.Add("Amt" + std::to_string(s), 1000 + s, s < 7 ? 0.7f : 0.5f);
    std::string knobs;
    for (int j = 1; j <= 8; ++j)
        knobs += R"(<softknob title="SE Amount )" + std::to_string(j) + R"(" param="Amt0" x="0" y="0" w="60" h="60"/>)";
    const std::string colours = "FF000001,FF000002,FF000003,FF000004,FF000005,FF000006,FF000007,FF000008";
    ASSERT_TRUE(rig.Build(
        R"(<modulation_drag_dest title="Dest0" dest-index="0" source-editor-name="SE" x="100" y="20" w="40" h="40"/>)"
        R"(<source-editor-with-matrix title="SE" nb-src="8" nb-dest="1" knob-size="40" space-between-knobs="10" margin="5" src-colors=")" +
        colours + R"(" x="0" y="0" w="300" h="300"><multiple_params title="first-amount" param="Amt0"/>)" + knobs +
        "</source-editor-with-matrix>"))
        << rig.gui.Error();
    auto& editor = *rig.Find<SourceEditorWithMatrix>("SE");
    auto& dest = *rig.Find<ModulationDragDestComponent>("Dest0");
    dest.MouseEnteredGroup(Synthetic());
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_EQ(editor.GetModulationList().size(), 7u);
    // No background: the box is the content box. W = 2m + g(c+1) + ck with c = 4.
    EXPECT_EQ(editor.getWidth(), 2 * 5 + 10 * 5 + 4 * 40);
    const auto& k = editor.GetAmountKnobs();
    EXPECT_EQ(k[0]->getPosition(), juce::Point<int>(15, 15));
    EXPECT_EQ(k[3]->getX(), 15 + 3 * 50);
    // The row of three starts at column 1, shifted left by half a step.
    EXPECT_EQ(k[4]->getPosition(), juce::Point<int>(15 + 50 - 25, 15 + 50));
    EXPECT_FALSE(k[7]->isVisible());
    // Centred under the owner, clamped inside the parent.
    EXPECT_EQ(editor.getX(), std::max(0, 100 - (editor.getWidth() - 40) / 2));
    EXPECT_EQ(editor.getY(), 20 + 40 - 1);
}

TEST(ModulationEditors, SelectorsPastTheColoursAndIndexesPastTheDestinationsPaintSafely)
{
    SlotsRig rig;
    ASSERT_TRUE(rig.Build()) << rig.gui.Error();
    // A selector beyond the sources (a stored value of another layout) and a routing on a destination that
    // does not exist.
    rig.params.mParameters[200].items = {"None", "LFO", "Env", "Seq", "Far", "Farther"};
    rig.params.mParameters[200].value = 0.99f;
    rig.params.mParameters[100].value = 0.9f;
    SourceEditorWithSlots& editor = rig.Editor();
    rig.Dest(0).MouseEnteredGroup(Synthetic());
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_EQ(editor.GetModulationList().size(), 1u);
    EXPECT_EQ(editor.GetModulationList()[0].mSource, 4u);
    EXPECT_EQ(editor.GetModulationList()[0].mColour, kFallbackSourceColour);
    testkit::gui::PaintComponent(editor);
    EXPECT_TRUE(editor.CollectModulations(7).empty());
    editor.mOwnerIndex = 9;
    editor.Refresh();
    EXPECT_FALSE(editor.isVisible());
    testkit::gui::PaintComponent(editor);
}

TEST(ModulationEditors, TheOpenEditorPaintsItsKnobInTheSourceColourAndHoveringLightsTheDestination)
{
    SlotsRig rig(R"(knob-size="60" margin="0" bg-margin="0")");
    ASSERT_TRUE(rig.Build()) << rig.gui.Error();
    rig.params.mParameters[200].value = 2.0f / 3.0f; // source 1, green
    rig.params.mParameters[100].value = 1.0f;
    SourceEditorWithSlots& editor = rig.Editor();
    rig.Dest(0).MouseEnteredGroup(Synthetic());
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_TRUE(editor.isVisible());
    ISlider* knob = editor.GetAmountKnobs()[0];
    const juce::Image image = testkit::gui::PaintComponent(*knob);
    int green = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            green += testkit::gui::NearlyEqual(image.getPixelAt(x, y), kGreen, 40) ? 1 : 0;
    EXPECT_GT(green, 20);

    // Hovering the knob lights up the destination's display in the source's colour 100 ms later.
    auto* display = dynamic_cast<WithModulationDisplay*>(rig.Find<ISlider>("Bar0"));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(rig.Dest(0).GetDisplays().size(), 1u);
    editor.onMouseEnter(knob, Synthetic());
    editor.timerCallback(SourceEditorBase::kKnobHoverTimer);
    EXPECT_TRUE(display->mActive);
    EXPECT_EQ(display->mModColour, kGreen);
    EXPECT_EQ(display->GetAmountId(), 100);
    editor.onMouseExit(knob, Synthetic());
    EXPECT_FALSE(display->mActive);
}

TEST(ModulationEditors, DragTargetsSignalASourceHeldOverThem)
{
    Rig rig;
    ASSERT_TRUE(rig.Build(
        R"(<draggable_modulation_container title="Mods" x="0" y="0" w="400" h="300">)"
        R"(<modulation_drag_source title="Src" source-index="2" x="0" y="0" w="40" h="20"/>)"
        R"(<modulation-drag-target title="T" x="50" y="0" w="40" h="20"/>)"
        R"(<modulation-drag-target title="Now" view="smartcomponent" timer-delay="0" x="100" y="0" w="40" h="20"/>)"
        R"(</draggable_modulation_container>)"))
        << rig.gui.Error();
    auto* target = rig.Find<ModulationDragTargetT<Button>>("T");
    auto* now = rig.Find<ModulationDragTargetT<SmartComponent>>("Now");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(now, nullptr);
    int fired = 0;
    int firedNow = 0;
    ASSERT_NE(SignalOf<void()>(*target, "IsDraggedOverByASource"), nullptr);
    SignalOf<void()>(*target, "IsDraggedOverByASource")->connect([&] { ++fired; });
    ASSERT_NE(SignalOf<void()>(*now, "IsDraggedOverByASource"), nullptr);
    SignalOf<void()>(*now, "IsDraggedOverByASource")->connect([&] { ++firedNow; });

    const juce::DragAndDropTarget::SourceDetails details(juce::var(), rig.Find("Src"), {});
    juce::Component plain;
    const juce::DragAndDropTarget::SourceDetails other(juce::var(), &plain, {});
    EXPECT_FALSE(target->isInterestedInDragSource(other));
    EXPECT_TRUE(target->isInterestedInDragSource(details));
    now->itemDragEnter(details);
    EXPECT_EQ(firedNow, 1);
    target->itemDragEnter(details);
    EXPECT_TRUE(target->isTimerRunning());
    target->itemDragExit(details);
    EXPECT_FALSE(target->isTimerRunning());
    // A drop leaves the timer running; it fires afterwards.
    target->itemDragEnter(details);
    target->itemDropped(details);
    EXPECT_TRUE(target->isTimerRunning());
    target->timerCallback();
    EXPECT_EQ(fired, 1);
}

TEST(ModulationEditors, ASourcePressAndReleaseWithoutMovingStartsNoDragButSignalsTheRelease)
{
    Rig rig;
    ASSERT_TRUE(rig.Build(
        R"(<modulation_drag_source title="Src" source-index="2" x="0" y="0" w="40" h="20">)"
        R"(<modulation_drag_source_display title="Disp" x="0" y="0" w="40" h="20"/></modulation_drag_source>)"))
        << rig.gui.Error();
    auto* source = rig.Find<ModulationDragSource>("Src");
    auto* display = rig.Find<ModulationDragSourceDisplay>("Disp");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->GetDisplay(), display);
    EXPECT_FALSE(display->isVisible());
    EXPECT_EQ(display->GetSourceIndex(), 2u);
    std::vector<std::string> events;
    ASSERT_NE(SignalOf<void(std::int32_t)>(*source, "IsDragging"), nullptr);
    SignalOf<void(std::int32_t)>(*source, "IsDragging")->connect([&](std::int32_t v) {
        events.push_back("dragging " + std::to_string(v));
    });
    ASSERT_NE(SignalOf<void()>(*source, "StopDragging"), nullptr);
    SignalOf<void()>(*source, "StopDragging")->connect([&] { events.push_back("stop"); });
    ASSERT_NE(SignalOf<void()>(*source, "StartDragging"), nullptr);
    SignalOf<void()>(*source, "StartDragging")->connect([&] { events.push_back("start"); });

    testkit::gui::MouseDown(*source, {5.0f, 5.0f});
    testkit::gui::MouseUp(*source, {5.0f, 5.0f});
    EXPECT_EQ(events, (std::vector<std::string> {"dragging 0", "stop"}));
    events.clear();

    // Held past 150 ms the drag starts even without a container; the drag position decides IsOver, half open.
    source->mouseDrag(testkit::gui::MakeMouseEvent(*source, {6.0f, 5.0f}));
    EXPECT_TRUE(source->isTimerRunning(ModulationDragSource::kDragStartTimer));
    source->timerCallback(ModulationDragSource::kDragStartTimer);
    EXPECT_TRUE(source->IsDragging());
    EXPECT_TRUE(display->IsDragging());
    EXPECT_EQ(events, (std::vector<std::string> {"dragging 1", "start"}));
    source->mLastDragPosition = {40, 5};
    EXPECT_FALSE(source->IsOver(source));
    source->mLastDragPosition = {39, 19};
    EXPECT_TRUE(display->IsOver(source));
    display->EndDrag();
    EXPECT_FALSE(source->IsDragging());
}

TEST(ModulationEditors, DestinationGroupsWrittenWithLoopsAndTemplatesAreExpandedAsTheBuilderExpandsThem)
{
    Rig rig;
    for (int i = 0; i < 6; ++i)
    {
        rig.Add("Amt" + std::to_string(i), 1000 + i, 0.5f);
        rig.Add("Act" + std::to_string(i), 1100 + i, 1.0f);
    }
    rig.Add("SrcAct0", 1200, 1.0f);
    ASSERT_TRUE(rig.Build(
        R"(<destination-editor-with-matrix title="DE" nb-src="2" nb-dest="3" dest-names="a,b,c" x="0" y="0" w="150" h="90">)"
        R"(<multiple_params title="first-amount" param="Amt0"/><multiple_params title="first-activated" param="Act0"/>)"
        R"(<multiple_params title="first-source-activated" param="SrcAct0"/>)"
        R"(<content><for src="i" from="0" to="1"><dest-group id="i*3" dests="i"/></for><dest-group dests="2"/></content>)" +
        MatrixEditorRows() + "</destination-editor-with-matrix>"))
        << rig.gui.Error();
    const std::map<std::uint32_t, std::set<std::uint8_t>> groups = {{0, {0}}, {1, {3}}, {2, {4}}};
    EXPECT_EQ(rig.Find<DestinationEditorWithMatrix>("DE")->GetDestGroups(), groups);
}

TEST(ModulationEditors, TheMatrixDestinationEditorSwitchesRowsAndSourcesAndSignalsItsGroups)
{
    // S = 2, D = 3: amounts 1000 + s + 2d, activations 1100 + s + 2d, source activations 1200 + s.
    Rig rig;
    for (int i = 0; i < 6; ++i)
    {
        rig.Add("Amt" + std::to_string(i), 1000 + i, 0.5f);
        rig.Add("Act" + std::to_string(i), 1100 + i, 1.0f);
    }
    rig.Add("SrcAct0", 1200, 1.0f);
    rig.Add("SrcAct1", 1201, 1.0f);
    rig.params.mParameters[1001].value = 0.7f; // source 1 on destination 0
    rig.params.mParameters[1005].value = 0.3f; // source 1 on destination 2
    const std::string rows = MatrixEditorRows();
    ASSERT_TRUE(rig.Build(
        R"(<modulation_drag_source title="Src1" source-index="1" destination-editor-name="DE" x="0" y="0" w="40" h="20"/>)"
        R"(<destination-editor-with-matrix title="DE" nb-src="2" nb-dest="3" dest-names="a,b,c" allow-hiding-dests="1" x="0" y="0" w="150" h="90">)"
        R"(<multiple_params title="first-amount" param="Amt0"/><multiple_params title="first-activated" param="Act0"/>)"
        R"(<multiple_params title="first-source-activated" param="SrcAct0"/>)"
        R"(<content><dest-group dests="0"/><dest-group id="5" dest-from="1" dest-to="2"/><dest-group parent="0" dests="2"/></content>)" +
        rows +
        R"(<buttoncontrolled title="DE OffOn" param="SrcAct0" x="0" y="60" w="30" h="30"/></destination-editor-with-matrix>)"))
        << rig.gui.Error();
    auto& editor = *rig.Find<DestinationEditorWithMatrix>("DE");
    auto& source = *rig.Find<ModulationDragSource>("Src1");
    ASSERT_EQ(source.GetDestinationEditor(), &editor);
    const std::map<std::uint32_t, std::set<std::uint8_t>> groups = {{0, {0}}, {1, {5}}, {2, {0, 5, 6}}};
    EXPECT_EQ(editor.GetDestGroups(), groups);

    std::vector<std::string> edited;
    SignalOf<void(std::int32_t, std::int32_t)>(editor, "GrouptIsEdited")->connect([&](std::int32_t on, std::int32_t g) {
        edited.push_back(std::to_string(on) + " " + std::to_string(g));
    });
    editor.SetOwner(&source);
    source.mGroupHovered = true;
    editor.timerCallback(IModulationEditor::kShowTimer);
    ASSERT_TRUE(editor.isVisible());
    ASSERT_EQ(editor.GetShownRows().size(), 2u);
    EXPECT_EQ(editor.GetShownRows()[1].mDest, 2u);
    EXPECT_EQ(editor.GetRows()[1].mText->GetText(), "c");
    // The owner change hides the editor first: every group is left, then the shown rows' groups are edited.
    EXPECT_EQ((std::vector<std::string> {"0 0", "0 5", "0 6", "1 0", "1 0", "1 5", "1 6"}), edited);

    // The row's switch is bound to its routing's activation and the editor's switch to the source's.
    auto* rowSwitch = rig.Find<SmartComponent>("DE Dest 1 OffOn");
    EXPECT_EQ(editor.GetRows()[0].mOffOn->GetParamIdFromIdx(0), 1101);
    rowSwitch->SetForcedHover(true);
    testkit::gui::Click(*rowSwitch, {5.0f, 5.0f});
    EXPECT_FLOAT_EQ(rig.Value(1101), 0.0f);
    auto* sourceSwitch = rig.Find<DeclarativeUI::IViewControlled>("DE OffOn");
    EXPECT_EQ(sourceSwitch->GetParamIdFromIdx(0), 1201);

    // A hidden destination is left out at the next refresh; out-of-range indices change nothing.
    SignalSlotCall(editor, "HideDest", 2, 1);
    SignalSlotCall(editor, "HideDest", 7, 1);
    editor.Refresh();
    ASSERT_EQ(editor.GetShownRows().size(), 1u);
    EXPECT_FALSE(editor.GetRows()[1].mContainer->isVisible());
    SignalSlotCall(editor, "HideDest", 2, 0);
    editor.Refresh();
    EXPECT_EQ(editor.GetShownRows().size(), 2u);
}

namespace
{
// A destination form whose one row carries a sidechain: source selector 300, sidechain amount 301.
class SidechainRowEditor : public DestinationEditorBase
{
public:
    using DestinationEditorBase::DestinationEditorBase;
    std::vector<Row> CollectModulations(std::uint32_t) override
    {
        Row row;
        row.mAmountId = 100;
        row.mName = "Cutoff";
        row.mSidechainSourceId = 300;
        row.mSidechainAmountId = 301;
        return {row};
    }
    std::int32_t GetSourceActivationParamId(std::uint32_t) override { return -1; }
};
} // namespace

TEST(ModulationEditors, ARowsSidechainAmountShowsWhileItsSourceIsSetInThatSourcesColour)
{
    SlotsRig rig;
    rig.Add("ScSrc", 300, 0.0f, {"None", "LFO", "Env", "Seq"});
    rig.Add("ScAmt", 301, 0.5f);
    rig.xml += R"(<smartcomponent title="Holder" x="0" y="0" w="150" h="30">)"
               R"(<smartcomponent title="TE Dest 1 Container" x="0" y="0" w="150" h="30">)"
               R"(<smartcomponent title="TE Dest 1 Text" x="0" y="0" w="30" h="30"/>)"
               R"(<softbar title="TE Dest 1 Amount" param="D0A0" x="30" y="0" w="40" h="30"/>)"
               R"(<softbar title="TE Dest 1 Sidechain Source" param="ScSrc" x="70" y="0" w="40" h="30"/>)"
               R"(<softbar title="TE Dest 1 Sidechain Amount" param="ScAmt" x="110" y="0" w="40" h="30"/>)"
               R"(<smartcomponent title="TE Dest 1 Sidechain Amount Border" x="110" y="0" w="40" h="30"/>)"
               R"(</smartcomponent></smartcomponent>)";
    ASSERT_TRUE(rig.Build()) << rig.gui.Error();
    std::string text =
        R"(<destination-editor-with-slots title="TE" nb-src="3" nb-dest="1" dest-names="Cutoff" source-editor-name="SrcEd" x="0" y="0" w="150" h="30"/>)";
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    auto& context = rig.gui.mGui.mBuilder.GetContext();
    SidechainRowEditor editor("TE", document.first_node(), context);
    auto container = rig.Find("Holder")->TakeNamedChild("TE Dest 1 Container", false);
    editor.addAndMakeVisible(container.get());
    editor.AddNamedChild(container.release());
    editor.UpdateAfterChildrenLoading();
    editor.InitAfterAllGUILoaded(context);
    ASSERT_EQ(editor.GetLinkedSourceEditor(), &rig.Editor());
    editor.SetOwner(&rig.Source(0));

    const auto& row = editor.GetRows().at(0);
    auto* source = dynamic_cast<ISlider*>(editor.FindChild("TE Dest 1 Sidechain Source", true));
    auto* border = editor.FindChild("TE Dest 1 Sidechain Amount Border", true);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(border, nullptr);
    // No sidechain source: the amount and its frame are hidden.
    editor.Refresh();
    EXPECT_EQ(source->GetParamIdFromIdx(0), 300);
    EXPECT_EQ(row.mSidechainAmount->GetParamIdFromIdx(0), 301);
    EXPECT_FALSE(row.mSidechainAmount->isVisible());
    EXPECT_FALSE(border->isVisible());

    // Source 1 ("Env", item 2 of 4) shows them in its colour.
    rig.params.mParameters[300].value = 2.0f / 3.0f;
    editor.Refresh();
    EXPECT_TRUE(row.mSidechainAmount->isVisible());
    EXPECT_TRUE(border->isVisible());
    EXPECT_EQ(row.mSidechainAmount->Foreground().GetColour(), kGreen);
    EXPECT_EQ(border->BorderStroke().GetColour(), kGreen);

    // The user's change of the selector is followed at once: a drag to source 0, a double click back to none.
    rig.params.mParameters[300].value = 1.0f / 3.0f;
    editor.onMouseDrag(source, Synthetic());
    EXPECT_EQ(row.mSidechainAmount->Foreground().GetColour(), kRed);
    rig.params.mParameters[300].value = 0.0f;
    editor.onMouseDoubleClick(source, Synthetic());
    EXPECT_FALSE(row.mSidechainAmount->isVisible());
    EXPECT_FALSE(border->isVisible());
}

TEST(ModulationEditors, ADropZonesCircleStaysRoundAtEveryZoom)
{
    Rig rig;
    AddSidechainMatrixParameters(rig);
    ASSERT_TRUE(rig.Build(SidechainMatrixXml(""))) << rig.gui.Error();
    auto& editor = *rig.Find<SourceEditorWithMatrix>("SE");
    SidechainDropZone* zone = editor.GetDropZones().at(0);
    for (const float zoom : {1.0f, 2.0f})
    {
        ScaleContext scale;
        scale.mScaleFactor = zoom;
        zone->SetScaleContext(&scale);
        zone->setBounds(0, 0, 120, 180);
        zone->setVisible(true);
        const SmartComponent& circle = zone->GetCircle();
        EXPECT_EQ(circle.getWidth(), static_cast<int>(30.0f * zoom)) << zoom;
        EXPECT_FLOAT_EQ(circle.GetRoundedCornersSize(), 15.0f * zoom) << zoom;
        zone->setVisible(false);
        zone->SetScaleContext(nullptr);
    }
}
