/*
 * Derives the focus area in overlay pixels and uses it for dimming, outlining and mouse handling.
 * The setters, the scroll slot and a hover change run UpdateFocusGeometry at once, while layout
 * and listener hooks only mark it as due for BeforePaintOpenGL. That method alone fills
 * mFocusRects, mDimRects and mOutline; hitTest reads the first, the two drawing paths read the
 * others. CollectPopups belongs before SetHighlightedComponents, which drops known pop-ups from
 * its set. SetTooltips belongs directly before SetZones, because both share the remembered scroll
 * position that SetZones resets.
 */
#include "jucevelmoralib/src/Tutorials/TutoFocusComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Tutorials/TutoFocusGeometry.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace juce::gl;
using DeclarativeUI::SmartComponent;

namespace
{
constexpr float kOutlineTolerance = 0.36f;
constexpr float kBadgeCorner = 4.0f;
// Pixels by which a badge sticks out beyond its zone's top left corner: a zone placed at (100, 50)
// has its badge at (97, 47). It is not multiplied by the GUI scale.
constexpr int kBadgeInset = 3;
// The most lines drawFittedText may use for one tooltip.
constexpr int kTooltipLines = 5;

// Goes through a temporary TutoZone so that tooltips are scaled by the same code as zones and keep
// their alignment with them.
juce::Rectangle<int> ScaledUp(const juce::Rectangle<int>& bounds, float scale)
{
    TutoZone zone;
    zone.bounds = bounds;
    zone.UpdateScaledBounds(scale);
    return zone.scaledBounds;
}

// A missing attribute and one whose value is empty after constant substitution both give an empty
// string, so the caller cannot tell them apart and treats both as not set.
std::string Attribute(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                      std::string_view name, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, element, style);
    return attribute == nullptr ? std::string() : context.SubstituteConstants(attribute->value());
}
} // namespace

TutoFocusComponent::TutoFocusComponent(const std::string& name, DeclarativeUI::SShared& context)
    : OpenGLRenderedSmartComponent(name), ISmartComponentListener(name + "_Listener"), mContext(context)
{
    // The signal's number is ignored: the geometry update reads the scroll position from the
    // viewport itself.
    RegisterSlot<void(int)>("ViewportScrolled", [this](int) { UpdateFocusGeometry(); });
    mOpenGLRendered = true;
    // Goes through the setter because the badge text colour has to be derived from the focus
    // colour.
    SetFocusColour(juce::Colour(kDefaultFocusColour));
}

TutoFocusComponent::~TutoFocusComponent()
{
    // mHighlighted and mPopups hold raw pointers. They can be used here because
    // onComponentBeingDeleted takes out a component before it is gone.
    for (SmartComponent* component : mHighlighted)
        component->RemoveListener(this);
    for (ATopLevelComponent* popup : mPopups)
        popup->RemoveListener(this);
    if (SmartComponent* side = mSidePanel.getComponent())
        side->RemoveListener(this);
}

TutoFocusComponent* TutoFocusComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    // The unique_ptr frees the overlay when a throw below leaves early; on success release() hands
    // ownership to the caller.
    auto overlay = std::make_unique<TutoFocusComponent>(name, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    if (const std::string colour = Attribute(element, style, "focus-color", context); !colour.empty())
        overlay->SetFocusColour(AColour::ParseColour(context, colour));
    if (const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute("viewport", element, style))
    {
        const std::string viewport = context.SubstituteConstants(attribute->value());
        // The viewport is looked up among the components already registered, so it has to be built
        // before this element.
        const auto found = context.mComponents.find(viewport);
        if (found == context.mComponents.end() || found->second == nullptr)
            throw Velmora::CException(name + ": viewport comp " + viewport + " not found.", __FILE__, __LINE__);
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(found->second))
        {
            overlay->mDefaultParent = zoomable;
            DeclarativeUI::SignalConnector connector(*zoomable, *overlay);
            if (!connector.Connect("IsScrolling", "ViewportScrolled"))
                throw Velmora::CException(name + ": can't connect to signal IsScrolling of zoomable " + viewport,
                                          __FILE__, __LINE__);
        }
    }
    return overlay.release();
}

