/*
 * Lets the user drag a modulation source button onto a control to route it there. A press that
 * moves starts a timer, and when it fires ModulationDragSource starts the drag through its
 * DraggableModulationContainer. ModulationDragDest assigns the modulation provisionally in the
 * source editor when the drag enters, takes it back on exit and keeps it on drop. Hovering without
 * a drag opens the matching editor: the destination editor for a source, the source editor for a
 * destination. Containers are linked after the children load, editors by name after the whole GUI
 * has loaded.
 */
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/ModulationManager.h"
#include "jucevelmoralib/src/modulation/DestinationEditor.h"
#include "jucevelmoralib/src/modulation/SourceEditor.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithModulationDisplay.h"

#include <climits>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// Appends to out without clearing it, parents before their children, and keeps searching below a
// match.
template <class T>
void CollectDescendants(SmartComponent& component, std::vector<T*>& out)
{
    for (const auto& child : component.GetNamedChildren())
    {
        if (child.mChild == nullptr)
            continue;
        if (auto* typed = dynamic_cast<T*>(child.mChild.get()))
            out.push_back(typed);
        CollectDescendants(*child.mChild, out);
    }
}

std::string NameAttribute(SShared& context, const char* name, const rapidxml::xml_node<char>* node,
                          const rapidxml::xml_node<char>* style, bool required)
{
    if (required)
        return XMLUtils::GetRequiredStringAttribute(context, name, node, style, "");
    return XMLUtils::GetOptionalStringAttribute(context, name, node, style, "");
}
} // namespace

// ---- Display child ----

void ModulationDragSourceDisplay::EndDrag()
{
    if (mOwnerSource != nullptr)
        mOwnerSource->EndDrag();
}

std::uint8_t ModulationDragSourceDisplay::GetSourceIndex()
{
    // Without an owner the answer is 0, which is also a valid source index.
    return mOwnerSource != nullptr ? mOwnerSource->GetSourceIndex() : 0;
}

bool ModulationDragSourceDisplay::IsOver(juce::Component* component)
{
    return mOwnerSource != nullptr && mOwnerSource->IsOver(component);
}

bool ModulationDragSourceDisplay::IsDragging()
{
    return mOwnerSource != nullptr && mOwnerSource->IsDragging();
}

// ---- Source button ----

ModulationDragSource* ModulationDragSource::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                   SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    if (XMLUtils::FindAttribute("source-index", node, style) == nullptr)
        THROW_CEXCEPTION("Attribute (source-index) required not defined");
    // Read unsigned: a negative index wraps past 255 and is refused instead of naming source 0.
    const std::size_t index = XMLUtils::GetRequiredAttributeWithMax<std::size_t>("source-index", node, style,
                                                                                 context.mDoubleConstants, title, 255);
    // Held in a unique_ptr so that an exception from a later attribute read does not leak the
    // button.
    auto source = std::make_unique<ModulationDragSource>(title, context);
    source->mSourceIndex = static_cast<std::uint8_t>(index);
    source->mDestinationEditorName = NameAttribute(context, "destination-editor-name", node, style, false);
    source->mShowDisplayOnHover = XMLUtils::GetOptionalBoolAttribute("show-display-comp-on-hover", node, style, false,
                                                                     context.mDoubleConstants);
    return source.release();
}

ModulationDragSource::ModulationDragSource(const std::string& name, SShared& context)
    : Button(name, false), MouseEnterGroup(static_cast<juce::Component&>(*this)), mShared(context)
{
}

// Both timers stop before the signals are disconnected, so no later tick can start a drag or emit.
ModulationDragSource::~ModulationDragSource()
{
    stopTimer(kDragStartTimer);
    stopTimer(kHoldOverTimer);
    DisconnectAll();
}

// Makes the four drag signals when they are asked for by name; other names go on to Button.
bool ModulationDragSource::CreateSignal(const std::string& name)
{
    if (name == "IsDraggedOverByASource")
        return MakeSignal(name, mDraggedOver);
    if (name == "IsDragging")
        return MakeSignal(name, mIsDragging);
    if (name == "StartDragging")
        return MakeSignal(name, mStartDragging);
    if (name == "StopDragging")
        return MakeSignal(name, mStopDragging);
    return Button::CreateSignal(name);
}

