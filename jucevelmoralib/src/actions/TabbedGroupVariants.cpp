/*
 * Runs tab groups that do more than show and hide: one slides its pages on a timer, the others
 * keep a base component as large as the active page plus an extra. In the sliding group a
 * parameter change goes through UpdateViewFromModel to SetActive, which picks the two pages and
 * the direction; timerCallback then moves both until FinishSlide sends the end signals. The
 * resizable groups let the inherited tab code switch pages first and then call ResizeBase, whose
 * state lives in a base class shared by the plain and the controlled variant. The factories read
 * the attributes before SetUpTabbedGroup adds pages and applies the default page.
 */
#include "jucevelmoralib/src/actions/TabbedGroupVariants.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/misc/BlurableComponent.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// A missing attribute and a result that is infinite or not a number both count as 0, so callers
// need no check of their own.
double Evaluated(const rapidxml::xml_attribute<char>* attribute, const SShared& context)
{
    if (attribute == nullptr)
        return 0.0;
    const double value = ::ArithmeticExpression::Evaluate(std::string_view(attribute->value(), attribute->value_size()),
                                                          context.mDoubleConstants);
    return std::isfinite(value) ? value : 0.0;
}

// Drops the fraction toward zero (2.9 gives 2, -2.9 gives -2) and clamps before the cast, because
// converting a double outside the int range is undefined behaviour. A NaN would pass through the
// clamp, but Evaluated has already turned it into 0.
int EvaluatedInt(const rapidxml::xml_attribute<char>* attribute, const SShared& context)
{
    return static_cast<int>(std::clamp(std::trunc(Evaluated(attribute, context)), static_cast<double>(INT_MIN),
                                       static_cast<double>(INT_MAX)));
}

// Gives -1 when there is no "default" child or it has no "param".
std::int32_t DefaultParamId(const TabbedGroup::Node* element, const std::string& name, SShared& context)
{
    const auto* defaults = element->first_node("default");
    if (defaults == nullptr || defaults->first_attribute("param") == nullptr)
        return -1;
    return ParametersAttributes(defaults, name, context, "param").mParamId;
}
} // namespace

// ---- SlidingTabbedGroupControlled ----

std::unique_ptr<SlidingTabbedGroupControlled>
SlidingTabbedGroupControlled::Create(const Node* element, const std::string& name, SShared& context)
{
    const auto* defaults = element->first_node("default");
    if (defaults == nullptr || defaults->first_attribute("param") == nullptr)
        THROW_CEXCEPTION("SlidingTabbedGroupControlled needs a default child with param. Name:" + name);
    auto group = std::make_unique<SlidingTabbedGroupControlled>(name, context.mParamControllerGenerator,
                                                                DefaultParamId(element, name, context));
    // The sliding attributes must be in place before the next call, which adds the pages and then
    // applies the default page.
    group->InitFromXML(element, name, context);
    SetUpTabbedGroup(*group, element, name, context);
    return group;
}

SlidingTabbedGroupControlled::SlidingTabbedGroupControlled(const std::string& name,
                                                           IParameterControllerGenerator* generator,
                                                           std::int32_t paramId)
    : TabbedGroupControlled(name, generator, paramId)
{
}

SlidingTabbedGroupControlled::~SlidingTabbedGroupControlled()
{
    // timerCallback works on the pages, so ticking ends before any member or base goes away.
    stopTimer();
}

void SlidingTabbedGroupControlled::InitFromXML(const Node* element, const std::string& name, SShared& context)
{
    TabbedGroupControlled::InitFromXML(element, name, context);
    // Each setting below is looked up in the element together with its predefined style. A flag
    // that is found in neither evaluates to 0, so the default is a vertical slide in plain page
    // order.
    const Node* style = context.GetPredefinedStyleNode(element);
    mCircularOrder = Evaluated(XMLUtils::FindAttribute("circular-order", element, style), context) != 0.0;
    mHorizontalSliding = Evaluated(XMLUtils::FindAttribute("horizontal-sliding", element, style), context) != 0.0;
    mDuration = EvaluatedInt(XMLUtils::FindAttribute("time-ms", element, style), context);
    // Whole timer ticks in the duration: 320 ms at 50 ms per tick gives 6. Anything under 50 ms,
    // or no "time-ms" at all, gives 0, which timerCallback handles by ending the slide on its
    // first tick.
    mFrameCount = static_cast<int>(static_cast<float>(mDuration) / static_cast<float>(kFrameInterval));
    if (const auto* easing = XMLUtils::FindAttribute("easing", element, style))
        mEasing = EasingTypeFromString(std::string(easing->value(), easing->value_size()));
}

