/*
 * Lets a tutorial author draw, move, resize, number and delete zones with the mouse, and paints
 * the dimming around them. Mouse handlers compare the pointer with hit areas built from each
 * zone's scaledBounds. Those rectangles are stored with the scroll offset included, so whatever
 * goes to the screen subtracts GetScrollOffset and whatever comes from the pointer into a new zone
 * adds it. mouseDown picks the zone and the drag mode, mouseDrag applies the movement step by
 * step, and mouseUp adds a newly drawn zone or just ends the drag. Dimming and outlines are drawn
 * by PaintOpenGL while a context is active and by PaintComponent otherwise; the id badges come
 * from PaintComponent in both cases.
 */
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace juce::gl;

namespace
{
// Pixels on each side of a zone's border that grab the edge, so an edge strip is 10 pixels thick.
// The move area gives up the same 5 pixels at the top and the bottom.
constexpr int kEdge = 5;

// The smallest integer rectangle holding the rectangle multiplied by the factor.
juce::Rectangle<int> Enclosing(juce::Rectangle<int> r, float factor)
{
    // Scales the four edges rather than position and size, then rounds left and top down and right
    // and bottom up. With x 10 to 35 and a factor of 1/1.5 the edges are 6.67 and 23.33, so the
    // result runs from 6 to 24, a width of 18. Rounding the width by itself could cut off the last
    // pixel.
    const float x = static_cast<float>(r.getX()) * factor;
    const float y = static_cast<float>(r.getY()) * factor;
    const float right = static_cast<float>(r.getRight()) * factor;
    const float bottom = static_cast<float>(r.getBottom()) * factor;
    const int left = static_cast<int>(std::floor(x));
    const int top = static_cast<int>(std::floor(y));
    return {left, top, static_cast<int>(std::ceil(right)) - left, static_cast<int>(std::ceil(bottom)) - top};
}
} // namespace

// The slot has to exist under this name because Create connects the viewport's IsScrolling signal
// to it. Its body is empty since no scroll position is stored here: GetScrollOffset reads it from
// the viewport whenever it is needed.
TutoZoneSelection::TutoZoneSelection(const std::string& name) : SmartComponent(name), ISmartComponentListener(name)
{
    mOpenGLRendered = true;
    RegisterSlot<void(int)>("ViewportScrolled", [](int) {});
}

// The unique_ptr destroys the new component if one of the checks throws; on success the caller
// receives the released raw pointer and owns it. Without a viewport name the overlay works
// unscrolled, with an offset of 0.
TutoZoneSelection* TutoZoneSelection::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    auto selection = std::make_unique<TutoZoneSelection>(name);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // The search is given both the element and its predefined style, so the viewport may be named
    // by either, and constants in the value are replaced before the lookup.
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute("viewport", element, style);
    const std::string viewport = attribute == nullptr ? std::string() : context.SubstituteConstants(attribute->value());
    if (viewport.empty())
        return selection.release();
    const auto found = context.mComponents.find(viewport);
    if (found == context.mComponents.end() || found->second == nullptr)
        throw Velmora::CException(name + ": viewport comp " + viewport + " not found.", __FILE__, __LINE__);
    // A registered component of another type is tolerated with a warning. mMainViewport then stays
    // null and the overlay behaves as if nothing scrolls.
    if (auto* zoomable = dynamic_cast<ZoomableComponent*>(found->second))
    {
        selection->mMainViewport = zoomable;
        DeclarativeUI::SignalConnector connector(*zoomable, *selection);
        if (!connector.Connect("IsScrolling", "ViewportScrolled"))
            throw Velmora::CException(name + ": can't connect to signal IsScrolling of zoomable " + viewport, __FILE__,
                                      __LINE__);
    }
    else
    {
        CLOG("common", LogLevel::Warning, "The main viewport of this plugin is not a zoomable component.");
    }
    return selection.release();
}