// Links the optional display child to this button. With none, mDisplay stays null and the button
// itself is dragged.
void ModulationDragSource::UpdateAfterChildrenLoading()
{
    std::vector<ModulationDragSourceDisplay*> displays;
    CollectDescendants(*this, displays);
    if (displays.size() > 1)
        throw Velmora::CException("[ModulationDragSource] Several ModulationDragSourceDisplay have been defined "
                                  "inside the dragsource. There must be only one",
                                  "Velmora::JuceVelmoraLib::ModulationDragSource::UpdateAfterChildrenLoading", 80);
    if (displays.size() == 1)
    {
        mDisplay = displays.front();
        mDisplay->mOwnerSource = this;
        // Starts hidden; hovering shows it when mShowDisplayOnHover is set.
        mDisplay->setVisible(false);
    }
}

// Waits for the complete component map, as the named editor may be created after this button.
void ModulationDragSource::InitAfterAllGUILoaded(BasicShared&)
{
    const auto found = mShared.mComponents.find(mDestinationEditorName);
    if (found != mShared.mComponents.end())
        mDestinationEditor = dynamic_cast<DestinationEditorBase*>(found->second);
}

// Gives the button's bounds in the coordinates of the editor's parent, the space in which the
// editor is positioned. With a shared parent getBounds is already in that space; otherwise the
// area is converted.
juce::Rectangle<int> ModulationDragSource::GetBoundsInEditor()
{
    juce::Component* parent = getParentComponent();
    juce::Component* editorParent = mDestinationEditor != nullptr ? mDestinationEditor->getParentComponent() : nullptr;
    if (parent == nullptr || editorParent == nullptr || parent == editorParent)
        return getBounds();
    return editorParent->getLocalArea(parent, getBounds());
}

bool ModulationDragSource::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::From(details) != nullptr;
}

// Starts the hold timer; IsDraggedOverByASource is emitted only if the drag stays until it fires.
void ModulationDragSource::itemDragEnter(const SourceDetails&)
{
    startTimer(kHoldOverTimer, kHoldOverDelayMs);
}

void ModulationDragSource::itemDragExit(const SourceDetails&)
{
    // Leaving early cancels the hold, so merely passing over the button emits nothing.
    stopTimer(kHoldOverTimer);
}

// Makes this button the editor's owner, which is how the pop-up learns which source to list.
void ModulationDragSource::mouseEnter(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    Button::mouseEnter(e);
    if (mDestinationEditor != nullptr)
        mDestinationEditor->SetOwner(this);
    if (mShowDisplayOnHover && mDisplay != nullptr)
        mDisplay->setVisible(true);
}

void ModulationDragSource::mouseExit(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    Button::mouseExit(e);
    // Starts a timer instead of hiding at once, which leaves time to move the mouse onto the
    // pop-up.
    if (mDestinationEditor != nullptr)
        mDestinationEditor->StartHideTimer();
    if (mShowDisplayOnHover && mDisplay != nullptr)
        mDisplay->setVisible(false);
}

void ModulationDragSource::MouseEnteredGroup(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    // Remembered for mouseUp, which uses it to decide whether the hover display comes back after a
    // drag.
    mGroupHovered = true;
    if (mContainer != nullptr)
        mContainer->EmitFocusedSrc(mSourceIndex);
}

void ModulationDragSource::MouseExitedGroup(const juce::MouseEvent&)
{
    if (mContainer != nullptr)
        mContainer->EmitFocusedSrc(-1);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mGroupHovered = false;
}

void ModulationDragSource::mouseDrag(const juce::MouseEvent& e)
{
    // The timer is started once and not restarted by further movement, so the drag begins a fixed
    // delay after the first move.
    if (!mDragging && !isTimerRunning(kDragStartTimer))
        startTimer(kDragStartTimer, kDragStartDelayMs);
    // Kept in this button's own coordinates; IsOver converts it for the component being tested.
    if (mDragging)
        mLastDragPosition = e.getPosition();
    SmartComponent::mouseDrag(e);
}

// Runs when the start timer fires. The display child, if there is one, is dragged in place of the
// button.
void ModulationDragSource::StartDrag()
{
    juce::Component* dragged = this;
    if (mDisplay != nullptr)
    {
        if (mShowDisplayOnHover)
            mDisplay->setVisible(false);
        dragged = mDisplay;
    }
    // An empty image makes JUCE take a snapshot of the dragged component, and the last argument
    // lets the drag leave this window for other JUCE windows. Without a container no JUCE drag
    // starts.
    if (mContainer != nullptr)
        mContainer->startDragging("", dragged, juce::ScaledImage(), true);
    mDragging = true;
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    Emit(mIsDragging, 1);
    Emit(mStartDragging);
    if (mDestinationEditor != nullptr)
        mDestinationEditor->Hide();
}

