/*
 * Wraps a named component and marks it, its label and the container's background as highlighted,
 * driven by on, edit and hover parameters and by a region of two floats. Create reads the
 * description and joins the overlay; UpdateAfterChildrenLoading then binds the wrapped component
 * and the edit button, and InitAfterAllGUILoaded finds the label. From then on UpdateViewFromModel
 * turns parameter changes into visuals and the HasHighlight signal. A click on the edit button
 * only writes region data or asks the wrapped component for its default highlight. Hover is
 * gathered from the container's own mouse events, from its watched descendants and, while hovered,
 * from a desktop-wide listener.
 */
#include "jucevelmoralib/src/widgets/highlight/HighlightContainer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/highlight/HighlightOverlay.h"
#include "jucevelmoralib/src/widgets/sliders/features/Highlightable.h"

#include "basictools/CException.h"
#include "basictools/stlutils.h"

#include <cstring>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// The order matters: the constructor hands this list to the base class, and RoleId later uses a
// role as an index into the matching ids. Inserting or reordering names must go together with the
// role constants.
const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names = {"highlight-on", "highlight-edit", "highlight-hover",
                                                   "highlighted-region"};
    return names;
}

// Both edges are half open, so with width 100 a margin of 0 accepts x from 0 to 99 and a margin of
// 1 accepts 1 to 98.
bool InsideShrunk(juce::Point<int> p, int width, int height, int margin)
{
    return p.x >= margin && p.x < width - margin && p.y >= margin && p.y < height - margin;
}
} // namespace

HighlightContainer::HighlightContainer(const std::string& name, const std::string& compName,
                                       const std::string& labelName,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<std::int32_t>& paramIds,
                                       const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, static_cast<int>(RoleNames().size()),
                                                         RoleNames(), paramIds, paramNames),
      ISmartComponentListener(name + "_Listener"), mCompName(compName), mLabelName(labelName),
      mEditButton(std::make_unique<Button>(name + " Edit", true))
{
    mEditButton->SetText(kEditGlyph);
    mEditButton->SetFont(AFont::GetInstance()->GetFontOr("Velmora.ttf", juce::Font(), "gui"), false);
    mEditButton->mHoverTextColour = juce::Colour(0xFFFFFFFFu);
    // Uses the default highlight colour for now; ReadAttributes repeats the call once a
    // "highlight-color" has been read.
    ApplyEditButtonColours();
}

HighlightContainer::~HighlightContainer()
{
    // Undoes the registrations made by ListenToDescendants, so that no surviving child keeps a
    // pointer to this listener. Entries that have become null are skipped.
    for (auto& watched : mWatched)
        if (watched != nullptr)
            watched->RemoveListener(this);
    // The desktop outlives this component and would go on calling it if the listener stayed
    // registered.
    if (mGlobalListening)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    // The overlay may be gone before the container, in which case GetOverlay gives null and there
    // is nothing to leave.
    if (HighlightOverlay* overlay = GetOverlay())
        overlay->RemoveContainer(this);
    RemoveNamedChild(mEditButton.get());
    mHasHighlightSignal.reset();
}

HighlightOverlay* HighlightContainer::GetOverlay() const
{
    return dynamic_cast<HighlightOverlay*>(mOverlay.getComponent());
}

// Derives both button text colours from the highlight colour: full strength while toggled on, half
// the alpha while off. An alpha of 200 becomes 100 for the off state. The final call applies the
// colour for the current toggle state at once.
void HighlightContainer::ApplyEditButtonColours()
{
    Button& b = *mEditButton;
    b.mActiveTextColour = mHighlightColour;
    b.mInactiveTextColour = mHighlightColour.withAlpha(
        static_cast<juce::uint8>(std::min(255, juce::roundToInt(mHighlightColour.getAlpha() * 0.5f))));
    b.mTextColoursSet = true;
    b.ApplyTextColourForState(b.GetToggleState());
}