// The selection is an index into mZones, so it must not outlive the old list. The drag mode and
// the distances already applied are cleared with it, which makes further mouseDrag calls return
// early.
void TutoZoneSelection::SetZones(const std::vector<TutoZone>& zones)
{
    mZones = zones;
    mSelected.reset();
    mDragMode = kDragNone;
    mLastDx = 0;
    mLastDy = 0;
}

// Only the vertical position counts; x coordinates are used unshifted throughout. The result is 0
// when the viewport is missing, has been deleted or has nothing attached.
int TutoZoneSelection::GetScrollOffset() const
{
    ZoomableComponent* viewport = mMainViewport.getComponent();
    if (viewport == nullptr || viewport->GetAttached() == nullptr)
        return 0;
    return viewport->GetViewport().getViewPositionY();
}

// Full width, but 5 pixels shorter at the top and the bottom: a zone 100 high leaves 90. A zone at
// most 10 high gets an empty area, so it can be resized but neither moved nor given a menu.
juce::Rectangle<int> TutoZoneSelection::GetMoveArea(const TutoZone& zone) const
{
    const juce::Rectangle<int>& r = zone.scaledBounds;
    const int height = std::max(0, std::max(0, r.getHeight() - kEdge) - kEdge);
    return {r.getX(), r.getY() - GetScrollOffset() + kEdge, r.getWidth(), height};
}

// The strip is centred on the border. For a zone from x 100 with width 50 it covers 145 to 154,
// yet beside the move area 145 to 149 still means moving, because the handlers test the move area
// first.
juce::Rectangle<int> TutoZoneSelection::GetRightEdgeArea(const TutoZone& zone) const
{
    const juce::Rectangle<int>& r = zone.scaledBounds;
    return {r.getRight() - kEdge, r.getY() - GetScrollOffset(), 2 * kEdge, r.getHeight()};
}

juce::Rectangle<int> TutoZoneSelection::GetBottomEdgeArea(const TutoZone& zone) const
{
    const juce::Rectangle<int>& r = zone.scaledBounds;
    return {r.getX(), r.getBottom() - GetScrollOffset() - kEdge, r.getWidth(), 2 * kEdge};
}

juce::Rectangle<int> TutoZoneSelection::GetTopEdgeArea(const TutoZone& zone) const
{
    const juce::Rectangle<int>& r = zone.scaledBounds;
    return {r.getX(), r.getY() - GetScrollOffset() - kEdge, r.getWidth(), 2 * kEdge};
}

juce::Rectangle<int> TutoZoneSelection::GetLeftEdgeArea(const TutoZone& zone) const
{
    const juce::Rectangle<int>& r = zone.scaledBounds;
    return {r.getX() - kEdge, r.getY() - GetScrollOffset(), 2 * kEdge, r.getHeight()};
}

// The first zone in list order with a matching area decides the cursor. The return matters: a
// later zone that misses the pointer would otherwise set the normal cursor again.
void TutoZoneSelection::mouseMove(const juce::MouseEvent& event)
{
    const juce::Point<int> p = event.getPosition();
    for (const TutoZone& zone : mZones)
    {
        if (GetMoveArea(zone).contains(p))
            return setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        if (GetRightEdgeArea(zone).contains(p))
            return setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        if (GetBottomEdgeArea(zone).contains(p))
            return setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
        if (GetLeftEdgeArea(zone).contains(p))
            return setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        if (GetTopEdgeArea(zone).contains(p))
            return setMouseCursor(juce::MouseCursor::TopEdgeResizeCursor);
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
}

// The right button only opens the menu and leaves selection and drag state alone. Otherwise the
// first zone hit becomes the selected one, with the drag mode that mouseDrag will apply.
void TutoZoneSelection::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<int> p = event.getPosition();
    if (event.mods.isRightButtonDown())
        return ShowZoneMenu(p, 0);
    for (size_t i = 0; i < mZones.size(); ++i)
    {
        const TutoZone& zone = mZones[i];
        mDragMode = kDragNone;
        juce::MouseCursor::StandardCursorType cursor = juce::MouseCursor::NormalCursor;
        if (GetMoveArea(zone).contains(p))
            mDragMode = kDragMove, cursor = juce::MouseCursor::DraggingHandCursor;
        else if (GetRightEdgeArea(zone).contains(p))
            mDragMode = kDragRight, cursor = juce::MouseCursor::RightEdgeResizeCursor;
        else if (GetBottomEdgeArea(zone).contains(p))
            mDragMode = kDragBottom, cursor = juce::MouseCursor::BottomEdgeResizeCursor;
        else if (GetTopEdgeArea(zone).contains(p))
            mDragMode = kDragTop, cursor = juce::MouseCursor::TopEdgeResizeCursor;
        else if (GetLeftEdgeArea(zone).contains(p))
            mDragMode = kDragLeft, cursor = juce::MouseCursor::LeftEdgeResizeCursor;
        if (mDragMode != kDragNone)
        {
            setMouseCursor(cursor);
            mSelected = i;
            repaint();
            return;
        }
    }
    // No zone was hit, so this may be the start of a new one. Only the point is kept, in overlay
    // coordinates; mouseUp creates the zone if the pointer has moved by then.
    mNewZoneStart = p;
    mNewZonePending = true;
}

