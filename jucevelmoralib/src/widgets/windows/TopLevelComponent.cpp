/*
 * Places a component above its parent, with a panel of the parent's size beneath it, and takes the
 * keyboard focus when shown. Attributes set the flags first, UpdateAfterChildrenLoading then binds
 * the parent, and InitAfterAllGUILoaded resolves reference names once the whole tree exists. Show
 * records the focused component that Hide later returns to, and relayouts and parent resizes lead
 * back to UpdatePosition. A saved reference position stays as loaded, while a working copy can be
 * switched by SetReferencePosition until Hide restores it. Listener callbacks bring in panel
 * clicks, parent resizes and deletions.
 */
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayer.h"
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayersManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

// mParent stays null after construction, so Show does nothing until UpdateAfterChildrenLoading has
// found the parent.
ATopLevelComponent::ATopLevelComponent(const std::string& name, std::uint8_t flags)
    : OpenGLRenderedSmartComponent(name), ISmartComponentListener(name),
      mTransparentPanel(std::make_unique<SmartComponent>(name + "_TransparentPanel")), mFlags(flags)
{
    mTransparentPanel->AddListener(this);
    mTransparentPanel->SetClickOnMouseDown(true);
    setWantsKeyboardFocus(true);
}

ATopLevelComponent::~ATopLevelComponent()
{
    // The object leaves the listener lists it joined, since a later event would otherwise call a
    // destroyed listener.
    mTransparentPanel->RemoveListener(this);
    if (mParent != nullptr)
        mParent->RemoveListener(this);
    ForgetPreviousFocus();
}

void ATopLevelComponent::ReadTopLevelAttributes(const rapidxml::xml_node<char>* element, const std::string& name,
                                                DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // When the attribute is absent, out keeps its value and the result is false, so a default is
    // not mistaken for an explicit "false".
    const auto readBool = [&](const char* attributeName, bool& out) {
        if (const auto* attribute = XMLUtils::FindAttribute(attributeName, element, style))
        {
            out = xml_tools::AttributeToBool(attribute, name, context.mDoubleConstants, context.mStringConstants,
                                             context.mDollarSyntax);
            return true;
        }
        return false;
    };
    const auto readFlag = [&](const char* attributeName, Flags flag) {
        bool on = false;
        // Only an attribute that is present changes its bit. Starting from CenterOnOpening (0x10),
        // close-on-escape="true" gives 0x12, and center-on-opening="false" then leaves 0x02.
        if (readBool(attributeName, on))
            mFlags = static_cast<std::uint8_t>(on ? (mFlags | flag) : (mFlags & ~flag));
    };
    readFlag("close-on-click", CloseOnClick);
    readFlag("close-on-escape", CloseOnEscape);
    readFlag("darkening-parent", DarkeningParent);
    readFlag("center-on-opening", CenterOnOpening);
    readFlag("capture-all-keys", CaptureAllKeys);
    // This must follow the flag reading: the colour is looked up only if darkening is on by now,
    // whether from the constructor or from the attribute.
    if (HasFlag(DarkeningParent))
        if (const auto* colour = XMLUtils::FindAttribute("darkening-color", element, style))
            mDarkeningColour = AColour::GetColourFromAttribute(colour, context);
    const std::vector<std::string> references = context.GetAttributeStringList("rf-container-ref", element, style, ";");
    if (!references.empty())
    {
        mSavedReferencePosition.mReferenceNames = references;
        mSavedReferencePosition.ParseReferenceAttributes(element, style, name, context);
    }
    readBool("disable-transparent-overlay", mDisableTransparentOverlay);
}

void ATopLevelComponent::UpdateAfterChildrenLoading()
{
    OpenGLRenderedSmartComponent::UpdateAfterChildrenLoading();
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    // Later steps register with the parent and read its layer through mParent, so a parent of
    // another type stops the build here.
    if (mParent == nullptr)
        THROW_CEXCEPTION("The parent component of toplevel " + GetNameUtf8() + " should be a smartcomponent");
    mParent->AddListener(this);
    if (!mDisableTransparentOverlay)
    {
        // The panel becomes the parent's child, not this component's, so that it can cover the
        // parent; it stays hidden until Show. With the overlay disabled it never gets a parent and
        // so never appears.
        mParent->addChildComponent(mTransparentPanel.get());
        mTransparentPanel->SetScaleContextFromParent();
    }
    if (mStartsHidden)
        setVisible(false);
}

void ATopLevelComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    OpenGLRenderedSmartComponent::InitAfterAllGUILoaded(context);
    if (!mSavedReferencePosition.mReferenceNames.empty())
    {
        SmartComponent* root = nullptr;
        if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
            root = shared->mRootComponent;
        // The climb does not stop at the first match, so root ends as the outermost
        // SmartComponent. It starts at this component, so root cannot stay null.
        if (root == nullptr)
            for (juce::Component* up = this; up != nullptr; up = up->getParentComponent())
                if (auto* smart = dynamic_cast<SmartComponent*>(up))
                    root = smart;
        mSavedReferencePosition.ResolveReferences(*root);
        // Later changes go to this working copy; Hide needs the saved one untouched to undo them.
        mReferencePosition = mSavedReferencePosition;
    }
    if (!mReferencePosition.mReferences.empty() && mReferencePosition.mChangeComponentPosition)
        mReferencePosition.InitRefPosition(*this);
}

void ATopLevelComponent::FitPanelToParent()
{
    if (mParent != nullptr)
        mTransparentPanel->setSize(mParent->getWidth(), mParent->getHeight());
}

void ATopLevelComponent::UpdatePosition()
{
    if (!mReferencePosition.mReferences.empty())
    {
        juce::Component* parent = getParentComponent();
        // An unknown reference name leaves the component where it is. With references present,
        // centring is not tried even when placement fails.
        if (parent == nullptr || mReferencePosition.mReferences.count(mReferencePosition.mReferenceName) == 0)
            return;
        const auto parentWidth = static_cast<float>(parent->getWidth());
        const auto parentHeight = static_cast<float>(parent->getHeight());
        if (!mReferencePosition.mExplicitPosition)
        {
            // A parent without size has nothing to take fractions of.
            if (parentWidth <= 0.0f || parentHeight <= 0.0f)
                return;
            // The aligned position is turned from pixels into fractions of the parent: x = 200 in
            // a parent 800 wide becomes 0.25, which setBounds below multiplies back to 200. An
            // explicit position skips this, so its mX and mY must already be fractions.
            mReferencePosition.ComputeAlignedPosition(*this);
            mReferencePosition.mX /= parentWidth;
            mReferencePosition.mY /= parentHeight;
        }
        if (mReferencePosition.mChangeComponentPosition)
            setBounds(static_cast<int>(std::trunc(parentWidth * mReferencePosition.mX)),
                      static_cast<int>(std::trunc(parentHeight * mReferencePosition.mY)), getWidth(), getHeight());
        return;
    }
    if (HasFlag(CenterOnOpening) && mParent != nullptr)
    {
        // Each half is an integer division: a parent 801 wide and a component 300 wide give x =
        // 400 - 150 = 250.
        setBounds(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2, getWidth(),
                  getHeight());
        FitPanelToParent();
    }
}

void ATopLevelComponent::ForgetPreviousFocus()
{
    // Unregistering needs the pointer, so it comes before the reset. Calling this with nothing
    // remembered is harmless.
    if (mPreviousFocus != nullptr)
        mPreviousFocus->RemoveListener(this);
    mPreviousFocus = nullptr;
}

void ATopLevelComponent::Show()
{
    if (mParent == nullptr)
        return;
    // The component itself, its children and its panel never count as what to give the focus back to: a
    // relayout while shown runs this again.
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* focusedSmart = dynamic_cast<SmartComponent*>(focused);
    // The comparison with mPreviousFocus avoids registering twice with the same component. If the
    // focus is on nothing or on a plain JUCE component, the earlier target is kept.
    if (focusedSmart != nullptr && focusedSmart != this && !isParentOf(focusedSmart) &&
        focusedSmart != mTransparentPanel.get() && focusedSmart != mPreviousFocus)
    {
        ForgetPreviousFocus();
        mPreviousFocus = focusedSmart;
        mPreviousFocus->AddListener(this);
    }
    FitPanelToParent();
    // The colour is set at each showing, so a flag changed through SetFlags takes effect the next
    // time.
    mTransparentPanel->SetBgColour(HasFlag(DarkeningParent) ? mDarkeningColour : juce::Colour(kUnsetColour));
    mTransparentPanel->setVisible(true);
    mTransparentPanel->repaint();
    setVisible(true);
    UpdatePosition();
    // The panel is raised first and the component after it; the reverse order would leave the
    // panel covering the component and taking its clicks.
    mTransparentPanel->toFront(false);
    setAlwaysOnTop(true);
    toFront(false);
    // JUCE can give the focus only to a component that is on screen, which also requires its
    // ancestors to be visible.
    if (isShowing())
        grabKeyboardFocus();
    // The signal exists only if CreateSignal was asked for it. It fires after placement and focus,
    // and again when a relayout runs Show.
    if (mOpenFinishedSignal != nullptr)
        (*mOpenFinishedSignal)();
}