// Null for an index outside the pages and for a page without components, so every caller has to
// expect null.
SmartComponent* SlidingTabbedGroupControlled::FirstComponent(int page) const
{
    if (page < 0 || static_cast<size_t>(page) >= mPages.size() || mPages[static_cast<size_t>(page)].mComponents.empty())
        return nullptr;
    return mPages[static_cast<size_t>(page)].mComponents.front();
}

// Accepts null and components that cannot blur: the cast gives null for both and nothing happens.
void SlidingTabbedGroupControlled::ClearBlur(SmartComponent* component) const
{
    if (auto* blurable = dynamic_cast<BlurableComponent*>(component))
        blurable->StopBlur();
}

// Both arguments are ignored; the parameter alone decides the page. The first call that changes
// the page switches without animation, later ones start a slide, and a call during a slide
// redirects it.
void SlidingTabbedGroupControlled::SetActive(int, bool)
{
    const int p = GetParamIndex();
    const bool running = isTimerRunning();
    // During a slide the page to compare with is the one sliding in, otherwise the one at rest.
    // Without this check a repeated update for the same value would restart the slide.
    if ((running && p == mTargetIndex) || (!running && p == mCurrentIndex))
    {
        mShown = true;
        return;
    }
    // A slide that is interrupted counts as completed: its incoming page becomes the outgoing page
    // of the new one. Going from 0 to 1 and then to 3 continues as a slide from 1 to 3.
    if (running)
    {
        ClearBlur(FirstComponent(mCurrentIndex));
        mCurrentIndex = mTargetIndex;
    }
    mTargetIndex = p;
    const int count = static_cast<int>(mPages.size());
    if (mTargetIndex < 0 || mTargetIndex >= count || mCurrentIndex < 0 || mCurrentIndex >= count)
        return;
    // Only the outgoing page stays visible. The incoming one is hidden too, until the first tick
    // has placed it, so it does not flash up at its old position.
    for (int i = 0; i < count; ++i)
        for (SmartComponent* component : mPages[static_cast<size_t>(i)].mComponents)
        {
            if (i == mCurrentIndex)
                component->setVisible(true);
            else if (component->isVisible())
                component->setVisible(false);
        }
    mFrame = 0;
    mEndSignalled = false;
    if (mCircularOrder)
    {
        // Takes the shorter way round, with d as the forward distance. With 4 pages, 0 to 3 gives
        // d = 3, and 3 > 1 sets the direction to true; 3 to 0 gives d = -3 + 4 = 1, and 1 > 3 is
        // false. Equal distances also give false.
        int d = mTargetIndex - mCurrentIndex;
        if (d < 0)
            d += count;
        mDirection = d > count - d;
    }
    else
        mDirection = mCurrentIndex > mTargetIndex;
    // The timer is still ticking and carries on with the new pair from frame 0.
    if (running)
        return;
    if (mShown)
    {
        mLastEased = mDirection ? 0.0f : 1.0f;
        startTimer(kFrameInterval);
        return;
    }
    // Nothing has been shown yet, so there is no page to slide away from: the target's components
    // and button are switched on directly and the timer stays off.
    mShown = true;
    for (int i = 0; i < count; ++i)
    {
        const TabbedGroupPage& page = mPages[static_cast<size_t>(i)];
        for (SmartComponent* component : page.mComponents)
            component->setVisible(i == mTargetIndex);
        if (page.mButton != nullptr)
            page.mButton->SetToggleState(i == mTargetIndex);
    }
    mCurrentIndex = mTargetIndex;
}

void SlidingTabbedGroupControlled::UpdateViewFromModel(std::int32_t)
{
    // SetActive reads the parameter itself, so these arguments carry no information.
    SetActive(0, false);
}

