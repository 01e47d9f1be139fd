/*
 * Connects input sockets to output sockets with drawn cables. A connection is the value of a
 * discrete parameter: the input selects the parameter, the output is the value index, and the none
 * index means unplugged. Create builds the manager from XML, and UpdateAfterChildrenLoading then
 * finds the sockets and fills the arrays that the other methods index. Drags, menus and sockets
 * being hidden change a connection through SetInput, while UpdateViewFromModel redraws the cable
 * of a changed parameter. A timer feeds the mouse to the rope simulation and steps the cables.
 */
#include "jucevelmoralib/src/widgets/cables/CableManager.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/cables/CableStyle.h"
#include "jucevelmoralib/src/widgets/cables/CableSockets.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Only a missing attribute throws. Text that doesn't start with a number is read by atoi as 0.
int RequiredInteger(const rapidxml::xml_node<char>* element, const char* name)
{
    const auto* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    if (attribute == nullptr)
        throw Velmora::CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
    return std::atoi(std::string(attribute->value(), attribute->value_size()).c_str());
}

// Rounds half to even.
double RoundEven(double v)
{
    // Follows the current floating-point rounding mode, which by default gives 2 for 2.5 and 4 for
    // 3.5.
    return std::nearbyint(v);
}
} // namespace

// The settings hold their own values, so this has to run again after a change to mPhysics, as the
// timer does when it moves the mouse position.
void CablePhysicsParameters::CopyTo(CablePhysicsSettings& s) const
{
    s.mGravity = mGravity;
    s.mDamping = mSpringDamping;
    s.mStiffness = mSpringStrength;
    s.mTimeStep = mDeltaTime;
    s.mPointMass = mMass;
    s.mPushEnabled = mFingerActive;
    s.mMouseX = mFingerX;
    s.mMouseY = mFingerY;
    s.mMouseReach = mFingerStrength;
    s.mPushSpread = mFingerSize;
    s.mPerspectiveFactor = mReserved[0];
    s.mPerspectiveCentreX = mReserved[1];
    s.mPerspectiveCentreY = mReserved[2];
}

// Each input stands for one parameter, so the two counts must match or the constructor throws. The
// parameters are checked to be discrete because a connection is stored as a value index.
CableManager::CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, int nbInputs, int nbOutputs, int noneIndex,
                           const CablePhysicsParameters& physics)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramIds, this),
      mClock(SteadyMilliseconds),
      mAnyButtonDown([] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }),
      mMousePosition([] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition(); }),
      mNbInputs(nbInputs), mNbOutputs(nbOutputs), mNoneIndex(noneIndex), mDragOutputIndex(noneIndex), mPhysics(physics)
{
    // The settings have to be filled before the drag cable is built from them.
    mPhysics.CopyTo(mRopeSettings);
    mCurrentCable = std::make_unique<PatchCable>("Current Cable", 0.0, 0.0, 0.0, 0.0, mRopeSettings);
    mCurrentCable->SetMouseButtonDown(true);
    // Cables never stand between the mouse and a socket.
    mCurrentCable->GetStyle().setInterceptsMouseClicks(false, false);
    addChildComponent(mCurrentCable->GetStyle());
    // A negative input count turns into a huge size_t here and so fails this test too.
    if (static_cast<size_t>(nbInputs) != paramIds.size())
        throw Velmora::CException("Cable Manager - The number of cable inputs does not match the number of parameters",
                                  __FILE__, __LINE__);
    for (const std::int32_t id : paramIds)
        CheckParamIsDiscrete(id);
    // Makes the slot for either menu list, addressing items or whole submenus. The slot keeps a
    // reference to the list, which is a member of this object and so has the same address for the
    // object's whole life.
    const auto enable = [](std::vector<CableSubMenu>& menus, bool items) {
        return std::function<void(std::int32_t, std::int32_t)>([&menus, items](std::int32_t index, std::int32_t on) {
            if (index < 0)
                return;
            if (!items)
            {
                if (static_cast<size_t>(index) < menus.size())
                    menus[static_cast<size_t>(index)].mEnabled = on != 0;
                return;
            }
            // The item index runs on across the submenus. With submenus of 3 and 4 items, index 5
            // passes the first (5 - 3 = 2) and reaches the third item of the second. An index
            // beyond the last item changes nothing.
            std::int32_t position = index;
            for (CableSubMenu& menu : menus)
            {
                if (static_cast<size_t>(position) < menu.mItems.size())
                {
                    menu.mItems[static_cast<size_t>(position)].mEnabled = on != 0;
                    return;
                }
                position -= static_cast<std::int32_t>(menu.mItems.size());
            }
        });
    };
    RegisterSlot<void(std::int32_t, std::int32_t)>("SetInputMenuItemEnabled", enable(mInputSubMenus, true));
    RegisterSlot<void(std::int32_t, std::int32_t)>("SetInputSubMenuEnabled", enable(mInputSubMenus, false));
    RegisterSlot<void(std::int32_t, std::int32_t)>("SetOutputMenuItemEnabled", enable(mOutputSubMenus, true));
    RegisterSlot<void(std::int32_t, std::int32_t)>("SetOutputSubMenuEnabled", enable(mOutputSubMenus, false));
}