HighlightContainer* HighlightContainer::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // The parameter list is taken from the element itself if it has one, otherwise from its
    // predefined style; with neither, creation fails.
    const rapidxml::xml_node<char>* source = element->first_node("multiple_params") != nullptr ? element : style;
    if (source == nullptr)
        throw Velmora::CException("highlightcontainer " + name + ": no parameter list", __FILE__, __LINE__);
    const DeclarativeUI::ParametersAttributes parameters(source, name, context);
    // By default the names follow from the container's own: "Osc 1 bg" wraps "Osc 1" and uses the
    // label "Osc 1 Text". The label default is built after a "comp" attribute has been applied, so
    // comp "Filter" alone also changes the label to "Filter Text".
    std::string comp = stlutils::ReplaceAll(name, " bg", "");
    if (XMLUtils::FindAttribute("comp", element, style) != nullptr)
        comp = XMLUtils::GetOptionalStringAttribute(context, "comp", element, style, comp);
    std::string label = comp + " Text";
    if (XMLUtils::FindAttribute("label", element, style) != nullptr)
        label = XMLUtils::GetOptionalStringAttribute(context, "label", element, style, label);
    // Held by a unique_ptr because ReadAttributes can throw; the caller receives ownership only on
    // success.
    auto container = std::make_unique<HighlightContainer>(name, comp, label, parameters.mGenerator,
                                                          parameters.mParamIds, parameters.mParamNames);
    container->ReadAttributes(element, style, name, context);
    return container.release();
}

void HighlightContainer::ReadAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                        const std::string& name, DeclarativeUI::SShared& context)
{
    if (const auto* colour = XMLUtils::FindAttribute("highlight-color", element, style))
    {
        mHighlightColour = AColour::GetColourFromAttribute(colour, context);
        ApplyEditButtonColours();
    }
    if (const auto* colour = XMLUtils::FindAttribute("highlighted-bg-color", element, style))
        mHighlightedBgColour = AColour::GetColourFromAttribute(colour, context);
    const std::string method = XMLUtils::GetOptionalStringAttribute(context, "highlight-method", element, style, "");
    if (method.empty() || method == "knob")
        mMethod = Method::Knob;
    else if (method == "border")
        mMethod = Method::Border;
    else if (method == "none")
        mMethod = Method::None;
    else
        throw Velmora::CException(name + ": highlight-method unknown: " + method, __FILE__, __LINE__);
    const std::string label = XMLUtils::GetOptionalStringAttribute(context, "label-highlight-method", element, style,
                                                                   "");
    if (label.empty() || label == "text-colour")
        mLabelMethod = LabelMethod::TextColour;
    else if (label == "toggle")
        mLabelMethod = LabelMethod::Toggle;
    else if (label == "open-close")
        mLabelMethod = LabelMethod::OpenClose;
    else
        throw Velmora::CException(name + ": highlight-method unknown: " + label, __FILE__, __LINE__);
    if (const auto* hover = XMLUtils::FindAttribute("hover-only", element, style))
        mHoverOnly = xml_tools::AttributeToBool(hover, name, context.mDoubleConstants, context.mStringConstants,
                                                context.mDollarSyntax);
    std::array<int, 4> bounds {};
    const char* const names[] = {"enable-x", "enable-y", "enable-w", "enable-h"};
    // -1 stands for a bound that was not given; SetEditButtonBounds replaces it with a default
    // when it lays the button out.
    for (size_t i = 0; i < 4; ++i)
        bounds[i] = XMLUtils::GetOptionalAttributeWithMax<int>(names[i], element, style, -1, context.mDoubleConstants,
                                                               std::numeric_limits<int>::max());
    SetEditButtonBounds(bounds);

    SmartComponent* found = nullptr;
    // The first name that has a component wins, so "SD Tips Overlay" is used only without a
    // "Highlight Overlay". The overlay must already be in mComponents when this container is
    // created, otherwise creation fails.
    for (const char* overlayName : {"Highlight Overlay", "SD Tips Overlay"})
    {
        const auto entry = context.mComponents.find(overlayName);
        if (entry != context.mComponents.end() && entry->second != nullptr)
        {
            found = entry->second;
            break;
        }
    }
    if (found == nullptr)
        throw Velmora::CException("highlightcontainer: can't find component \"Highlight Overlay\"", __FILE__, __LINE__);
    auto* overlay = dynamic_cast<HighlightOverlay*>(found);
    if (overlay == nullptr)
        throw Velmora::CException("highlightcontainer: component \"Highlight Overlay\" doesn't have the right type.",
                                  __FILE__, __LINE__);
    mOverlay = overlay;
    // Joining the overlay comes last, after each check in this method that can throw, so a
    // container rejected by them is never registered.
    overlay->AddContainer(this);
}