ZoomableComponent* TutoFocusComponent::GetDefaultParent() const
{
    return mDefaultParent.getComponent();
}

// Sets both colours together, so that badge and tooltip text stays in contrast with its
// background.
void TutoFocusComponent::SetFocusColour(juce::Colour colour)
{
    mFocusColour = colour;
    // Brightness is the largest of the three channels, not their average. The threshold lies
    // between 229 (0.898, white text) and 230 (0.902, black text); the default yellow has channels
    // at 255 and so gets black text.
    const float brightness = static_cast<float>(std::max({colour.getRed(), colour.getGreen(), colour.getBlue()})) /
                             255.0f;
    mBadgeTextColour = juce::Colour(brightness > 0.9f ? 0xFF000000u : 0xFFFFFFFFu);
}

void TutoFocusComponent::UpdateAfterChildrenLoading()
{
    OpenGLRenderedSmartComponent::UpdateAfterChildrenLoading();
    // A name that is not registered gives null, and the feature tied to it is left out without an
    // error.
    const auto find = [this](const char* name) -> SmartComponent* {
        const auto found = mContext.mComponents.find(name);
        return found == mContext.mComponents.end() ? nullptr : found->second;
    };
    if (SmartComponent* side = find("SidePanel Tabs Container"))
    {
        mSidePanel = side;
        side->AddListener(this);
    }
    if (SmartComponent* keyboard = find("Keyboard"))
    {
        mKeyboard = keyboard;
        // This has to be read before the overlay first dims the keyboard. Otherwise the dim colour
        // itself would be saved and put back when the overlay is hidden.
        mSavedKeyboardColour = keyboard->Background().GetColour();
    }
    mBadgeFont = AFont::GetInstance()->GetFontOr("Inter-Regular.ttf", juce::Font(), "gui");
}

juce::Font TutoFocusComponent::BadgeFont(float pointHeight) const
{
    return mBadgeFont.withPointHeight(std::max(pointHeight, 1.0f));
}

// Walks the component tree with an explicit stack instead of recursion. It can be called again
// when new pop-ups may exist: known ones are kept, and they leave the set only in
// onComponentBeingDeleted.
void TutoFocusComponent::CollectPopups()
{
    if (mContext.mRootComponent == nullptr)
        return;
    std::vector<const SmartComponent*> stack {mContext.mRootComponent};
    while (!stack.empty())
    {
        const SmartComponent* node = stack.back();
        stack.pop_back();
        const auto& children = node->GetNamedChildren();
        // Depth first, each child before its own children, in list order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (it->mChild != nullptr)
                stack.push_back(it->mChild.get());
        if (node == mContext.mRootComponent)
            continue;
        // The insert result guards the registration, so a second walk does not add this listener
        // to the same pop-up again.
        if (auto* popup = dynamic_cast<ATopLevelComponent*>(const_cast<SmartComponent*>(node)))
            if (mPopups.insert(popup).second)
                popup->AddListener(this);
    }
}

void TutoFocusComponent::SetZones(const std::vector<TutoZone>& zones)
{
    mZones = zones;
    const float scale = GetScaleFactor();
    for (TutoZone& zone : mZones)
    {
        zone.UpdateScaledBounds(scale);
        zone.placedBounds = zone.scaledBounds;
        // A zone without a parent name belongs to the main viewport and is moved by the scroll
        // difference in UpdateFocusGeometry. A named parent that is not found leaves a null
        // pointer, and PlaceZones then leaves the zone where its scaled bounds put it.
        if (zone.parent.empty())
            zone.parentComponent = mDefaultParent.getComponent();
        else
            zone.parentComponent = mContext.mRootComponent != nullptr
                                       ? mContext.mRootComponent->FindChild(zone.parent, true)
                                       : nullptr;
    }
    // The fresh bounds describe unscrolled content, so the remembered position has to be 0 for the
    // next update to apply the whole scroll: at scroll 120 a parentless zone at y 300 moves to
    // 180.
    mRememberedScroll = 0;
    UpdateFocusGeometry();
    repaint();
}