void ModulationDragSource::timerCallback(int timerId)
{
    // JUCE timers repeat until stopped, so stopping first makes both of them fire once.
    stopTimer(timerId);
    if (timerId == kDragStartTimer)
        StartDrag();
    else if (timerId == kHoldOverTimer)
        Emit(mDraggedOver);
}

// Sends IsDragging 0 and StopDragging on every release, even after a plain click, so listeners
// must accept a stop without a start.
void ModulationDragSource::mouseUp(const juce::MouseEvent& e)
{
    EndDrag();
    Emit(mIsDragging, 0);
    Emit(mStopDragging);
    Button::mouseUp(e);
    // StartDrag hid the display; it returns only if the mouse is still over the group.
    if (mGroupHovered && mDisplay != nullptr && mShowDisplayOnHover)
        mDisplay->setVisible(true);
}

// Can run twice for one drag, from mouseUp and from dragOperationEnded. The second call repeats
// the same resets and may emit the cleared focus again.
void ModulationDragSource::EndDrag()
{
    // A release before the delay has passed cancels the pending start, so a short press never
    // becomes a drag.
    stopTimer(kDragStartTimer);
    // When the pointer ended elsewhere, the focus and cursor set on entering are reset here.
    if (!IsHovered() && mContainer != nullptr)
    {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        mContainer->EmitFocusedSrc(-1);
    }
    mDragging = false;
}

// Tells whether the last drag position lies inside the component. It is false once EndDrag has
// run, so it must be asked while the drag is live.
bool ModulationDragSource::IsOver(juce::Component* component)
{
    if (!mDragging || component == nullptr)
        return false;
    const juce::Point<int> p = component->getLocalPoint(this, mLastDragPosition);
    // The right and bottom edges are outside: at width 100, x 99 is inside and x 100 is not.
    return p.x >= 0 && p.x < component->getWidth() && p.y >= 0 && p.y < component->getHeight();
}

// ---- Container ----

DraggableModulationContainer::DraggableModulationContainer(const std::string& name) : SmartComponent(name)
{
    RegisterSignal<void(std::int32_t)>("FocusedSrc", &mFocusedSrc);
}

DraggableModulationContainer::~DraggableModulationContainer()
{
    DisconnectAll();
}

// Gives the sources below this container the pointer they need to start a drag and to report
// focus.
void DraggableModulationContainer::UpdateAfterChildrenLoading()
{
    std::vector<ModulationDragSource*> sources;
    CollectDescendants(*this, sources);
    for (ModulationDragSource* source : sources)
        source->SetContainer(this);
}

// Ends the drag on the source side too; the source may be the button or its display child, which
// forwards the call.
void DraggableModulationContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    if (IDragSource* source = IDragSource::From(details))
        source->EndDrag();
}

// ---- Drag targets ----

namespace ModulationDragTarget
{
// Picks the component type from the view attribute, a button by default; timer-delay defaults to
// 300.
SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title, SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    const std::string view = XMLUtils::GetOptionalStringAttribute(context, "view", node, style, "button");
    const int delay = XMLUtils::GetOptionalAttributeWithMax<int>("timer-delay", node, style, 300,
                                                                 context.mDoubleConstants, INT_MAX);
    if (view == "button")
    {
        const Button::ToggleAttributes toggle = Button::GetToggleAttribute(node, context);
        auto target = std::make_unique<ModulationDragTargetT<Button>>(delay, title, true);
        target->SetToggleAttributes(toggle);
        return target.release();
    }
    if (view == "smartcomponent")
        return new ModulationDragTargetT<SmartComponent>(delay, title);
    if (view == "smartcomponentmousegroup")
        return new ModulationDragTargetT<SmartComponentMouseGroup>(delay, title);
    // An unknown view name is an error instead of falling back to the button.
    THROW_CEXCEPTION("[ModulationDragTarget] Unsupported view: " + view +
                     ". Implement the view in ModulationDragTargetT first.");
}
} // namespace ModulationDragTarget

// ---- Drop destination ----

ModulationDragDest::ModulationDragDest(SmartComponent* owner, SShared& context, std::uint32_t destIndex,
                                       std::string sourceEditorName)
    : MouseEnterGroup(*[owner]() -> juce::Component* {
          // The check runs inside the base initialiser because MouseEnterGroup takes a reference,
          // and a null owner must be refused before it is dereferenced.
          if (owner == nullptr)
              throw Velmora::CException("[ModulationDragDest] The owner is not allowed to be null",
                                        "Velmora::JuceVelmoraLib::ModulationDragDest::ModulationDragDest", 13);
          return owner;
      }()),
      mSourceEditorName(std::move(sourceEditorName)), mDestOwner(owner), mDestShared(context), mDestIndex(destIndex)
{
}