// Remembers the requested bounds and applies them only once the container has a size.
// UpdateAfterChildrenLoading therefore calls it again with the stored values.
void HighlightContainer::SetEditButtonBounds(std::array<int, 4> bounds)
{
    mEnableBounds = bounds;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // Only the local copy is filled in, so mEnableBounds keeps its -1 entries. For example {-1,
    // 10, -1, 20} gives x 6, y 10, width 24 and height 20.
    const std::array<int, 4> defaults {6, 6, 24, 34};
    for (size_t i = 0; i < 4; ++i)
        if (bounds[i] == -1)
            bounds[i] = defaults[i];
    const auto [x, y, w, h] = bounds;
    mEditButton->setBounds(x, y, w, h);
    mEditButton->UpdateIcon();
    // The text area is twice the button's size and centred on it, which leaves the glyph room
    // beyond the button. A 24 by 34 button gets an area starting at (-12, -17), 48 wide and 68
    // high.
    mEditButton->TextElement().SetBounds(DrawableRect(static_cast<float>(-w / 2), static_cast<float>(-h / 2),
                                                      static_cast<float>(std::max(0, 2 * w)),
                                                      static_cast<float>(std::max(0, 2 * h))));
    SetChildRelativeBounds(mEditButton.get(), x, y, w, h);
}

// Gives -1 for a role that has no entry. Callers must check for it before asking for a controller.
std::int32_t HighlightContainer::RoleId(int role) const
{
    return role >= 0 && static_cast<size_t>(role) < mParamIds.size() ? mParamIds[static_cast<size_t>(role)] : -1;
}

// An unbound role reads as 0, which the callers' comparisons treat as off.
float HighlightContainer::RoleValue(int role)
{
    const std::int32_t id = RoleId(role);
    if (id == -1)
        return 0.0f;
    return GetParamController(id).GetValue();
}

// The region is stored as two consecutive floats, and missing or shorter data counts as not set.
// Only the pair (-1, -1) means cleared: (-1, 0.5) still counts as a region.
bool HighlightContainer::IsRegionSet()
{
    const std::int32_t id = RoleId(kRegion);
    if (id == -1)
        return false;
    std::size_t length = 0;
    const void* data = GetParamController(id).GetData(length);
    if (data == nullptr || length < 8)
        return false;
    float region[2];
    // Copied out rather than read through a cast pointer, since the data comes as untyped bytes
    // with no promise of alignment.
    std::memcpy(region, data, sizeof(region));
    return !(region[0] == -1.0f && region[1] == -1.0f);
}

// With mHoverOnly set and editing off, the on parameter is ignored and hover alone decides. With
// on = 1, hover = 0 and edit = 0, such a container is inactive; raising edit to 1 makes it active.
bool HighlightContainer::IsActive()
{
    if (mHoverOnly && RoleValue(kEdit) <= 0.5f)
        return RoleValue(kHover) > 0.5f;
    return RoleValue(kOn) > 0.5f || RoleValue(kHover) > 0.5f;
}

void HighlightContainer::SetRegion(float start, float end)
{
    const float region[2] = {start, end};
    SetDataOf(RoleId(kRegion), region, sizeof(region), true);
    repaint();
}

// Writes the marker pair that IsRegionSet recognises, so clearing travels through the same
// parameter as setting.
void HighlightContainer::ClearRegion()
{
    SetRegion(-1.0f, -1.0f);
}