void ATopLevelComponent::Hide()
{
    mTransparentPanel->setVisible(false);
    setAlwaysOnTop(false);
    if (mPreviousFocus != nullptr)
    {
        // A local copy is needed because ForgetPreviousFocus clears the member before the focus is
        // given back.
        SmartComponent* previous = mPreviousFocus;
        ForgetPreviousFocus();
        if (previous->isShowing())
            previous->grabKeyboardFocus();
    }
    else
    {
        // With no remembered component, the component's own accessibility layer is used, or else
        // the parent's. This fallback is not tried when a remembered component exists but is not
        // showing.
        AccessibilityLayer* layer = mAccessibilityLayer != nullptr ? mAccessibilityLayer
                                    : mParent != nullptr           ? mParent->mAccessibilityLayer
                                                                   : nullptr;
        if (layer != nullptr && layer->mManager != nullptr)
            if (SmartComponent* first = layer->mManager->GetBoundaryComponent(true))
                if (first != this && first->isShowing())
                    first->grabKeyboardFocus();
    }
    setVisible(false);
    // A reference chosen through SetReferencePosition lasts for one showing only; the next one
    // starts from the loaded set-up.
    mReferencePosition = mSavedReferencePosition;
}

void ATopLevelComponent::LayoutChildren()
{
    OpenGLRenderedSmartComponent::LayoutChildren();
    // The cached picture was drawn for the old layout, so all of it must be redrawn.
    if (auto* texture = GetCachedTexture())
        texture->invalidateAll();
    // Only a panel on screen opens again; one left visible inside a hidden page just follows its parent.
    if (isShowing())
        Show();
    else
        UpdatePosition();
}

bool ATopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    // Escape closes only without Shift, Ctrl or Alt; with one of them it goes on to the base class
    // like other keys.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() &&
        !modifiers.isAltDown() && HasFlag(CloseOnEscape))
    {
        Hide();
        return true;
    }
    const bool handled = OpenGLRenderedSmartComponent::keyPressed(key);
    // The base class has already seen the key. Returning true under CaptureAllKeys keeps JUCE from
    // offering it to the parents, even if nothing used it.
    return HasFlag(CaptureAllKeys) || handled;
}

void ATopLevelComponent::SetReferencePosition(const std::string& name)
{
    try
    {
        if (mReferencePosition.mReferences.count(name) == 0)
            THROW_CEXCEPTION("no reference component " + name);
        // Work is done on a copy: if InitRefPosition throws, the working position still holds the
        // previous valid reference.
        ReferencePosition candidate = mReferencePosition;
        candidate.mReferenceName = name;
        candidate.InitRefPosition(*this);
        mReferencePosition = candidate;
        UpdatePosition();
    }
    catch (const std::exception& e)
    {
        CLOG("[ATopLevelComponent]", LogLevel::Error, "Can not set the reference position: ", e.what());
    }
}

bool ATopLevelComponent::CreateSignal(const std::string& name)
{
    if (name == "OpenFinished")
    {
        // The signal is created on first request and reused afterwards, so a repeated request does
        // not invalidate the object already registered.
        if (mOpenFinishedSignal == nullptr)
            mOpenFinishedSignal = std::make_unique<DeclarativeUI::Signal<void()>>();
        RegisterSignal<void()>(name, mOpenFinishedSignal.get());
        return true;
    }
    return OpenGLRenderedSmartComponent::CreateSignal(name);
}

bool ATopLevelComponent::CreateSlot(const std::string& name)
{
    if (name == "SetReferencePosition")
    {
        RegisterSlot<void(const std::string&)>(
            name, [this](const std::string& reference) { SetReferencePosition(reference); });
        return true;
    }
    return OpenGLRenderedSmartComponent::CreateSlot(name);
}

void ATopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Subclasses may listen to other components through this same callback, so clicks from
    // anything but the panel are ignored.
    if (component != mTransparentPanel.get())
        return;
    CLOG("gui", LogLevel::Info, "Click on transparent panel ", mTransparentPanel->GetNameUtf8());
    if (HasFlag(CloseOnClick))
        Hide();
}

void ATopLevelComponent::onComponentResized(SmartComponent* component)
{
    if (component == mParent)
        UpdatePosition();
}

void ATopLevelComponent::onComponentBeingDeleted(SmartComponent* component)
{
    // With mParent cleared, Show returns at once and the destructor does not call RemoveListener
    // on a dead parent.
    if (component == mParent)
        mParent = nullptr;
    else if (component == mPreviousFocus)
        mPreviousFocus = nullptr;
}
} // namespace JuceVelmoraLib