// Opens the menu of the first zone at or after the given index whose move area holds the point.
// The start index lets ApplyMenuChoice continue with a zone lying beneath the one just declined.
void TutoZoneSelection::ShowZoneMenu(juce::Point<int> point, size_t from)
{
    for (size_t i = from; i < mZones.size(); ++i)
    {
        if (!GetMoveArea(mZones[i]).contains(point))
            continue;
        DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
        if (runner == nullptr)
            return;
        juce::PopupMenu ids;
        ids.addItem(kMenuNoId, "None");
        // Digit d gets the id 3 + d - 1, so "1" is 3 and "9" is 11, clear of Delete and None.
        for (int digit = 1; digit <= 9; ++digit)
            ids.addItem(kMenuFirstDigit + digit - 1, juce::String(digit));
        juce::PopupMenu menu;
        menu.addItem(kMenuDelete, "Delete");
        menu.addSubMenu("Zone ID", ids);
        // The zone list may change before the answer: the callback names the zone by index and checks again.
        runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(this),
                         DeclarativeUI::WhileAlive(this, [point, i](TutoZoneSelection& self, int choice) {
                             self.ApplyMenuChoice(point, i, choice);
                         }));
        return;
    }
}

// A choice of 0 means the menu was left without picking an item. If zones 0 and 2 overlap at the
// point, dismissing the menu of zone 0 brings up that of zone 2.
void TutoZoneSelection::ApplyMenuChoice(juce::Point<int> point, size_t zone, int choice)
{
    if (zone >= mZones.size())
        return;
    if (choice == 0)
        return ShowZoneMenu(point, zone + 1);
    if (choice == kMenuDelete)
    {
        // Erasing shifts the indices of the zones behind it, so the stored selection could name a
        // different zone and is dropped.
        mZones.erase(mZones.begin() + static_cast<std::ptrdiff_t>(zone));
        mSelected.reset();
        mDragMode = kDragNone;
    }
    else if (choice == kMenuNoId)
    {
        mZones[zone].id.clear();
    }
    else if (choice >= kMenuFirstDigit && choice < kMenuFirstDigit + 9)
    {
        // The reverse of the numbering in ShowZoneMenu: choice 7 gives 7 - 3 + 1, the id "5".
        mZones[zone].id = std::to_string(choice - kMenuFirstDigit + 1);
    }
    repaint();
}