ModulationDragDest::~ModulationDragDest() = default;

// Gives the owner's bounds in the coordinates of the source editor's parent, so the editor can be
// placed beside it. Without an editor or editor parent there is no such space, and local bounds
// are returned.
juce::Rectangle<int> ModulationDragDest::GetBoundsInEditor()
{
    juce::Component* parent = mDestOwner->getParentComponent();
    juce::Component* editorParent = mSourceEditor != nullptr ? mSourceEditor->getParentComponent() : nullptr;
    if (mSourceEditor == nullptr || editorParent == nullptr)
        return mDestOwner->getLocalBounds();
    if (parent == nullptr || parent == editorParent)
        return mDestOwner->getBounds();
    return editorParent->getLocalArea(parent, mDestOwner->getBounds());
}

bool ModulationDragDest::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::From(details) != nullptr;
}

// Previews the drop: the editor is pointed at this destination and the dragged source is assigned
// at once, to be undone by itemDragExit or kept by itemDropped.
void ModulationDragDest::itemDragEnter(const SourceDetails& details)
{
    IDragSource* source = IDragSource::From(details);
    SourceEditorBase* editor = mSourceEditor;
    if (source == nullptr || editor == nullptr)
        return;
    const auto dest = static_cast<std::uint32_t>(GetModulationIndex());
    const std::uint8_t index = source->GetSourceIndex();
    // The owner, destination and dragged source are written before the calls below, which work on
    // the editor's state.
    editor->mEditorOwner = this;
    editor->mOwnerBounds = GetBoundsInEditor();
    editor->mOwnerIndex = static_cast<int>(dest);
    editor->mDragOverDestination = true;
    editor->mDraggedSource = index;
    editor->RebuildModulationList();
    if (editor->CanAssignSource(index))
    {
        // The id of the provisional amount, if one was made, marks what itemDragExit has to
        // remove.
        editor->mPendingAmount = editor->AssignModulation(index, dest);
        // Each amount knob needs its own drop zone and sidechain knob: four knobs with three zones
        // count as mismatched. If nothing was assigned either, the editor is not refreshed.
        const bool mismatched = editor->GetDropZones().size() != editor->GetAmountKnobs().size() ||
                                editor->GetSidechainKnobs().size() != editor->GetAmountKnobs().size();
        if (!editor->mPendingAmount && mismatched)
            return;
    }
    editor->Refresh();
}

// Undoes the preview, then either closes the editor or keeps it open because the pointer moved
// onto it.
void ModulationDragDest::itemDragExit(const SourceDetails& details)
{
    IDragSource* source = IDragSource::From(details);
    SourceEditorBase* editor = mSourceEditor;
    if (source == nullptr || editor == nullptr)
        return;
    const bool mismatched = editor->GetDropZones().size() != editor->GetAmountKnobs().size() ||
                            editor->GetSidechainKnobs().size() != editor->GetAmountKnobs().size();
    // Staying needs both matching knob and zone counts and a pointer over the editor; otherwise
    // the drag counts as leaving.
    const bool leaving = mismatched || !source->IsOver(editor);
    if (editor->mPendingAmount)
    {
        // The id is copied and the pending state cleared before the removal, so nothing called
        // from RemoveModulation sees a stale id.
        const std::int32_t pending = *editor->mPendingAmount;
        editor->mPendingAmount.reset();
        editor->RemoveModulation(pending);
    }
    // While the drag is over the editor itself, its drop zones take over for choosing a sidechain.
    editor->mSidechainDropMode = !leaving;
    editor->Refresh();
    if (leaving)
    {
        editor->ClearDestinationHighlight();
        editor->Hide();
    }
}

// Completes the drop made ready by itemDragEnter; no new assignment happens here.
void ModulationDragDest::itemDropped(const SourceDetails& details)
{
    SourceEditorBase* editor = mSourceEditor;
    if (IDragSource::From(details) == nullptr || editor == nullptr)
        return;
    editor->mDragOverDestination = false;
    editor->mSidechainDropMode = false;
    // Forgetting the id without removing the modulation is what makes the provisional assignment
    // permanent.
    editor->mPendingAmount.reset();
    editor->Refresh();
    editor->ClearDestinationHighlight();
}

void ModulationDragDest::ClearModulationDisplay()
{
    for (WithModulationDisplay* display : mDisplays)
        display->SetModulationActive(false);
}