void HighlightContainer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mComp = FindChild(mCompName, true);
    if (mComp == nullptr)
        throw Velmora::CException("HighlightContainer: can't find component '" + mCompName + "'", __FILE__, __LINE__);
    if (mMethod == Method::Knob)
    {
        mHighlightable = dynamic_cast<Highlightable*>(mComp);
        if (mHighlightable == nullptr)
            throw Velmora::CException("HighlightContainer: comp '" + mCompName + "' is not highlightable.", __FILE__,
                                      __LINE__);
        // The wrapped component decides which parameter holds the region, replacing the one bound
        // in the description. mParamIds has to be changed too, because RoleId reads it and would
        // otherwise keep returning the old id. The explicit update then brings the visuals in line
        // with the new parameter's data.
        const std::int32_t id = mHighlightable->GetHighlightParamId();
        SetParamIdAt(kRegion, id);
        if (mParamIds.size() > kRegion)
            mParamIds[kRegion] = id;
        UpdateViewFromModel(id);
    }
    else if (mMethod == Method::Border)
    {
        // The colour is remembered before any highlight is drawn, because ApplyHighlight restores
        // it when the highlight ends. A component without a border gets one in fully transparent
        // white, so it stays invisible until highlighted.
        if (mComp->GetBorder())
            mCompBorderColour = mComp->BorderStroke().GetColour();
        else
        {
            mComp->SetBorder(true);
            if (mComp->BorderStroke().GetThickness() == 0.0f)
                mComp->BorderStroke().SetThickness(2.0f);
            mCompBorderColour = juce::Colour(0x00FFFFFFu);
            mComp->SetBorderColour(mCompBorderColour);
        }
    }
    SetEditButtonBounds(mEnableBounds);
    mEditButton->UpdateAfterChildrenLoading();
    ApplyEditButtonColours();
    addAndMakeVisible(mEditButton.get());
    // Keeps the button above the wrapped component so that it can be clicked, without taking
    // keyboard focus.
    mEditButton->toFront(false);
    // Must come before ListenToDescendants, which walks the named children: that is how clicks on
    // the edit button reach onSmartComponentClicked.
    AddNamedChild(mEditButton.get());
    UpdateEditButton();
    ListenToDescendants(*this);
}

// Goes through all levels of named children, since the pointer may enter or leave the container by
// way of a deeply nested one. Children added later are not watched. Each one is recorded in
// mWatched for the destructor.
void HighlightContainer::ListenToDescendants(SmartComponent& component)
{
    for (const NamedChild& child : component.GetNamedChildren())
    {
        child.mChild->AddListener(this);
        mWatched.emplace_back(child.mChild.get());
        ListenToDescendants(*child.mChild);
    }
}

void HighlightContainer::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr || mLabelName.empty())
        return;
    // The label is looked up among all the GUI's components, so it need not be a child of the
    // container. Without one, the container works on and ApplyHighlight skips the label part.
    const auto entry = shared->mComponents.find(mLabelName);
    if (entry == shared->mComponents.end() || entry->second == nullptr)
        return;
    mLabel = entry->second;
    const bool highlighted = IsHighlighted();
    if (auto* button = dynamic_cast<Button*>(mLabel.getComponent()))
    {
        // The original colour must be saved before it is overwritten, as ApplyHighlight returns to
        // it when the highlight goes off.
        mLabelColour = button->mInactiveTextColour;
        button->mInactiveTextColour = highlighted ? mHighlightColour : mLabelColour;
        button->ApplyTextColourForState(button->GetToggleState());
    }
    else
    {
        mLabelColour = mLabel->GetTextColour();
        mLabel->SetTextColour(highlighted ? mHighlightColour : mLabelColour);
    }
}