CableManager::~CableManager()
{
    DisconnectAll();
    stopTimer();
    // A drag cut short by the destruction still ends its undo step.
    CloseUndoGroup();
    // The sockets know this object as a listener, so it has to leave them before it is gone. Null
    // entries are places for which no socket was bound.
    for (CableInput* input : mInputs)
        if (input != nullptr)
            input->RemoveListener(this);
    for (CableOutput* output : mOutputs)
        if (output != nullptr)
            output->RemoveListener(this);
    // The styles are reached through the cables, so they leave the component tree while the cables
    // still exist.
    for (auto& cable : mCables)
        if (cable != nullptr)
            removeChildComponent(&cable->GetStyle());
    removeChildComponent(&mCurrentCable->GetStyle());
}

// Reads the counts, physics, parameters and submenus from the element. The sockets are not looked
// for here, since they are bound in UpdateAfterChildrenLoading. The caller takes ownership of the
// returned pointer.
CableManager* CableManager::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const int nbInputs = RequiredInteger(element, "nb-inputs");
    const int nbOutputs = RequiredInteger(element, "nb-outputs");
    const int noneIndex = RequiredInteger(element, "none-index");
    CablePhysicsParameters physics;
    struct Number
    {
        const char* name;
        double CablePhysicsParameters::*field;
    };
    static constexpr Number kNumbers[] = {
        {"gravity", &CablePhysicsParameters::mGravity},
        {"spring_damping", &CablePhysicsParameters::mSpringDamping},
        {"air_damping", &CablePhysicsParameters::mAirDamping},
        {"spring_strength", &CablePhysicsParameters::mSpringStrength},
        {"delta_time", &CablePhysicsParameters::mDeltaTime},
        {"mass", &CablePhysicsParameters::mMass},
        {"finger_strength", &CablePhysicsParameters::mFingerStrength},
        {"finger_size", &CablePhysicsParameters::mFingerSize},
        {"cable_tension", &CablePhysicsParameters::mCableTension},
    };
    // A number that the element doesn't give keeps its default from CablePhysicsParameters.
    for (const Number& n : kNumbers)
        if (const auto* attribute = XMLUtils::FindAttribute(n.name, element, nullptr))
            physics.*n.field = ReadFloat(std::string(attribute->value(), attribute->value_size()));
    physics.mFingerActive = XMLUtils::GetOptionalBoolAttribute("finger_active", element, nullptr, true);
    std::vector<std::int32_t> ids = record.mParamIds;
    // The single parameter id counts only when the list is empty, and -1 means that it isn't set
    // either.
    if (ids.empty() && record.mParamId != -1)
        ids.push_back(record.mParamId);
    // The unique_ptr frees the manager if a later step throws, as ParseSubMenu does for a bad
    // display order. It is released only at the end.
    auto manager = std::make_unique<CableManager>(name, record.mGenerator, ids, nbInputs, nbOutputs, noneIndex,
                                                  physics);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *manager, false);
    DeclarativeUI::ApplyParametersAttributes(*manager, *manager, context.mParamTooltipManager, record);
    // Submenus are read once the manager exists, because ParseSubMenu checks their indices against
    // its parameters. A child with no title or display order is skipped.
    for (const char* tag : {"input-submenu", "output-submenu"})
        for (const auto* child = element->first_node(tag); child != nullptr; child = child->next_sibling(tag))
        {
            if (XMLUtils::FindAttribute("title", child, style) == nullptr ||
                XMLUtils::FindAttribute("display-order", child, style) == nullptr)
                continue;
            const std::string title = XMLUtils::GetOptionalStringAttribute(context, "title", child, style, "");
            const std::string order = XMLUtils::GetOptionalStringAttribute(context, "display-order", child, style, "");
            if (std::string_view(tag) == "input-submenu")
                manager->AddInputSubMenu(title, order);
            else
                manager->AddOutputSubMenu(title, order);
        }
    return manager.release();
}