void SlidingTabbedGroupControlled::onAllGUILoaded()
{
    mSwitchVisible(GetParamIndex());
    mInitialised = true;
    // A slide moves just the first component of a page, so a second one would be left behind.
    // Empty pages pass.
    for (const TabbedGroupPage& page : mPages)
        if (page.mComponents.size() > 1)
            THROW_CEXCEPTION("SlidingTabbedGroupControlled can only deal with 1 component per controller. Name:" +
                             mName);
}

// The flag set first keeps the next tick from sending the end signals again. Listeners are called
// while the old page is still visible, and a component that serves as both pages is not hidden.
void SlidingTabbedGroupControlled::FinishSlide(SmartComponent* from, SmartComponent* to)
{
    mEndSignalled = true;
    ClearBlur(from);
    ClearBlur(to);
    mSwitchVisible(mTargetIndex);
    mChangeFinishedForComponent(mTargetIndex);
    if (from != nullptr && from != to)
        from->setVisible(false);
    // Slides shorter than two frames never showed the new page.
    if (to != nullptr && !to->isVisible())
        to->setVisible(true);
}

// With n frames, ticks 1 to n - 1 move the pages, tick n calls FinishSlide and tick n + 1 stops
// the timer and settles the new page. For n = 6 that is five moves, the end signals on tick 6 and
// mChangeFinished on tick 7.
void SlidingTabbedGroupControlled::timerCallback()
{
    SmartComponent* a = FirstComponent(mCurrentIndex);
    if (a == nullptr)
    {
        stopTimer();
        return;
    }
    const int w = a->getWidth();
    const int h = a->getHeight();
    ++mFrame;
    const int n = mFrameCount;
    SmartComponent* b = FirstComponent(mTargetIndex);
    if (mFrame < n)
    {
        const float e = ApplyEasing(static_cast<float>(mFrame) / static_cast<float>(n), mEasing);
        // An empty target page moves nothing, but its frames have been counted, so the end signals
        // still come on time.
        if (b == nullptr)
            return;
        // The blur follows the speed: it is the eased distance covered since the previous tick, as
        // a fraction of the page.
        const float blur = std::abs(e - mLastEased);
        for (SmartComponent* component : {a, b})
            if (auto* blurable = dynamic_cast<BlurableComponent*>(component))
                blurable->SetBlur(blur, mHorizontalSliding);
        mLastEased = e;
        // True moves both pages right or down, with the new one entering from the left or top. For
        // w = 200 and e = 0.25, the old page is at 50 and the new one at -150.
        if (mDirection)
        {
            const int x = static_cast<int>(static_cast<float>(w) * e);
            const int y = static_cast<int>(static_cast<float>(h) * e);
            if (mHorizontalSliding)
            {
                a->setTopLeftPosition(x, 0);
                b->setTopLeftPosition(x - w, 0);
            }
            else
            {
                a->setTopLeftPosition(0, y);
                b->setTopLeftPosition(0, y - h);
            }
        }
        else
        {
            // The mirrored case: the new page enters from the right or bottom. For w = 200 and e =
            // 0.25, x is 150, which puts the new page at 150 and the old one at -50.
            const int x = static_cast<int>(static_cast<float>(w) - static_cast<float>(w) * e);
            const int y = static_cast<int>(static_cast<float>(h) - static_cast<float>(h) * e);
            if (mHorizontalSliding)
            {
                a->setTopLeftPosition(x - w, 0);
                b->setTopLeftPosition(x, 0);
            }
            else
            {
                a->setTopLeftPosition(0, y - h);
                b->setTopLeftPosition(0, y);
            }
        }
        if (!a->isVisible())
            a->setVisible(true);
        if (!b->isVisible())
            b->setVisible(true);
        return;
    }
    // The second condition catches frame counts of 0, where mFrame is already past n on the first
    // tick. That tick then finishes the slide and goes straight on to stop the timer.
    if (mFrame == n || !mEndSignalled)
    {
        FinishSlide(a, b);
        if (mFrame == n)
            return;
    }
    stopTimer();
    if (b != nullptr)
    {
        b->setTopLeftPosition(0, 0);
        b->repaint();
        mCurrentIndex = mTargetIndex;
    }
    mChangeFinished();
}

// ---- ResizableTabbedGroupBase ----

ResizableTabbedGroupBase::~ResizableTabbedGroupBase()
{
    // The owner is still alive here: the tab group is listed before this class among the bases, so
    // it is destroyed after it.
    if (mBase != nullptr)
        mBase->RemoveListener(&mOwner);
}