void HighlightContainer::ApplyHighlight()
{
    const bool h = IsHighlighted();
    if (mMethod == Method::Border && mComp != nullptr)
    {
        mComp->SetBorderColour(h ? mHighlightColour : mCompBorderColour);
        mComp->repaint();
    }
    SmartComponent* label = mLabel.getComponent();
    if (label == nullptr)
        return;
    if (auto* button = dynamic_cast<Button*>(label))
    {
        if (mLabelMethod == LabelMethod::TextColour)
        {
            button->mInactiveTextColour = h ? mHighlightColour : mLabelColour;
            button->ApplyTextColourForState(button->GetToggleState());
        }
        else if (mLabelMethod == LabelMethod::Toggle)
            button->SetToggleState(h);
        else
            button->setVisible(h);
    }
    else if (mLabelMethod == LabelMethod::TextColour)
        label->SetTextColour(h ? mHighlightColour : mLabelColour);
    else if (mLabelMethod == LabelMethod::OpenClose)
        label->setVisible(h);
    // Looks at mLabel again instead of the local pointer, because it turns null if the component
    // was deleted during the calls above.
    if (mLabel != nullptr)
        mLabel->repaint();
}

void HighlightContainer::UpdateBackground()
{
    // Any hover value above 0 is enough here, while IsActive asks for more than 0.5. Without both
    // hover and a region, the background goes back to transparent with rounded corners.
    if (RoleValue(kHover) > 0.0f && IsRegionSet())
    {
        SetBgColour(mHighlightedBgColour);
        SetRoundedCorners(0);
    }
    else
    {
        SetBgColour(juce::Colour(0u));
        SetRoundedCorners(15);
    }
    repaint();
}

// A set region keeps the button visible without the mouse, so an existing highlight can be seen
// and removed. Without a region, it appears only while the container is hovered.
void HighlightContainer::UpdateEditButton()
{
    mEditButton->setVisible(IsActive() && RoleValue(kEdit) > 0.5f && (IsRegionSet() || mHovered));
    mEditButton->repaint();
}

// Emits 1 or 0 only when the combined state flips, so repeated parameter updates do not repeat the
// signal. The state is tracked even before the signal exists; a signal created later first fires
// at the next change.
void HighlightContainer::UpdateHasHighlight()
{
    const std::int32_t hoverId = RoleId(kHover);
    const bool x = (hoverId != -1 && RoleValue(kHover) != 0.0f) || (IsActive() && RoleValue(kEdit) > 0.5f);
    const bool has = x && IsRegionSet();
    if (has == mHasHighlight)
        return;
    mHasHighlight = has;
    if (mHasHighlightSignal != nullptr)
        (*mHasHighlightSignal)(has ? 1 : 0);
}

void HighlightContainer::UpdateViewFromModel(std::int32_t p)
{
    Guarded("UpdateViewFromModel", [&] {
        // Unbound roles have the id -1 as well, so without this check -1 would match the first of
        // them.
        if (p == -1)
            return;
        // The roles are tried in list order: a parameter bound to several roles acts as the first of them.
        const bool edit = p != RoleId(kOn) && p == RoleId(kEdit);
        if (edit || p == RoleId(kOn) || p == RoleId(kHover))
        {
            // A change of mode drops the hover state, so a button without a region stays hidden
            // until the mouse is noticed again. mGlobalListening is left as it is.
            mHovered = false;
            UpdateBackground();
            UpdateEditButton();
            // The edit parameter affects IsActive only together with mHoverOnly, so otherwise an
            // edit change needs no new highlight.
            if (!edit || mHoverOnly)
                ApplyHighlight();
            UpdateHasHighlight();
        }
        else if (p == RoleId(kRegion))
        {
            // The overlay's hole over this container opens or closes.
            if (HighlightOverlay* overlay = GetOverlay())
                overlay->repaint();
            UpdateBackground();
            UpdateEditButton();
            // The region can change without a click on the button, so the toggle state is taken
            // from the data. The next click then does the opposite of what is shown.
            mEditButton->SetToggleState(IsRegionSet());
            ApplyHighlight();
            UpdateHasHighlight();
        }
    });
}

bool HighlightContainer::CreateSignal(const std::string& name)
{
    if (name != "HasHighlight")
        return SmartComponent::CreateSignal(name);
    // The signal is created and registered once; asking for it again keeps the existing object and
    // its connections.
    if (mHasHighlightSignal == nullptr)
    {
        mHasHighlightSignal = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
        RegisterSignal<void(std::int32_t)>(name, mHasHighlightSignal.get());
    }
    return true;
}