// Splits an underscore-separated list into menu items that all start enabled. In an input submenu
// the numbers are input indices, in an output submenu they are value indices. With 4 inputs and 8
// values, "0_2_3" as an input submenu lists inputs 0, 2 and 3, while "0_4" throws because 4 is not
// below 4.
CableSubMenu CableManager::ParseSubMenu(const std::string& title, const std::string& displayOrder, bool inputs)
{
    const auto fail = [&](const std::string& what) {
        return Velmora::CException("display-order " + displayOrder + " attribute on component " + GetNameUtf8() + what,
                                   __FILE__, __LINE__);
    };
    std::vector<std::string> parts;
    std::stringstream stream(displayOrder);
    for (std::string part; std::getline(stream, part, '_');)
        parts.push_back(part);
    // Without inputs there is no parameter to ask, so the count is 0 and only an empty display
    // order gets through.
    const int values = mNbInputs > 0 ? GetParamItemCount(GetEntries().front().mParamId) : 0;
    const size_t allowed = static_cast<size_t>(inputs ? values : mNbInputs);
    if (parts.size() > allowed)
        throw fail(" not well formed (idxVstX_idxVstY_...)");
    CableSubMenu menu;
    menu.mTitle = title;
    for (size_t position = 0; position < parts.size(); ++position)
    {
        // A part that doesn't start with a number makes stoi throw its own exception, not the one
        // built by fail.
        const int value = std::stoi(parts[position]);
        const unsigned limit = static_cast<unsigned>(inputs ? mNbInputs : values);
        // The unsigned comparison also rejects negative numbers, because -1 becomes 4294967295.
        if (static_cast<unsigned>(value) >= limit)
            throw fail(" out of order for indexParam " + std::to_string(value));
        if (!inputs && position >= static_cast<size_t>(values))
            throw fail(" out of order for indexDisplay " + std::to_string(position));
        menu.mItems.push_back({value, true});
    }
    return menu;
}

void CableManager::AddInputSubMenu(const std::string& title, const std::string& displayOrder)
{
    mInputSubMenus.push_back(ParseSubMenu(title, displayOrder, true));
}

void CableManager::AddOutputSubMenu(const std::string& title, const std::string& displayOrder)
{
    mOutputSubMenus.push_back(ParseSubMenu(title, displayOrder, false));
}