// The new bounds are unscrolled and no update is run here. The SetZones call that follows resets
// the remembered scroll and places zones and tooltips together; an update in between would shift
// the tooltips once too often.
void TutoFocusComponent::SetTooltips(const Tooltips& tooltips)
{
    mTooltips = tooltips;
    const float scale = GetScaleFactor();
    for (auto& [id, list] : mTooltips)
        for (TutoTooltip& tooltip : list)
            tooltip.scaledBounds = ScaledUp(tooltip.bounds, scale);
}

std::vector<juce::Component*> TutoFocusComponent::GetPopups() const
{
    return std::vector<juce::Component*>(mPopups.begin(), mPopups.end());
}

void TutoFocusComponent::SetHighlightedComponents(const std::set<SmartComponent*>& components, bool)
{
    // The old set is unregistered before it is replaced, since afterwards its pointers would no
    // longer be known.
    for (SmartComponent* component : mHighlighted)
        component->RemoveListener(this);
    mHighlighted = components;
    // Pop-ups add their own focus rectangles and got their listener in CollectPopups. Left in this
    // set, they would lose that listener at the next change of highlights.
    for (ATopLevelComponent* popup : mPopups)
        mHighlighted.erase(popup);
    for (SmartComponent* component : mHighlighted)
        if (component != nullptr)
            component->AddListener(this);
    // The loops over mHighlighted elsewhere dereference without a check, so null must not stay in
    // the set.
    mHighlighted.erase(nullptr);
    UpdateFocusGeometry();
}

juce::Point<int> TutoFocusComponent::AnchorInOverlay(const juce::Component& parent) const
{
    return getLocalPoint(&parent, parent.getBoundsInParent().getPosition());
}