void ResizableTabbedGroupBase::InitResizingFromXML(const rapidxml::xml_node<char>* element, SShared& context)
{
    SmartComponent* base = nullptr;
    if (const auto* named = element->first_attribute("base-component"))
    {
        // The base is found by name among the components registered so far, so it has to exist
        // before the group is built. An unknown name leaves the group without a base.
        const std::string name = context.SubstituteConstants(std::string(named->value(), named->value_size()));
        const auto found = context.mComponents.find(name);
        base = found != context.mComponents.end() ? found->second : nullptr;
    }
    const int width = EvaluatedInt(element->first_attribute("base-w"), context);
    const int height = EvaluatedInt(element->first_attribute("base-h"), context);
    if (const auto* flags = element->first_attribute("resize-flags"))
        mResizeFlags = EvaluatedInt(flags, context);
    if (base != nullptr)
        SetBaseComponent(base, width, height);
}

void ResizableTabbedGroupBase::SetBaseComponent(SmartComponent* component, int width, int height)
{
    // The group listens to one base at a time, so the old one is released first. Passing null just
    // detaches.
    if (mBase != nullptr)
        mBase->RemoveListener(&mOwner);
    mBase = component;
    if (mBase == nullptr)
        return;
    mBaseWidth = width > 0 ? width : mBase->getWidth();
    mBaseHeight = height > 0 ? height : mBase->getHeight();
    mBase->AddListener(&mOwner);
}

// Sizes the base to the page plus the stored extra on the axes named by the flags, and keeps its
// position. With the default flags, a page 200 high and an extra of 30 give a height of 230 and an
// unchanged width. A null page counts as 0 by 0, which leaves the extra alone.
void ResizableTabbedGroupBase::ResizeBase(SmartComponent* page)
{
    mFitted = page;
    if (mBase == nullptr)
        return;
    const int pageWidth = page != nullptr ? page->getWidth() : 0;
    const int pageHeight = page != nullptr ? page->getHeight() : 0;
    const int width = (mResizeFlags & kWidthFollows) != 0 ? pageWidth + mBaseWidth : mBase->getWidth();
    const int height = (mResizeFlags & kHeightFollows) != 0 ? pageHeight + mBaseHeight : mBase->getHeight();
    mBase->setBounds(mBase->getX(), mBase->getY(), width, height);
}

SmartComponent* ResizableTabbedGroupBase::FirstComponentOf(const std::vector<TabbedGroupPage>& pages, size_t index)
{
    if (index >= pages.size() || pages[index].mComponents.empty())
        return nullptr;
    return pages[index].mComponents.front();
}

SmartComponent* ResizableTabbedGroupBase::ReferenceComponent(const std::vector<TabbedGroupPage>& pages,
                                                             SmartComponent* off)
{
    if (off != nullptr && off->isVisible())
        return off;
    for (const TabbedGroupPage& page : pages)
        if (!page.mComponents.empty() && page.mComponents.front()->isVisible())
            return page.mComponents.front();
    return nullptr;
}

// Clears the pointer while the component is being deleted, so that neither ResizeBase nor the
// destructor touches it later. True tells the caller that the event has been dealt with.
bool ResizableTabbedGroupBase::ForgetBase(SmartComponent* component)
{
    if (component == nullptr || component != mBase)
        return false;
    mBase->RemoveListener(&mOwner);
    mBase = nullptr;
    return true;
}

void ResizableTabbedGroupBase::CheckOneComponentPerPage(const std::vector<TabbedGroupPage>& pages,
                                                        const std::string& name)
{
    for (const TabbedGroupPage& page : pages)
        if (page.mComponents.size() > 1)
            THROW_CEXCEPTION("ResizableTabbedGroup can only deal with 1 component per controller. Name:" + name);
}

// ---- ResizableTabbedGroup ----