// Binds the sockets, which are looked up by name and numbered from 1. The arrays don't follow
// those numbers: mInputs[k] and mCables[k] belong to parameter entry k, and mOutputs[v] belongs to
// value v. A missing socket, an input whose parameter isn't listed, or an output whose target
// isn't a value name throws.
void CableManager::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    startTimer(kTimerMs);
    mInputs.assign(static_cast<size_t>(mNbInputs), nullptr);
    mCables.clear();
    mCables.resize(static_cast<size_t>(mNbInputs));
    // The output count can be negative, as the constructor doesn't check it, so it is raised to 0
    // before the cast.
    mOutputs.assign(static_cast<size_t>(std::max(mNbOutputs, 0)), nullptr);
    const std::string name = GetNameUtf8();
    const auto& entries = GetEntries();
    for (int i = 1; i <= mNbInputs; ++i)
    {
        const std::string socketName = name + " In " + std::to_string(i);
        auto* input = dynamic_cast<CableInput*>(FindChild(socketName, true));
        if (input == nullptr)
            throw Velmora::CException("Cable Manager - Cable input not found: " + socketName, __FILE__, __LINE__);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [input](const auto& entry) { return entry.mParamId == input->mParamId; });
        if (found == entries.end())
            throw Velmora::CException("Cable Manager - Param id for cable input: " + socketName +
                                          " not found in the cable manager param list",
                                      __FILE__, __LINE__);
        const size_t k = static_cast<size_t>(found - entries.begin());
        mInputs[k] = input;
        input->AddListener(this);
        // Two inputs with the same parameter reach the same k. The earlier cable's style has to
        // leave the component tree before the cable is replaced.
        if (mCables[k] != nullptr)
            removeChildComponent(&mCables[k]->GetStyle());
        // Both ends start at the input's position. UpdateCable sets the real ends when the
        // connection can be shown.
        mCables[k] = std::make_unique<PatchCable>("Cable Input " + std::to_string(i), input->getX(), input->getY(),
                                                  input->getX(), input->getY(), mRopeSettings);
        mCables[k]->GetStyle().setInterceptsMouseClicks(false, false);
        addChildComponent(mCables[k]->GetStyle());
    }
    mCurrentCable->GetStyle().setVisible(false);
    const std::vector<std::string> targets = mNbInputs > 0 ? GetParamController(entries.front().mParamId).GetItems()
                                                           : std::vector<std::string>();
    for (int j = 1; j <= mNbOutputs; ++j)
    {
        const std::string socketName = name + " Out " + std::to_string(j);
        auto* output = dynamic_cast<CableOutput*>(FindChild(socketName, true));
        if (output == nullptr)
            throw Velmora::CException("Cable Manager - Cable output not found: " + socketName, __FILE__, __LINE__);
        const auto found = std::find(targets.begin(), targets.end(), output->mOutTarget);
        if (found == targets.end())
            throw Velmora::CException("Cable Manager - Target : " + output->mOutTarget + ", for cable ouput: " +
                                          socketName + " not found in the cable manager out target list",
                                      __FILE__, __LINE__);
        const size_t v = static_cast<size_t>(found - targets.begin());
        // The place is the value index, which can exceed the number of outputs when some values
        // have no socket. With 2 outputs for values 1 and 5, the array grows from 2 to 6 entries.
        if (v >= mOutputs.size())
            mOutputs.resize(v + 1, nullptr);
        mOutputs[v] = output;
        output->AddListener(this);
    }
    // A connection without a socket can be stored but never drawn.
    for (size_t v = static_cast<size_t>(std::max(mNoneIndex + 1, 0)); v < targets.size(); ++v)
        if (v >= mOutputs.size() || mOutputs[v] == nullptr)
            CLOG("gui", LogLevel::Warning, "Cable Manager ", name, ": value ", targets[v],
                 " has no output socket, its cables stay hidden");
    SetBorders(false, false);
    // Shows the connections that were set before the sockets were bound, since UpdateViewFromModel
    // returns early while there are no cables.
    LayoutChildren();
}

void CableManager::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // A layout can come before the sockets are bound. The first input also sets the thickness for
    // all cables, so nothing more can be done without it.
    if (mInputs.empty() || mInputs.front() == nullptr)
        return;
    const int thickness = mInputs.front()->getWidth();
    for (auto& cable : mCables)
        if (cable != nullptr)
            cable->GetStyle().SetThickness(thickness);
    mCurrentCable->GetStyle().SetThickness(thickness);
    for (int i = 0; i < static_cast<int>(mInputs.size()); ++i)
        UpdateCable(i);
}

// Reads the connection from the parameter on each call, so the manager has no copy to keep in
// step. An index outside the list counts as unconnected.
int CableManager::GetValueIndex(int input)
{
    if (input < 0 || static_cast<size_t>(input) >= GetEntries().size())
        return mNoneIndex;
    return GetParamController(GetEntries()[static_cast<size_t>(input)].mParamId).GetItemIndex();
}

void CableManager::SetInput(int input, int valueIndex)
{
    if (input < 0 || static_cast<size_t>(input) >= GetEntries().size())
        return;
    const std::int32_t id = GetEntries()[static_cast<size_t>(input)].mParamId;
    const int n = GetParamItemCount(id);
    // The parameter takes a value from 0 to 1, so index 3 of 7 values becomes 3 / 6 = 0.5. A
    // parameter with a single value gets 0, which avoids a division by zero, and the clamp moves
    // an index outside the list to the nearest end.
    const float value = n > 1 ? static_cast<float>(valueIndex) / static_cast<float>(n - 1) : 0.0f;
    SetValueOf(id, std::clamp(value, 0.0f, 1.0f), true);
}