// Sets placedBounds, the part of a zone that can be seen inside its parent, and moves the tooltips
// of numbered zones along. followScroll is true for zones stored in unscrolled coordinates and
// false for highlighted components, whose bounds were just taken from their present position.
// Zones without a parent, or whose parent is gone, are left alone.
void TutoFocusComponent::PlaceZones(std::vector<TutoZone>& zones, bool followScroll)
{
    const float scale = GetScaleFactor();
    const int half = static_cast<int>(mBadgeSize / 2.0f);
    for (TutoZone& zone : zones)
    {
        juce::Component* parent = zone.parentComponent.getComponent();
        if (zone.parent.empty() || parent == nullptr)
            continue;
        int bottomLimit = 0;
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(parent))
        {
            SmartComponent* attached = zoomable->GetAttached();
            // The content's y inside its own parent, which goes negative as the content moves up.
            // With nothing attached it counts as 0.
            const int c = attached != nullptr ? attached->getBoundsInParent().getY() : 0;
            if (followScroll)
                zone.placedBounds.setY(zone.placedBounds.getY() + c);
            // The zone's top in the content's coordinates, so t + c is its top relative to the
            // content's parent and is negative when it lies above that edge.
            const int t = attached != nullptr ? attached->getLocalPoint(this, zone.placedBounds.getPosition()).y : 0;
            const juce::Rectangle<int> view = getLocalArea(zoomable, zoomable->getLocalBounds());
            if (t + c < 0)
            {
                zone.placedBounds.setY(view.getY());
                // Takes off the part hidden above the view. With t = 50 and c = -120 the top is 70
                // pixels too high, so a height of 200 becomes 200 + 50 - 120 = 130.
                zone.placedBounds.setHeight(zone.placedBounds.getHeight() + t - std::abs(c));
            }
            bottomLimit = view.getBottom();
        }
        else
        {
            // The y is worked out anew from the parent's anchor and the scaled offset, so repeated
            // updates do not add up.
            zone.placedBounds.setY(AnchorInOverlay(*parent).y +
                                   static_cast<int>(std::lround(static_cast<float>(zone.offsetY) * scale)));
            bottomLimit = getLocalPoint(parent, juce::Point<int>(0, parent->getHeight())).y;
        }
        // Cuts the zone at the parent's lower edge: y 500 and height 200 with a limit of 600 leave
        // a height of 100. A zone that starts below the limit gets a negative height.
        if (zone.placedBounds.getBottom() > bottomLimit)
            zone.placedBounds.setHeight(bottomLimit - zone.placedBounds.getY());

        // Zones made for highlighted components have no id and stop here.
        if (zone.id.empty())
            continue;
        const auto found = mTooltips.find(zone.id);
        if (found == mTooltips.end())
            continue;
        for (TutoTooltip& tooltip : found->second)
        {
            // A non-empty parent also tells UpdateFocusGeometry that this tooltip is placed here
            // and must not get the scroll shift as well.
            tooltip.parent = zone.parent;
            if (!tooltip.hasNoCoords)
            {
                // How far the tooltip starts above its zone, in scaled pixels: zone y 100, tooltip
                // y 60 and scale 1.5 give 60. It is negative for a tooltip that starts below the
                // zone's top, and the height lost to clipping is then added in. With d = -40 and
                // 70 pixels cut off, the tooltip lies at the placed y - 70 + 40, so it moves on
                // with the content although the zone's top is held at the view's edge.
                const int d = static_cast<int>(
                    std::lround(scale * static_cast<float>(zone.bounds.getY() - tooltip.bounds.getY())));
                tooltip.scaledBounds.setY(d < 0
                                              ? zone.placedBounds.getY() +
                                                    (zone.placedBounds.getHeight() - zone.scaledBounds.getHeight()) - d
                                              : zone.placedBounds.getY() - d);
            }
            else
            {
                // The same rule as in LayOutTooltip: above the zone with a gap of half a badge, or
                // below it when that would cross the overlay's top. The two must be changed
                // together.
                int y = zone.placedBounds.getY() - half - tooltip.scaledBounds.getHeight();
                if (y < 0)
                    y = zone.placedBounds.getBottom() + half;
                tooltip.scaledBounds.setY(y);
            }
        }
    }
}

int TutoFocusComponent::CurrentScroll() const
{
    ZoomableComponent* zoomable = mDefaultParent.getComponent();
    if (zoomable == nullptr || zoomable->GetAttached() == nullptr)
        return 0;
    return zoomable->GetViewport().getViewPositionY();
}