void TutoZoneSelection::mouseDrag(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown() || !mSelected || *mSelected >= mZones.size() || mDragMode == kDragNone)
        return;
    // JUCE reports the distance from the start of the drag, not from the last event. mLastDx and
    // mLastDy hold the part already applied, so a dx of 10 followed by one of 14 moves the zone by
    // 10 and then by 4.
    const int dx = event.getDistanceFromDragStartX();
    const int dy = event.getDistanceFromDragStartY();
    juce::Rectangle<int>& r = mZones[*mSelected].scaledBounds;
    switch (mDragMode)
    {
    case kDragMove: r.setPosition(r.getX() + dx - mLastDx, r.getY() + dy - mLastDy); break;
    case kDragRight: r.setWidth(r.getWidth() + dx - mLastDx); break;
    case kDragBottom: r.setHeight(r.getHeight() + dy - mLastDy); break;
    case kDragTop:
    {
        // The top moves and the height shrinks by the same amount, which keeps the bottom in
        // place: y 50 with height 30, dragged 4 down, becomes y 54 with height 26. The height must
        // be computed before mLastDy advances, and it stops at 0.
        const int height = mLastDy + r.getHeight() - dy;
        r.setY(r.getY() + dy - mLastDy);
        r.setHeight(height < 1 ? 0 : height);
        break;
    }
    case kDragLeft:
    {
        const int width = mLastDx + r.getWidth() - dx;
        r.setX(r.getX() + dx - mLastDx);
        r.setWidth(width < 1 ? 0 : width);
        break;
    }
    default: break;
    }
    // Only an axis the mode uses is marked as applied.
    if (mDragMode == kDragMove || mDragMode == kDragRight || mDragMode == kDragLeft)
        mLastDx = dx;
    if (mDragMode == kDragMove || mDragMode == kDragBottom || mDragMode == kDragTop)
        mLastDy = dy;
    repaint();
}

void TutoZoneSelection::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    const juce::Point<int> p = event.getPosition();
    // A click without movement creates nothing.
    if (mDragMode == kDragNone && mNewZonePending && p != mNewZoneStart)
    {
        // Both ends move into content coordinates. With an offset of 200, a drag from y 30 to y 80
        // is stored as 230 to 280. Taking minimum and absolute difference lets the author draw in
        // any direction.
        const int s = GetScrollOffset();
        const int y1 = p.y + s;
        const int y0 = mNewZoneStart.y + s;
        const juce::Rectangle<int> dragged(std::min(p.x, mNewZoneStart.x), std::min(y1, y0),
                                           std::abs(mNewZoneStart.x - p.x), std::abs(y0 - y1));
        const float scale = GetScaleFactor();
        TutoZone zone;
        if (scale > 0.0f)
        {
            // The unscaled bounds come first and scaledBounds is derived from them, so both
            // describe the same zone. Because each step rounds outwards, the result can be
            // slightly larger than the drawn rectangle but still holds it.
            zone.bounds = Enclosing(dragged, 1.0f / scale);
            zone.scaledBounds = Enclosing(zone.bounds, scale);
        }
        mZones.push_back(std::move(zone));
        mNewZonePending = false;
    }
    EndDrag();
}

// Clears the state shared by mouseDown and mouseDrag; the selection itself stays.
void TutoZoneSelection::EndDrag()
{
    mDragMode = kDragNone;
    mLastDx = 0;
    mLastDy = 0;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void TutoZoneSelection::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    ZoomableComponent::ForwardWheel(mMainViewport.getComponent(), *this, event, wheel);
}

// Works in content coordinates, like the zones, and shifts the pieces to the screen at the end.
// With a view from y 200 to 500 and a zone across its width from 250 to 300, the pieces on screen
// are 0 to 50 and 100 to 300.
std::vector<juce::Rectangle<int>> TutoZoneSelection::GetDimRectangles() const
{
    const int s = GetScrollOffset();
    juce::Rectangle<int> visible;
    ZoomableComponent* viewport = mMainViewport.getComponent();
    if (viewport != nullptr && viewport->GetAttached() != nullptr)
        visible = viewport->GetViewport().getViewArea();
    else if (getWidth() > 0 && getHeight() > 0)
        visible = getLocalBounds();
    else
        return {};
    // A RectangleList keeps its pieces free of overlap, so the translucent dim colour is laid down
    // once per pixel even where zones overlap.
    juce::RectangleList<int> dim(visible);
    for (const TutoZone& zone : mZones)
        dim.subtract(zone.scaledBounds);
    std::vector<juce::Rectangle<int>> onScreen;
    for (const juce::Rectangle<int>& r : dim)
        onScreen.push_back(r.translated(0, -s));
    return onScreen;
}