// Null means either an index outside the array or a value without a socket, so callers have to
// test the result.
CableOutput* CableManager::OutputAt(int valueIndex) const
{
    if (valueIndex < 0 || static_cast<size_t>(valueIndex) >= mOutputs.size())
        return nullptr;
    return mOutputs[static_cast<size_t>(valueIndex)];
}

// A value without a socket takes the colour of the first bound output, so a cable pulled from an
// unconnected input has a colour too. With no outputs the result is fully transparent.
juce::Colour CableManager::ColourOf(int valueIndex) const
{
    if (const CableOutput* output = OutputAt(valueIndex))
        return output->mCableColour;
    for (const CableOutput* output : mOutputs)
        if (output != nullptr)
            return output->mCableColour;
    return juce::Colour(0u);
}

juce::Point<int> CableManager::CentreOf(const juce::Component& socket) const
{
    // The sockets are found by a recursive search and may sit inside nested children. The
    // difference of screen positions gives the place relative to this component at any depth.
    const juce::Point<int> offset = socket.getScreenPosition() - getScreenPosition();
    return offset + juce::Point<int>(socket.getWidth() / 2, socket.getHeight() / 2);
}

// Rebuilds one cable from the current parameter value. It is shown only when the value lies above
// the none index and both sockets exist and are visible; otherwise it is hidden and its points
// stay as they were.
void CableManager::UpdateCable(int input)
{
    if (input < 0 || static_cast<size_t>(input) >= mCables.size() || mCables[static_cast<size_t>(input)] == nullptr)
        return;
    PatchCable& cable = *mCables[static_cast<size_t>(input)];
    const int v = GetValueIndex(input);
    CableInput* socket = mInputs[static_cast<size_t>(input)];
    CableOutput* output = v > mNoneIndex ? OutputAt(v) : nullptr;
    if (socket == nullptr || output == nullptr || !socket->isVisible() || !output->isVisible())
    {
        cable.GetStyle().setVisible(false);
        return;
    }
    cable.GetStyle().BuildShadingPalette(output->mCableColour);
    const juce::Point<int> from = CentreOf(*socket);
    const juce::Point<int> to = CentreOf(*output);
    cable.ResetPoints(from.x, from.y, to.x, to.y);
    cable.UpdateIfMoved();
    cable.GetStyle().setVisible(true);
}

void CableManager::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (mCables.empty())
            return;
        const auto& entries = GetEntries();
        // The loop goes on after a match, because the same parameter may stand at more than one
        // entry.
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].mParamId == paramId)
                UpdateCable(static_cast<int>(k));
    });
}

void CableManager::StepCable(PatchCable& cable, std::int32_t now)
{
    cable.Step(now);
}

void CableManager::timerCallback()
{
    Guarded("timerCallback", [&] {
        // The mask keeps the low 31 bits, so the time fits a non-negative 32-bit integer. It
        // starts again from 0 after 2147483647 milliseconds, which is about 24.8 days.
        const std::int32_t now = static_cast<std::int32_t>(mClock() & 0x7FFFFFFF);
        const bool down = mAnyButtonDown();
        // The simulation's mouse position follows the mouse while no button is down. With a button
        // down it stays where it was, except during a cable drag with finger_active off.
        if (!down || (!mPhysics.mFingerActive && mDragState != kIdle))
        {
            const juce::Point<float> mouse = mMousePosition() - getScreenPosition().toFloat();
            mPhysics.mFingerX = RoundEven(mouse.x);
            mPhysics.mFingerY = RoundEven(mouse.y);
            mPhysics.CopyTo(mRopeSettings);
        }
        mCurrentCable->SetMouseButtonDown(down);
        StepCable(*mCurrentCable, now);
        // Cables that aren't on screen are not stepped, whereas the drag cable is stepped even
        // while hidden.
        for (auto& cable : mCables)
            if (cable != nullptr && cable->GetStyle().isShowing())
                StepCable(*cable, now);
    });
}