// Rebuilds the geometry in a fixed order: component zones, pop-ups, tutorial zones, merged
// outline, side panel, dim area. Each later step uses what the earlier ones collected.
void TutoFocusComponent::UpdateFocusGeometry()
{
    // Returning before the flag is cleared keeps a pending update for when the overlay is visible
    // again.
    if (!isVisible())
        return;
    mNeedsUpdate = false;
    const float scale = GetScaleFactor();
    // At scale 1.5 a badge is 60 pixels and the tooltip text 51.
    mBadgeSize = 40.0f * scale;
    mTooltipTextSize = 0.85f * mBadgeSize;
    const int width = getWidth();
    const int height = getHeight();
    std::vector<juce::Rectangle<int>> focus;

    // The step's components, placed in the main viewport when they lie inside it.
    std::vector<TutoZone> componentZones;
    for (SmartComponent* component : mHighlighted)
    {
        if (!component->isVisible())
            continue;
        TutoZone zone;
        zone.bounds = getLocalArea(component, component->getLocalBounds());
        // These bounds are already in overlay pixels, so they are copied and not scaled.
        zone.scaledBounds = zone.bounds;
        zone.placedBounds = zone.bounds;
        const std::string name = component->getName().toStdString();
        // Remembers by component name which viewport holds it, which saves the walk up the
        // parents. A null pointer, left by a deleted viewport, counts as no entry.
        const auto cached = mZoneOwners.find(name);
        if (cached != mZoneOwners.end() && cached->second != nullptr)
        {
            zone.parentComponent = cached->second.getComponent();
            zone.parent = cached->second->getName().toStdString();
        }
        else if (ZoomableComponent* owner = mDefaultParent.getComponent())
        {
            // A component outside the main viewport keeps an empty parent name, so PlaceZones does
            // not clip it to the view.
            for (juce::Component* up = component->getParentComponent(); up != nullptr; up = up->getParentComponent())
                if (up == owner)
                {
                    mZoneOwners[name] = owner;
                    zone.parentComponent = owner;
                    zone.parent = owner->getName().toStdString();
                    break;
                }
        }
        componentZones.push_back(std::move(zone));
    }
    PlaceZones(componentZones, false);
    for (const TutoZone& zone : componentZones)
        TutoFocusGeometry::AddFocusRectangle(focus, zone.placedBounds, width, height);

    mPopupOpen = false;
    for (ATopLevelComponent* popup : mPopups)
        if (popup->isVisible())
        {
            TutoFocusGeometry::AddFocusRectangle(focus, getLocalArea(popup, popup->getLocalBounds()), width, height);
            mPopupOpen = true;
            // Keeps the last hovered zone's tooltips up while a pop-up is open. hitTest may clear
            // this flag, but the update it then starts sets it again here.
            mTooltipShown = true;
        }

    // PlaceZones adds the content's offset to placedBounds, so it has to start from scaledBounds
    // each time or the offset would pile up with every update.
    for (TutoZone& zone : mZones)
        zone.placedBounds = zone.scaledBounds;
    PlaceZones(mZones, true);
    const int scroll = CurrentScroll();
    // Parentless zones are moved by the difference since the last update and keep the result in
    // scaledBounds. From remembered 120 to scroll 150, a zone at y 180 moves to 180 + 120 - 150 =
    // 150.
    for (TutoZone& zone : mZones)
        if (zone.parent.empty())
            zone.scaledBounds.setY(zone.scaledBounds.getY() + mRememberedScroll - scroll);
    for (auto& [id, list] : mTooltips)
        for (TutoTooltip& tooltip : list)
            if (tooltip.parent.empty())
                tooltip.scaledBounds.setY(tooltip.scaledBounds.getY() + mRememberedScroll - scroll);
    for (const TutoZone& zone : mZones)
        TutoFocusGeometry::AddFocusRectangle(focus, zone.parent.empty() ? zone.scaledBounds : zone.placedBounds, width,
                                             height);

    // Overlapping and touching rectangles are joined first, so that the outline runs around whole
    // areas.
    juce::RectangleList<int> merged;
    for (const auto& r : focus)
        merged.add(r);
    merged.consolidate();
    mFocusRects.assign(merged.begin(), merged.end());
    int failedGroups = 0;
    const juce::Path outline = TutoFocusGeometry::BuildOutlinePath(mFocusRects, &failedGroups);
    if (failedGroups > 0)
        CLOG("gui", LogLevel::Warning, "Tutorials - [UpdateFocusGeometry] outline traced rectangle by rectangle in ",
             failedGroups, " group(s)");
    mOutline.clear();
    OpenGLHelpers::FlattenPath(outline, mOutline, kOutlineTolerance);

    // Added after the outline is built: the side panel stays undimmed and takes clicks, but has no
    // outline.
    if (SmartComponent* side = mSidePanel.getComponent())
        mFocusRects.push_back(getLocalArea(side, side->getLocalBounds()));

    mDimRects = TutoFocusGeometry::DimRectangles(getLocalBounds(), mFocusRects);
    if (mTooltipShown)
        if (const auto found = mTooltips.find(mHoveredZoneId); found != mTooltips.end())
        {
            std::vector<juce::Rectangle<int>> boxes;
            for (const TutoTooltip& tooltip : found->second)
                boxes.push_back(tooltip.scaledBounds);
            juce::RectangleList<int> dim;
            for (const auto& r : mDimRects)
                dim.addWithoutMerging(r);
            // Tooltips are cut out of the dim area but not added to mFocusRects, so a click on one
            // does not pass through on its account.
            for (const auto& box : boxes)
                dim.subtract(box);
            mDimRects.assign(dim.begin(), dim.end());
        }
    // Stored only after the zones and tooltips above were shifted by the difference from the old
    // value.
    mRememberedScroll = scroll;
    repaint();
}