void TutoZoneSelection::PaintComponent(juce::Graphics& g)
{
    const int s = GetScrollOffset();
    // Without an OpenGL context the dim area and the outlines are part of the painting.
    if (!mOpenGLActive)
    {
        g.setColour(juce::Colour(kDimColour));
        for (const juce::Rectangle<int>& r : GetDimRectangles())
            g.fillRect(r);
        g.setColour(juce::Colours::red);
        for (const TutoZone& zone : mZones)
        {
            const juce::Rectangle<float> r = zone.scaledBounds.translated(0, -s).toFloat();
            g.drawLine(r.getX(), r.getY(), r.getRight(), r.getY(), 3.0f);
            g.drawLine(r.getX(), r.getBottom(), r.getRight(), r.getBottom(), 3.0f);
            g.drawLine(r.getX(), r.getY(), r.getX(), r.getBottom(), 3.0f);
            g.drawLine(r.getRight(), r.getY(), r.getRight(), r.getBottom(), 3.0f);
        }
    }
    // The badge grows with the GUI: a scale of 1.5 gives a 60 pixel square at the zone's top left
    // corner. The font height is kept at 1 or more for very small scales.
    const float badge = 40.0f * GetScaleFactor();
    const juce::Font font = TextElement().GetFont().withPointHeight(std::max(badge, 1.0f));
    for (const TutoZone& zone : mZones)
    {
        if (zone.id.empty())
            continue;
        const juce::Rectangle<float> square(static_cast<float>(zone.scaledBounds.getX()),
                                            static_cast<float>(zone.scaledBounds.getY() - s), badge, badge);
        g.setColour(juce::Colour(0xFFFF0000));
        g.fillRect(square);
        g.setColour(juce::Colour(0xFF000000));
        g.setFont(font);
        g.drawFittedText(juce::String::fromUTF8(zone.id.c_str()), square.toNearestInt(), juce::Justification::centred,
                         1, 1.0f);
    }
}

// The flag moves dimming and outlines from PaintComponent to PaintOpenGL; OpenGLContextClosing
// moves them back, so they are not drawn twice.
void TutoZoneSelection::NewOpenGLContextCreated()
{
    SmartComponent::NewOpenGLContextCreated();
    mOpenGLActive = true;
}

void TutoZoneSelection::OpenGLContextClosing()
{
    mOpenGLActive = false;
    SmartComponent::OpenGLContextClosing();
}

void TutoZoneSelection::PaintOpenGL()
{
    // The zone list and the viewport belong to the message thread: only while this thread holds its lock.
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread() ||
        juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    const int s = GetScrollOffset();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps one unit to one overlay pixel with y pointing down, so the rectangles used for hit
    // testing can be drawn unchanged.
    glOrtho(0.0, static_cast<double>(getWidth()), static_cast<double>(getHeight()), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const juce::Rectangle<int>& r : GetDimRectangles())
        OpenGLHelpers::FillRectangle(r.toFloat(), kDimColour);
    // Width and colour are set before glBegin, as glLineWidth is not allowed between glBegin and
    // glEnd. Each pair of vertices below is one line: top, bottom, left, right.
    glLineWidth(3.0f);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    for (const TutoZone& zone : mZones)
    {
        const juce::Rectangle<float> r = zone.scaledBounds.translated(0, -s).toFloat();
        glVertex2f(r.getX(), r.getY());
        glVertex2f(r.getRight(), r.getY());
        glVertex2f(r.getX(), r.getBottom());
        glVertex2f(r.getRight(), r.getBottom());
        glVertex2f(r.getX(), r.getY());
        glVertex2f(r.getX(), r.getBottom());
        glVertex2f(r.getRight(), r.getY());
        glVertex2f(r.getRight(), r.getBottom());
    }
    glEnd();
    glLineWidth(1.0f);
    // Each matrix stack is popped in its own mode, and the model view mode is left current.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
} // namespace JuceVelmoraLib