// Finds the socket under a point given relative to this component. Inputs are tested first, so an
// input wins where it overlaps an output.
SmartComponent* CableManager::SocketAt(juce::Point<int> p) const
{
    const auto contains = [this, p](const SmartComponent* socket) {
        if (socket == nullptr)
            return false;
        // A socket's own visible flag stays true when a parent is hidden, so each parent up to
        // this component is tested as well.
        for (const juce::Component* c = socket; c != nullptr && c != this; c = c->getParentComponent())
            if (!c->isVisible())
                return false;
        const juce::Point<int> origin = socket->getScreenPosition() - getScreenPosition();
        return juce::Rectangle<int>(origin.x, origin.y, socket->getWidth(), socket->getHeight()).contains(p);
    };
    for (CableInput* input : mInputs)
        if (contains(input))
            return input;
    for (CableOutput* output : mOutputs)
        if (contains(output))
            return output;
    return nullptr;
}

// Null entries are skipped, so a null component gives -1 and doesn't match an empty place.
int CableManager::InputIndexOf(const SmartComponent* component) const
{
    for (size_t k = 0; k < mInputs.size(); ++k)
        if (mInputs[k] != nullptr && mInputs[k] == component)
            return static_cast<int>(k);
    return -1;
}

// The result is a value index that can go straight to SetInput, because mOutputs is ordered by
// value.
int CableManager::OutputIndexOf(const SmartComponent* component) const
{
    for (size_t v = 0; v < mOutputs.size(); ++v)
        if (mOutputs[v] != nullptr && mOutputs[v] == component)
            return static_cast<int>(v);
    return -1;
}

// A drag turns on the borders of the kind of socket it can end on, and onMouseUp turns both kinds
// off.
void CableManager::SetBorders(bool inputs, bool outputs)
{
    for (CableInput* input : mInputs)
        if (input != nullptr)
        {
            input->SetBorder(inputs);
            input->repaint();
        }
    for (CableOutput* output : mOutputs)
        if (output != nullptr)
        {
            output->SetBorder(outputs);
            output->repaint();
        }
}

// Null when there is no generator or when the generator has no undo system, so callers have to
// test it.
IUndoSystem* CableManager::GetUndo() const
{
    DeclarativeUI::IParameterControllerGenerator* generator = GetGenerator();
    return generator != nullptr ? generator->GetUndoSystem() : nullptr;
}

// Acts only on a group that a drag opened here, so onMouseUp and the destructor can both call it.
// The flag is cleared first, so a call made from inside EndTransaction would return at once.
void CableManager::CloseUndoGroup()
{
    if (!mUndoGroupOpen)
        return;
    mUndoGroupOpen = false;
    if (IUndoSystem* undo = GetUndo())
        undo->EndTransaction(false);
}

// The first event of a drag fixes its kind, and later events only move the free end. A cable from
// an output or a connected input seeks an input, while one from a free input seeks an output. A
// connected input's cable stays fixed at its output, as if pulled out of the input.
void CableManager::onMouseDrag(SmartComponent* socket, const juce::MouseEvent& e)
{
    Guarded("onMouseDrag", [&] {
        if (e.mods.isRightButtonDown() || socket == nullptr)
            return;
        const juce::Point<int> p = (e.getPosition() + socket->getScreenPosition()) - getScreenPosition();
        EmitInt(BuiltInSignal::ComponentDraggedY, p.y);
        if (mDragState != kIdle)
        {
            mCurrentCable->MoveFreeEnd(p.x, p.y);
            return;
        }
        const int input = InputIndexOf(socket);
        const int output = OutputIndexOf(socket);
        if (input < 0 && output >= 0)
        {
            // Nothing changes until this cable is dropped on an input, so no undo group is opened
            // for it.
            mDragState = kFromOutput;
            mDragSource = output;
            SetBorders(true, false);
            mCurrentCable->GetStyle().BuildShadingPalette(ColourOf(output));
            const juce::Point<int> from = CentreOf(*socket);
            mCurrentCable->ResetPoints(from.x, from.y, p.x, p.y);
        }
        else if (input >= 0)
        {
            // The value must be read before SetInput unplugs the input below, because onMouseUp
            // needs it to plug the cable in elsewhere.
            const int v = GetValueIndex(input);
            mDragSource = input;
            mDragOutputIndex = v;
            mCurrentCable->GetStyle().BuildShadingPalette(ColourOf(v));
            CableOutput* connected = v > mNoneIndex ? OutputAt(v) : nullptr;
            if (connected != nullptr)
            {
                mDragState = kFromConnectedInput;
                const juce::Point<int> from = CentreOf(*connected);
                mCurrentCable->ResetPoints(from.x, from.y, p.x, p.y);
                SetBorders(true, false);
            }
            else
            {
                mDragState = kFromFreeInput;
                const juce::Point<int> from = CentreOf(*socket);
                mCurrentCable->ResetPoints(from.x, from.y, p.x, p.y);
                SetBorders(false, true);
            }
            IUndoSystem* undo = GetUndo();
            // Unplugging now and plugging in at mouse up form one undo step, so the group opens
            // before the first change. If a transaction is already running, none is opened here
            // and CloseUndoGroup leaves the running one alone.
            if (!mUndoGroupOpen && undo != nullptr && !undo->IsInTransaction())
            {
                undo->BeginTransaction("", false);
                mUndoGroupOpen = true;
            }
            mCurrentCable->UpdateIfMoved();
            // The input is unplugged as soon as the drag starts, so dropping the cable on empty
            // space leaves it unconnected.
            SetInput(input, mNoneIndex);
        }
        else
            return;
        mCurrentCable->GetStyle().setVisible(true);
    });
}