void TutoFocusComponent::RescaleZones()
{
    const float scale = GetScaleFactor();
    // scaledBounds also hold the scroll shift, and computing them anew would lose it, so nothing
    // is done while the scale is unchanged.
    if (scale == mLastScale)
        return;
    for (TutoZone& zone : mZones)
        zone.UpdateScaledBounds(scale);
    for (auto& [id, list] : mTooltips)
        for (TutoTooltip& tooltip : list)
            tooltip.scaledBounds = ScaledUp(tooltip.bounds, scale);
    mLastScale = scale;
}

// Leaves the geometry itself to BeforePaintOpenGL, so a burst of component moves costs one
// recomputation and not one for each.
void TutoFocusComponent::MarkForUpdate(bool resetScroll)
{
    if (resetScroll)
        mRememberedScroll = 0;
    RescaleZones();
    mNeedsUpdate = true;
    repaint();
}

void TutoFocusComponent::LayoutChildren()
{
    OpenGLRenderedSmartComponent::LayoutChildren();
    MarkForUpdate(true);
}

void TutoFocusComponent::onComponentMoved(SmartComponent*)
{
    MarkForUpdate(false);
}

// The overlay only watches: the answer is true whatever is requested, and the update is put off
// until the next drawing pass.
bool TutoFocusComponent::onVisibilityChangeRequested(SmartComponent*, bool)
{
    MarkForUpdate(false);
    return true;
}

void TutoFocusComponent::onComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == mSidePanel.getComponent())
        MarkForUpdate(true);
}

void TutoFocusComponent::onComponentBeingDeleted(SmartComponent* component)
{
    // The raw pointer has to go now, or the next update or the destructor would use a deleted
    // component. The side panel and the keyboard need no such step, as their SafePointers become
    // null by themselves.
    mHighlighted.erase(component);
    // The component is partly destroyed: it is matched by address, never cast by its dynamic type.
    for (auto it = mPopups.begin(); it != mPopups.end();)
        it = static_cast<SmartComponent*>(*it) == component ? mPopups.erase(it) : std::next(it);
    for (auto it = mZoneOwners.begin(); it != mZoneOwners.end();)
        it = it->second.getComponent() == component ? mZoneOwners.erase(it) : std::next(it);
}

void TutoFocusComponent::ApplyKeyboardColour()
{
    SmartComponent* keyboard = mKeyboard.getComponent();
    if (keyboard == nullptr)
        return;
    // The same method dims and restores: the overlay's own visibility picks the colour, and
    // nothing is repainted when the keyboard already has it.
    const juce::Colour wanted = isVisible() ? juce::Colour(kDimColour) : mSavedKeyboardColour;
    if (keyboard->Background().GetColour() != wanted)
    {
        keyboard->SetBgColour(wanted);
        keyboard->repaint();
    }
}

void TutoFocusComponent::visibilityChanged()
{
    OpenGLRenderedSmartComponent::visibilityChanged();
    mRememberedScroll = 0;
    ApplyKeyboardColour();
}