// Shows one modulation on the displays of this destination by binding them to its amount and, when
// given, its activation.
void ModulationDragDest::ShowModulation(std::int32_t amountId, std::optional<std::int32_t> secondId,
                                        juce::Colour colour, bool bipolar)
{
    for (WithModulationDisplay* display : mDisplays)
    {
        auto* view = dynamic_cast<IViewControlled*>(display);
        // A display that is not a controlled view cannot be rebound, but still gets the colour and
        // the active state.
        if (view != nullptr)
        {
            ModulationManager::RebindEntry(*view, display->GetAmountParamIndex(), amountId);
            // An absent activation keeps the display's own binding.
            if (secondId && *secondId != -1 && display->GetActivationParamIndex() >= 0)
                ModulationManager::RebindEntry(*view, display->GetActivationParamIndex(), *secondId);
        }
        display->mModColour = colour;
        display->SetAmountBipolar(bipolar);
        // Switched on last, when binding, colour and polarity already belong to the new
        // modulation.
        display->SetModulationActive(true);
    }
}

void ModulationDragDest::MouseEnteredGroup(const juce::MouseEvent&)
{
    // Opens the source editor for this destination, the counterpart of a source button opening the
    // destination editor.
    if (mSourceEditor != nullptr)
        mSourceEditor->SetOwner(this);
    mDestHovered = true;
}

void ModulationDragDest::MouseExitedGroup(const juce::MouseEvent&)
{
    if (mSourceEditor != nullptr)
        mSourceEditor->StartHideTimer();
    mDestHovered = false;
}

// Call once, after the GUI is loaded: the lookup needs the full component map, and a second call
// would append the same displays to mDisplays again.
void ModulationDragDest::InitSourceEditorRef()
{
    const auto found = mDestShared.mComponents.find(mSourceEditorName);
    if (found == mDestShared.mComponents.end())
        CLOG("[ModulationDragDest] Source Editor Component not found in the map", LogLevel::Warning,
             "Velmora::JuceVelmoraLib::ModulationDragDest::InitSourceEditorRef");
    else
        mSourceEditor = dynamic_cast<SourceEditorBase*>(found->second);
    CollectDescendants(*mDestOwner, mDisplays);
    for (WithModulationDisplay* display : mDisplays)
        display->SetDestinationIndex(mDestIndex);
    // Registered only when there is a display below the owner for the editor to highlight.
    if (!mDisplays.empty() && mSourceEditor != nullptr)
        mSourceEditor->AddDestinationControl(mDestIndex, this);
}

ModulationDragDestComponent* ModulationDragDestComponent::Create(const rapidxml::xml_node<char>* node,
                                                                 const std::string& title, SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    const auto index = XMLUtils::GetOptionalAttributeWithMax<unsigned>("dest-index", node, style, 0u,
                                                                       context.mDoubleConstants, UINT_MAX);
    const std::string editor = NameAttribute(context, "source-editor-name", node, style, true);
    return new ModulationDragDestComponent(title, context, index, editor);
}

// The component is its own drop owner, so owner and target share one lifetime.
ModulationDragDestComponent::ModulationDragDestComponent(const std::string& name, SShared& context,
                                                         std::uint32_t destIndex, std::string sourceEditorName)
    : SmartComponent(name), ModulationDragDest(this, context, destIndex, std::move(sourceEditorName))
{
}

// The signal was registered by raw pointer, so everything is disconnected before it is freed.
ModulationDragDestComponent::~ModulationDragDestComponent()
{
    DisconnectAll();
    mMouseIsOverGroup.reset();
}

// MouseIsOverGroup is made on first request; a repeated request finds it and does not register it
// twice.
bool ModulationDragDestComponent::CreateSignal(const std::string& name)
{
    if (name == "MouseIsOverGroup")
    {
        if (mMouseIsOverGroup == nullptr)
        {
            mMouseIsOverGroup = std::make_unique<Signal<void(std::int32_t)>>();
            RegisterSignal<void(std::int32_t)>(name, mMouseIsOverGroup.get());
        }
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

void ModulationDragDestComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Comes after the base initialisation and is where the source editor link and the displays are
    // set up.
    InitSourceEditorRef();
}

// The editor gets its new owner first, then listeners receive 1; leaving sends 0 in the same
// order. Without a requested signal nothing is sent.
void ModulationDragDestComponent::MouseEnteredGroup(const juce::MouseEvent& e)
{
    ModulationDragDest::MouseEnteredGroup(e);
    if (mMouseIsOverGroup != nullptr)
        (*mMouseIsOverGroup)(1);
}

void ModulationDragDestComponent::MouseExitedGroup(const juce::MouseEvent& e)
{
    ModulationDragDest::MouseExitedGroup(e);
    if (mMouseIsOverGroup != nullptr)
        (*mMouseIsOverGroup)(0);
}
} // namespace JuceVelmoraLib