void CableManager::onMouseUp(SmartComponent*, const juce::MouseEvent& e)
{
    Guarded("onMouseUp", [&] {
        startTimer(kTimerMs);
        if (mDragState != kIdle)
        {
            // The event comes from the socket where the drag began, so its position is converted
            // to this component's coordinates for SocketAt.
            const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
            SmartComponent* target = SocketAt(p);
            if (target != nullptr)
            {
                const int input = InputIndexOf(target);
                const int output = OutputIndexOf(target);
                // Only an input and an output can be joined. If input 1 held value 3 and its cable
                // is dropped on input 2, input 1 is already at the none index and input 2 now gets
                // 3. Other targets change nothing.
                if (mDragState == kFromFreeInput && output >= 0)
                    SetInput(mDragSource, output);
                else if (mDragState == kFromConnectedInput && input >= 0)
                    SetInput(input, mDragOutputIndex);
                else if (mDragState == kFromOutput && input >= 0)
                    SetInput(input, mDragSource);
            }
        }
        // Closes after the last SetInput, so the whole move is undone in one step.
        CloseUndoGroup();
        SetBorders(false, false);
        mCurrentCable->GetStyle().setVisible(false);
        mDragState = kIdle;
        mDragSource = -1;
    });
}

void CableManager::onSmartComponentClicked(SmartComponent* socket, const juce::MouseEvent& e)
{
    Guarded("onSmartComponentClicked", [&] {
        // Only the right button opens a menu, and onMouseDrag ignores that button, so the two
        // don't mix.
        if (!e.mods.isRightButtonDown() || socket == nullptr)
            return;
        if (const int output = OutputIndexOf(socket); output >= 0)
            ShowOutputMenu(output, *socket);
        else if (const int input = InputIndexOf(socket); input >= 0)
            ShowInputMenu(input, *socket);
    });
}

void CableManager::ShowOutputMenu(int valueIndex, SmartComponent& socket)
{
    const auto& entries = GetEntries();
    const std::vector<std::string> names = GetParamController(entries.front().mParamId).GetItems();
    juce::PopupMenu menu;
    menu.addSectionHeader(juce::String::fromUTF8(
        static_cast<size_t>(valueIndex) < names.size() ? names[static_cast<size_t>(valueIndex)].c_str() : ""));
    for (const CableSubMenu& sub : mInputSubMenus)
    {
        juce::PopupMenu items;
        // Ids are the input index plus 10, which keeps the low ids for fixed entries: input 0 has
        // id 10, and 2 removes the connections. A dismissed menu reports 0, which matches neither.
        for (const CableMenuItem& item : sub.mItems)
            if (static_cast<size_t>(item.mIndex) < entries.size())
                items.addItem(item.mIndex + 10,
                              juce::String::fromUTF8(
                                  GetParamDisplayName(entries[static_cast<size_t>(item.mIndex)].mParamId).c_str()),
                              item.mEnabled);
        menu.addSubMenu(juce::String::fromUTF8(sub.mTitle.c_str()), items, sub.mEnabled);
    }
    // The entry for removal is offered only if at least one input currently holds this value.
    bool connected = false;
    for (int k = 0; k < static_cast<int>(entries.size()); ++k)
        connected = connected || GetValueIndex(k) == valueIndex;
    if (connected)
    {
        menu.addSeparator();
        menu.addItem(2, "Remove Connections");
    }
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&socket),
                     DeclarativeUI::WhileAlive(this, [valueIndex](CableManager& self, int id) {
                         // The inputs and their values are read when the choice arrives, because
                         // they may have changed while the menu was open.
                         const int inputs = static_cast<int>(self.GetEntries().size());
                         if (id == 2)
                         {
                             for (int k = 0; k < inputs; ++k)
                                 if (self.GetValueIndex(k) == valueIndex)
                                     self.SetInput(k, self.mNoneIndex);
                         }
                         else if (id >= 10 && id - 10 < inputs)
                             self.SetInput(id - 10, valueIndex);
                     }));
}