// Breaks the text at the tooltip's width to find the height it needs. A tooltip with coordinates
// keeps its position and width and only gets that height; one without takes its x and width from
// the zone.
void TutoFocusComponent::LayOutTooltip(TutoTooltip& tooltip, const TutoZone& zone)
{
    juce::GlyphArrangement glyphs;
    const juce::Font font = BadgeFont(mTooltipTextSize);
    const bool placed = !tooltip.hasNoCoords;
    const float x = static_cast<float>(placed ? tooltip.scaledBounds.getX() : zone.scaledBounds.getX());
    const float y = static_cast<float>(placed ? tooltip.scaledBounds.getY() : 0);
    const float width = static_cast<float>(placed ? tooltip.scaledBounds.getWidth() : zone.scaledBounds.getWidth());
    glyphs.addJustifiedText(font, juce::String::fromUTF8(tooltip.text.c_str()), x, y, std::max(width, 1.0f),
                            juce::Justification::centred);
    // The count -1 measures to the last glyph, and rounding up keeps the last line from being cut.
    const int textHeight = static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getHeight()));
    if (placed)
    {
        tooltip.scaledBounds.setHeight(textHeight);
        return;
    }
    const int half = static_cast<int>(mBadgeSize / 2.0f);
    tooltip.scaledBounds.setX(zone.scaledBounds.getX());
    tooltip.scaledBounds.setWidth(zone.scaledBounds.getWidth());
    tooltip.scaledBounds.setHeight(textHeight);
    // With a badge of 40 the gap is 20. A zone at y 100 and a text height of 70 give top 10; a
    // height of 90 would give -10, so the tooltip goes 20 pixels below the zone instead.
    int top = zone.placedBounds.getY() - half - textHeight;
    if (top < 0)
        top = zone.placedBounds.getBottom() + half;
    tooltip.scaledBounds.setY(top);
}

// JUCE asks this to learn whether the overlay takes the mouse at a point, and false lets the event
// reach what lies beneath. It also tracks the hovered zone, so a call can change the tooltips and
// rebuild the geometry.
bool TutoFocusComponent::hitTest(int x, int y)
{
    bool hovered = false;
    // Starts from the old id, so leaving a zone hides its tooltips but keeps the id for when the
    // mouse returns or a pop-up opens.
    std::string newId = mHoveredZoneId;
    const juce::Point<int> point(x, y);
    for (const TutoZone& zone : mZones)
    {
        const auto found = mTooltips.find(zone.id);
        if (found == mTooltips.end() || !zone.placedBounds.contains(point))
            continue;
        hovered = true;
        // While a pop-up is open the hovered zone cannot change. Otherwise, where zones overlap,
        // the last one in the list wins.
        if (!mPopupOpen || zone.id == mHoveredZoneId)
        {
            newId = zone.id;
            for (TutoTooltip& tooltip : found->second)
                LayOutTooltip(tooltip, zone);
        }
    }
    // The geometry is rebuilt only when the hover state changes, not for every mouse position. It
    // comes before the test below, which then reads the new rectangles.
    if (hovered != mTooltipShown || newId != mHoveredZoneId)
    {
        mTooltipShown = hovered;
        mHoveredZoneId = newId;
        UpdateFocusGeometry();
        repaint();
    }
    for (const auto& r : mFocusRects)
        if (r.contains(point))
            return false;
    // The main viewport's vertical scroll bar stays usable even where it lies outside the focus
    // area.
    if (ZoomableComponent* zoomable = mDefaultParent.getComponent())
    {
        juce::Viewport& viewport = zoomable->GetViewport();
        if (viewport.isVerticalScrollBarShown())
        {
            juce::ScrollBar& bar = viewport.getVerticalScrollBar();
            if (getLocalArea(&bar, bar.getLocalBounds()).contains(point))
                return false;
        }
    }
    return true;
}

void TutoFocusComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    ZoomableComponent::ForwardWheel(mDefaultParent.getComponent(), *this, event, wheel);
}