bool HighlightContainer::CreateSlot(const std::string& name)
{
    if (name != "RemoveHighlight")
        return SmartComponent::CreateSlot(name);
    // The slot captures this, so it must not be called after the container is destroyed.
    RegisterSlot<void()>(name, std::function<void()>([this] { ClearRegion(); }));
    return true;
}

void HighlightContainer::SetHovered(bool hovered)
{
    if (hovered == mHovered)
        return;
    mHovered = hovered;
    // Listening is tracked apart from mHovered because UpdateViewFromModel clears mHovered
    // directly. The listener may thus still be registered when hovering starts again, and the flag
    // tells both this method and the destructor whether there is one to remove.
    if (hovered && !mGlobalListening)
    {
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        mGlobalListening = true;
    }
    else if (!hovered && mGlobalListening)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        mGlobalListening = false;
    }
    UpdateEditButton();
}

void HighlightContainer::mouseEnter(const juce::MouseEvent& e)
{
    Guarded("mouseEnter", [&] {
        const juce::Point<int> p = e.getPosition();
        SetHovered(mHovered ? InsideShrunk(p, getWidth(), getHeight(), 0) : true);
    });
    if (e.eventComponent == this)
        SmartComponent::mouseEnter(e);
}

void HighlightContainer::UpdateHoverOnExit(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getPosition();
    SetHovered(InsideShrunk(p, getWidth(), getHeight(), mHovered ? 0 : 1));
}

void HighlightContainer::mouseExit(const juce::MouseEvent& e)
{
    Guarded("mouseExit", [&] { UpdateHoverOnExit(e); });
    if (e.eventComponent == this)
        SmartComponent::mouseExit(e);
}

// While the global listener is registered, events of other components arrive here too. This
// handler and the ones below pass on only the container's own, since otherwise a click or wheel
// turn elsewhere would act on the container.
void HighlightContainer::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseMove(e);
}

void HighlightContainer::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDown(e);
}

void HighlightContainer::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDrag(e);
}

void HighlightContainer::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseUp(e);
}

void HighlightContainer::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDoubleClick(e);
}

void HighlightContainer::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        SmartComponent::mouseWheelMove(e, wheel);
}

void HighlightContainer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The container listens to all its watched descendants, so clicks on anything but the edit
    // button are ignored.
    if (component != mEditButton.get())
        return;
    try
    {
        // On asks for a highlight, off removes it. With the knob method the wrapped component
        // chooses its default region; otherwise the region is 0 to 1. The visuals follow from the
        // parameter change.
        if (mEditButton->GetToggleState())
        {
            if (mMethod == Method::Knob && mHighlightable != nullptr)
                mHighlightable->AddDefaultHighlight();
            else
                SetRegion(0.0f, 1.0f);
        }
        else
            ClearRegion();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "highlightcontainer ", GetNameUtf8(), ": ", e.what());
    }
}

// Moving from the container onto a child makes JUCE report an exit for the container, and the
// child's enter turns the hover on again.
void HighlightContainer::onMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    SetHovered(true);
}

void HighlightContainer::onMouseExit(SmartComponent*, const juce::MouseEvent& e)
{
    // Finds the innermost highlight container under the mouse. If that is another one, for
    // instance nested in this one, this container gives up the hover although the pointer is still
    // within its bounds.
    juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    for (juce::Component* c = under; c != nullptr; c = c->getParentComponent())
        if (auto* other = dynamic_cast<HighlightContainer*>(c))
        {
            if (other != this)
            {
                SetHovered(false);
                return;
            }
            break;
        }
    // The event is relative to the child that was left, so it is converted first. The outermost
    // pixels count as outside: with width 100, x must lie from 1 to 98.
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    SetHovered(p.x > 0 && p.x < getWidth() - 1 && p.y > 0 && p.y < getHeight() - 1);
}
} // namespace JuceVelmoraLib