void CableManager::ShowInputMenu(int input, SmartComponent& socket)
{
    const auto& entries = GetEntries();
    auto* cableInput = mInputs[static_cast<size_t>(input)];
    const int v = GetValueIndex(input);
    const std::vector<std::string> names = GetParamController(entries.front().mParamId).GetItems();
    juce::PopupMenu menu;
    menu.addSectionHeader(
        juce::String::fromUTF8(GetParamDisplayName(entries[static_cast<size_t>(input)].mParamId).c_str()));
    for (const CableSubMenu& sub : mOutputSubMenus)
    {
        juce::PopupMenu items;
        bool ticked = false;
        for (const CableMenuItem& item : sub.mItems)
        {
            // The item for the current value is ticked, and so is the submenu that holds it, which
            // shows where the connection is before the submenu opens.
            const bool on = item.mIndex == v;
            ticked = ticked || on;
            items.addItem(item.mIndex + 10,
                          juce::String::fromUTF8(static_cast<size_t>(item.mIndex) < names.size()
                                                     ? names[static_cast<size_t>(item.mIndex)].c_str()
                                                     : ""),
                          item.mEnabled, on);
        }
        menu.addSubMenu(juce::String::fromUTF8(sub.mTitle.c_str()), items, sub.mEnabled, nullptr, ticked);
    }
    menu.addSeparator();
    // Removal works with the input's own none index, which is a separate field from the manager's.
    if (v != cableInput->mNoneIndex)
        menu.addItem(2, "Remove Connection");
    // The bypass is offered only to an input that defines a bypass value, with -1 standing for
    // none, and only while it sits at the manager's none index.
    if (cableInput->mBypassIndex != -1 && v == mNoneIndex)
        menu.addItem(1, "Bypass Default Connection");
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The callback gets plain numbers and no pointer to the socket, so it doesn't depend on the
    // socket still existing when the choice is made.
    const int ownNone = cableInput->mNoneIndex;
    const int bypass = cableInput->mBypassIndex;
    const int values = static_cast<int>(names.size());
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&socket),
                     DeclarativeUI::WhileAlive(this, [input, ownNone, bypass, values](CableManager& self, int id) {
                         if (input >= static_cast<int>(self.GetEntries().size()))
                             return;
                         if (id == 2)
                             self.SetInput(input, ownNone);
                         else if (id == 1)
                             self.SetInput(input, bypass);
                         else if (id >= 10 && id - 10 < values)
                             self.SetInput(input, id - 10);
                     }));
}

// Unplugs a socket that is hidden while the manager itself is still showing: an input goes to the
// none index, and an output releases every input connected to it. When the whole manager is
// hidden, the connections stay.
void CableManager::onShowingChanged(SmartComponent* socket, bool showing)
{
    Guarded("onShowingChanged", [&] {
        // A socket hidden while a state or preset load rebuilds the GUI keeps the cables the load brings.
        if (showing || !isShowing() || socket == nullptr || GetEntries().empty() ||
            GetParamController(GetParamIdFromIdx(0)).IsControllerBusy())
            return;
        if (const int input = InputIndexOf(socket); input >= 0)
            SetInput(input, mNoneIndex);
        else if (const int output = OutputIndexOf(socket); output >= 0)
            for (int k = 0; k < static_cast<int>(GetEntries().size()); ++k)
                if (GetValueIndex(k) == output)
                    SetInput(k, mNoneIndex);
    });
}
} // namespace JuceVelmoraLib