void TutoFocusComponent::PaintFocusArea(juce::Graphics& g) const
{
    g.setColour(juce::Colour(kDimColour));
    for (const auto& r : mDimRects)
        g.fillRect(r);
    g.setColour(mFocusColour);
    for (const OpenGLHelpers::Polyline& line : mOutline)
    {
        OpenGLHelpers::Polyline strip;
        OpenGLHelpers::BuildSoftEdge(line, strip);
        juce::Path band;
        // The strip holds its points in pairs, one on each side of the band. Points i, i+2, i+3,
        // i+1 go around one quad without crossing; six points give two quads, and fewer than four
        // give none.
        for (size_t i = 0; i + 3 < strip.size(); i += 2)
        {
            band.startNewSubPath(strip[i]);
            band.lineTo(strip[i + 2]);
            band.lineTo(strip[i + 3]);
            band.lineTo(strip[i + 1]);
            band.closeSubPath();
        }
        g.fillPath(band);
    }
}

void TutoFocusComponent::PaintComponent(juce::Graphics& g)
{
    // Without an OpenGL context the dim area and the outline are part of the painting.
    if (GetCachedTexture() == nullptr)
        PaintFocusArea(g);
    const juce::Font badgeFont = BadgeFont(mBadgeSize);
    for (const TutoZone& zone : mZones)
    {
        // Zones without an id have no badge, and while a pop-up is open only the hovered zone
        // keeps its own.
        if (zone.id.empty() || (mPopupOpen && zone.id != mHoveredZoneId))
            continue;
        // A zone must be taller than its badge to show it. This also drops zones whose height
        // clipping made zero or negative.
        if (zone.placedBounds.getHeight() <= static_cast<int>(mBadgeSize))
            continue;
        const juce::Rectangle<float> badge(static_cast<float>(zone.placedBounds.getX() - kBadgeInset),
                                           static_cast<float>(zone.placedBounds.getY() - kBadgeInset), mBadgeSize,
                                           mBadgeSize);
        g.setColour(mFocusColour);
        g.fillRoundedRectangle(badge, kBadgeCorner);
        g.setColour(mBadgeTextColour);
        g.setFont(badgeFont);
        g.drawFittedText(juce::String::fromUTF8(zone.id.c_str()), badge.toNearestInt(), juce::Justification::centred, 1,
                         1.0f);
    }
    if (!mTooltipShown)
        return;
    const auto found = mTooltips.find(mHoveredZoneId);
    if (found == mTooltips.end())
        return;
    g.setFont(BadgeFont(mTooltipTextSize));
    // Tooltips are painted after the badges, so they cover a badge they overlap.
    for (const TutoTooltip& tooltip : found->second)
    {
        g.setColour(mFocusColour);
        g.fillRoundedRectangle(tooltip.scaledBounds.toFloat(), kBadgeCorner);
        g.setColour(mBadgeTextColour);
        g.drawFittedText(juce::String::fromUTF8(tooltip.text.c_str()), tooltip.scaledBounds,
                         juce::Justification::centred, kTooltipLines);
    }
}

void TutoFocusComponent::BeforePaintOpenGL()
{
    // The geometry reads the component tree: only while the render thread holds the message manager.
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
        return;
    // Comes before the context check because the geometry needs no OpenGL. When the lock was not
    // held above, the flag stays set and a later pass does the work.
    if (mNeedsUpdate)
        UpdateFocusGeometry();
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    // The overlay's own pixels, origin top left; the caller's projection comes back after the pass.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as bottom and 0 as top turns the y axis downwards, so one unit is one
    // overlay pixel and the JUCE rectangles can be drawn as they are.
    glOrtho(0.0, static_cast<double>(getWidth()), static_cast<double>(getHeight()), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    // Colours blend over what is drawn; coverage adds up, so the frame keeps the dim colour's own alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The dim area goes first, so that the soft edge of the outline blends over it.
    for (const auto& r : mDimRects)
        OpenGLHelpers::FillRectangle(r.toFloat(), kDimColour);
    const std::uint32_t colour = mFocusColour.getARGB();
    for (const OpenGLHelpers::Polyline& line : mOutline)
        OpenGLHelpers::DrawSoftEdge(line, colour, colour);
    // Pairs with the glPushMatrix above. The model view matrix is still the current one here, so
    // no return may be added in between.
    glPopMatrix();
}
} // namespace JuceVelmoraLib