std::unique_ptr<TabbedGroup> ResizableTabbedGroup::Create(const Node* element, const std::string& name,
                                                          SShared& context)
{
    // The group is handled through two unrelated base classes, so the second pointer is taken
    // before the object moves into the TabbedGroup pointer. Moving a unique_ptr leaves the object
    // where it is, so the pointer stays valid.
    std::unique_ptr<TabbedGroup> group;
    ResizableTabbedGroupBase* resizing = nullptr;
    const std::int32_t paramId = DefaultParamId(element, name, context);
    const auto* defaults = element->first_node("default");
    if (defaults != nullptr && defaults->first_attribute("param") != nullptr)
    {
        auto controlled = std::make_unique<ResizableTabbedGroupControlled>(name, context.mParamControllerGenerator,
                                                                           paramId);
        resizing = controlled.get();
        group = std::move(controlled);
    }
    else
    {
        auto plain = std::make_unique<ResizableTabbedGroup>(name);
        resizing = plain.get();
        group = std::move(plain);
    }
    group->InitFromXML(element, name, context);
    // The base must be known before the pages are set up, or activating the default page would
    // have nothing to fit.
    resizing->InitResizingFromXML(element, context);
    SetUpTabbedGroup(*group, element, name, context);
    return group;
}

ResizableTabbedGroup::ResizableTabbedGroup(const std::string& name)
    : TabbedGroup(name), ResizableTabbedGroupBase(static_cast<ISmartComponentListener&>(*this))
{
}

void ResizableTabbedGroup::SetActive(int index, bool byClick)
{
    TabbedGroup::SetActive(index, byClick);
    // Groups of one page are fitted in SetSinglePageState instead, where the off component can be
    // the one to fit.
    if (mPages.size() >= 2)
        ResizeBase(FirstComponentOf(mPages, static_cast<size_t>(index)));
}

void ResizableTabbedGroup::SetSinglePageState(bool on)
{
    TabbedGroup::SetSinglePageState(on);
    ResizeBase(on ? FirstComponentOf(mPages, 0) : mOffComponent);
}

void ResizableTabbedGroup::AfterClickActivation(int index)
{
    if (mPages.size() >= 2)
        ResizeBase(FirstComponentOf(mPages, static_cast<size_t>(index)));
}

void ResizableTabbedGroup::onComponentResized(SmartComponent* component)
{
    // The group listens to the base as well, so this test also keeps a resize made by ResizeBase
    // from being taken for a page's.
    if (component != nullptr && component == ReferenceComponent(mPages, mOffComponent))
        ResizeBase(component);
}

void ResizableTabbedGroup::onComponentBeingDeleted(SmartComponent* component)
{
    if (!ForgetBase(component))
        TabbedGroup::onComponentBeingDeleted(component);
}

void ResizableTabbedGroup::onAllGUILoaded()
{
    CheckOneComponentPerPage(mPages, mName);
}

// ---- ResizableTabbedGroupControlled ----

ResizableTabbedGroupControlled::ResizableTabbedGroupControlled(const std::string& name,
                                                               IParameterControllerGenerator* generator,
                                                               std::int32_t paramId)
    : TabbedGroupControlled(name, generator, paramId),
      ResizableTabbedGroupBase(static_cast<ISmartComponentListener&>(*this))
{
}

// In a group of one page, item 0 stands for off and any other item for the page. With several
// pages a negative index leaves the base as it is, while one past the end fits it to a null page.
void ResizableTabbedGroupControlled::FitToIndex(int index)
{
    if (mPages.size() == 1)
        ResizeBase(index == 0 ? mOffComponent : FirstComponentOf(mPages, 0));
    else if (index >= 0)
        ResizeBase(FirstComponentOf(mPages, static_cast<size_t>(index)));
}

void ResizableTabbedGroupControlled::UpdateViewFromModel(std::int32_t paramId)
{
    // The inherited update switches the pages first; the fit then uses the index the parameter
    // holds now.
    TabbedGroupControlled::UpdateViewFromModel(paramId);
    FitToIndex(GetParamIndex());
}

void ResizableTabbedGroupControlled::AfterClickActivation(int index)
{
    FitToIndex(index);
}

void ResizableTabbedGroupControlled::onComponentResized(SmartComponent* component)
{
    if (component != nullptr && component == ReferenceComponent(mPages, mOffComponent))
        ResizeBase(component);
}

void ResizableTabbedGroupControlled::onComponentBeingDeleted(SmartComponent* component)
{
    if (!ForgetBase(component))
        TabbedGroup::onComponentBeingDeleted(component);
}
} // namespace JuceVelmoraLib
