/*
 * Builds a list of like elements by copying one hidden template child as often as asked. Loading
 * finds the template and calls Resize, which adds through EmplaceBack or takes away through
 * RemoveBack; the same operations are offered as slots to signals. EmplaceBack copies the
 * template's tree, prefixes each name with the element's index and wires the described connections
 * inside the copy. RelayoutFrom then fits the list's height to its elements, and mRelayouting
 * keeps the resizing this causes from starting it again. mElements holds plain pointers, while the
 * named child records own the elements.
 */
#include "jucevelmoralib/src/widgets/containers/DynaList.h"

#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/misc/Spinner.h"
#include "jucevelmoralib/src/widgets/dialogs/StatusBars.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/displays/Shadower.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <climits>

namespace JuceVelmoraLib
{
using DeclarativeUI::Flex;
using DeclarativeUI::SmartComponent;

DynaListAttributes DynaListAttributes::Read(const rapidxml::xml_node<char>* element, const std::string& listName,
                                            DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    DynaListAttributes a;
    a.mTemplateName = XMLUtils::GetRequiredStringAttribute(context, "template-comp", element, style, listName);
    a.mPadding = XMLUtils::GetOptionalAttributeWithMax<int>("padding", element, style, 0, context.mDoubleConstants,
                                                            INT_MAX);
    a.mInitialCount = XMLUtils::GetOptionalAttributeWithMax<unsigned>("initial-nb-elem", element, style, 0u,
                                                                      context.mDoubleConstants, UINT_MAX);
    // Any value other than "grid" gives a vertical list.
    a.mDisplay = XMLUtils::GetOptionalStringAttribute(context, "display", element, style, "vertical") == "grid"
                     ? Grid
                     : Vertical;
    // The connections are only noted here, with the names as the template has them. ConnectElement
    // adds the prefix for each element.
    if (const rapidxml::xml_node<char>* signals = element->first_node("signals"))
        for (const rapidxml::xml_node<char>* connect = signals->first_node("connect"); connect != nullptr;
             connect = connect->next_sibling("connect"))
        {
            const auto required = [&](const char* name) {
                return XMLUtils::GetRequiredStringAttribute(context, name, connect, nullptr, "connect");
            };
            Connection c;
            c.mSource = required("src");
            c.mSignal = required("signal");
            c.mDestination = required("dest");
            c.mSlot = required("slot");
            a.mConnections.push_back(std::move(c));
        }
    return a;
}

DynaList::DynaList(const std::string& name, const DynaListAttributes& attributes)
    : Flex(name), DynaListAttributes(attributes)
{
    // Elements keep their own size: their records are taken while the list grows around them.
    mFullSizeFromRelative = false;
}

// The slots made in CreateSlot capture this, so connections are cut while the list's members still
// exist.
DynaList::~DynaList()
{
    DisconnectAll();
}

DynaList* DynaList::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context)
{
    auto list = std::make_unique<DynaList>(name, DynaListAttributes::Read(element, name, context));
    // A vertical list leaves the placing to Flex as a column. A grid needs none of these settings,
    // because RelayoutFrom sets its positions directly.
    if (list->mDisplay == Vertical)
    {
        list->SetDirection(Flex::Column);
        list->SetAlignContent(0);
        list->SetJustifyContent(4);
        list->mChildrenTakeFullWidth = true;
    }
    return list.release();
}

// Hook for derived lists with element kinds of their own. Null means "not mine", and
// MakeCopyOfKind then makes a plain SmartComponent; a returned component becomes the caller's
// property.
SmartComponent* DynaList::CreateCustomElement(SmartComponent&, const std::string&)
{
    return nullptr;
}

// Registers a slot by name and returns true once it is handled; other names are left to Flex.
bool DynaList::CreateSlot(const std::string& name)
{
    if (name == "Resize")
    {
        RegisterSlot<void(std::int32_t)>(name, std::function<void(std::int32_t)>([this](int n) { Resize(n); }));
        return true;
    }
    if (name == "EmplaceBack")
    {
        RegisterSlot<void()>(name, std::function<void()>([this] { EmplaceBack(); }));
        return true;
    }
    if (name == "DeleteBack")
    {
        RegisterSlot<void()>(name, std::function<void()>([this] { DeleteBack(); }));
        return true;
    }
    return Flex::CreateSlot(name);
}

void DynaList::UpdateAfterChildrenLoading()
{
    // The false limits the search to direct children, as the error text below says.
    mTemplate = FindChild(mTemplateName, false);
    if (mTemplate == nullptr)
        throw Velmora::CException(GetNameUtf8() + ": can't find template_comp '" + mTemplateName +
                                      "'. Must be a direct child of " + GetNameUtf8() + ".",
                                  __FILE__, __LINE__);
    // The template stays a child as the model for later copies, but is not shown itself.
    mTemplate->setVisible(false);
    // A larger count would turn negative in the cast, and Resize would take that as zero.
    Resize(static_cast<int>(std::min(mInitialCount, static_cast<unsigned>(INT_MAX))));
}

// Takes the last element off at once but destroys it later from the message loop, since the call
// may come from a signal of a button inside that very element. The list must not be empty. The
// child record gives the element up first, and only then does the unique_ptr take it over.
void DynaList::RemoveBack()
{
    SmartComponent* element = mElements.back();
    mElements.pop_back();
    Flex::RemoveNamedChild(element);
    std::unique_ptr<SmartComponent> owned(element);
    if (juce::Component* parent = element->getParentComponent())
        parent->removeChildComponent(element);
    mRemoved.push_back(std::move(owned));
    // The list may be deleted before the message arrives; the safe pointer then skips the call.
    juce::MessageManager::callAsync([self = juce::Component::SafePointer<DynaList>(this)] {
        if (self != nullptr)
            self->DestroyRemoved();
    });
}

// The swap empties mRemoved before the first destructor runs, so code reached from there meets an
// empty vector. After several removals the first message destroys the whole batch and the later
// ones find nothing.
void DynaList::DestroyRemoved()
{
    std::vector<std::unique_ptr<SmartComponent>> removed;
    removed.swap(mRemoved);
}

// A negative count is taken as 0. Going from 5 to 2 removes elements 4, 3 and 2 and then lays out
// once from element 1, while growing lays out after each new element.
void DynaList::Resize(int count)
{
    const int n = std::max(count, 0);
    const int k = static_cast<int>(mElements.size());
    if (n < k)
    {
        while (static_cast<int>(mElements.size()) > n)
            RemoveBack();
        RelayoutFrom(std::max(static_cast<int>(mElements.size()) - 1, 0));
    }
    else if (n > k)
    {
        mElements.reserve(static_cast<size_t>(n));
        for (int i = k; i < n; ++i)
            EmplaceBack();
    }
}

void DynaList::DeleteBack()
{
    if (!mElements.empty())
        RemoveBack();
    RelayoutFrom(std::max(static_cast<int>(mElements.size()) - 1, 0));
}

// Appends a copy of the template and lays it out. With three elements present, a template "Row"
// becomes "3Row"; the number comes from the current count, so it is used again after a removal.
// The template must have been found already.
void DynaList::EmplaceBack()
{
    const int index = static_cast<int>(mElements.size());
    const std::string prefix = std::to_string(index);
    std::unique_ptr<SmartComponent> copy = CopyComponent(*mTemplate, prefix);
    SmartComponent* element = copy.get();
    element->setVisible(true);
    addAndMakeVisible(element);
    // The element joins the list and the child records before it is finished, so its setup already
    // finds it in place. The handler below has to undo each of these steps.
    mElements.push_back(element);
    AddNamedChild(copy.release());
    try
    {
        element->UpdateAfterChildrenLoading();
        element->SetScaleContext(FindScaleContext());
        ConnectElement(*element, prefix);
    }
    catch (...)
    {
        // A half-made element leaves nothing behind.
        mElements.pop_back();
        removeChildComponent(element);
        Flex::DeleteNamedChild(element);
        throw;
    }
    RelayoutFrom(index);
}

// Both ends of a connection are looked up with this element's prefix, in the element itself or
// among its descendants. "Del" in element 3 means "3Del", so one element's signal does not reach
// another element's slot.
void DynaList::ConnectElement(SmartComponent& element, const std::string& prefix)
{
    const auto find = [&](const std::string& name) -> SmartComponent* {
        const std::string full = prefix + name;
        if (full == element.GetNameUtf8())
            return &element;
        return element.FindChild(full, true);
    };
    for (const Connection& c : DynaListAttributes::mConnections)
    {
        SmartComponent* source = find(c.mSource);
        if (source == nullptr)
            throw Velmora::CException(GetNameUtf8() + ": can't find signal src " + prefix + c.mSource, __FILE__,
                                      __LINE__);
        SmartComponent* destination = find(c.mDestination);
        if (destination == nullptr)
            throw Velmora::CException(GetNameUtf8() + ": can't find signal dest " + prefix + c.mDestination, __FILE__,
                                      __LINE__);
        DeclarativeUI::SignalConnector(*source, *destination).Connect(c.mSignal, c.mSlot);
    }
}

// The first matching test wins, and dynamic_cast also accepts derived classes. A class derived
// from Button is thus copied as a plain Button, and CreateCustomElement is asked only about kinds
// that none of the tests before it accept. A new test for a derived class must stand above that of
// its base.
std::unique_ptr<SmartComponent> DynaList::MakeCopyOfKind(SmartComponent& source, const std::string& name)
{
    if (auto* button = dynamic_cast<Button*>(&source))
        return std::make_unique<Button>(name, button->mIsToggle);
    if (auto* shadower = dynamic_cast<Shadower*>(&source))
    {
        // The template keeps its sizes relative to its height; the copy takes them in pixels.
        const float h = static_cast<float>(source.getHeight());
        // With a source 40 high, an mRadius of 0.1 becomes 4 pixels. The height is read at the
        // moment of copying, so a later change of the template does not reach this copy.
        return std::make_unique<Shadower>(name, shadower->mOffsetX * h, shadower->mOffsetY * h, shadower->mRadius * h,
                                          shadower->mAlpha, shadower->mClipShadow, shadower->mToggleMode);
    }
    if (dynamic_cast<ProgressBar*>(&source) != nullptr)
        return std::make_unique<ProgressBar>(name);
    if (auto* spinner = dynamic_cast<Spinner*>(&source))
        return std::make_unique<Spinner>(name, spinner->GetPeriod());
    if (dynamic_cast<DeclarativeUI::SmartComponentMouseGroup*>(&source) != nullptr)
        return std::make_unique<DeclarativeUI::SmartComponentMouseGroup>(name);
    if (dynamic_cast<Flex*>(&source) != nullptr)
        return std::make_unique<Flex>(name);
    if (SmartComponent* custom = CreateCustomElement(source, name))
        return std::unique_ptr<SmartComponent>(custom);
    return std::make_unique<SmartComponent>(name);
}

// Copies a component and, by recursion, its named children, giving each the same prefix. Children
// are finished from the innermost outwards. The topmost copy does not get its
// UpdateAfterChildrenLoading here; EmplaceBack calls it once the copy is part of the list.
std::unique_ptr<SmartComponent> DynaList::CopyComponent(SmartComponent& source, const std::string& prefix)
{
    std::unique_ptr<SmartComponent> copy = MakeCopyOfKind(source, prefix + source.GetNameUtf8());
    copy->setBounds(source.getBounds());
    copy->CopyAttributesFrom(source);
    copy->mFlexItem = source.mFlexItem;
    for (const auto& drawable : source.GetExtraDrawables())
        copy->AddExtraDrawable(SmartComponent::CopyDrawable(drawable.get()));
    for (const NamedChild& record : source.GetNamedChildren())
    {
        if (record.mChild == nullptr)
            continue;
        std::unique_ptr<SmartComponent> child = CopyComponent(*record.mChild, prefix);
        SmartComponent* raw = child.get();
        // Visibility is copied for each child, and addChildComponent, unlike addAndMakeVisible,
        // leaves it as set.
        raw->setVisible(record.mChild->isVisible());
        copy->addChildComponent(raw);
        copy->AddNamedChild(child.release());
        raw->UpdateAfterChildrenLoading();
        raw->SetScaleContext(FindScaleContext());
    }
    // A copied Flex gets its step after loading only now, when its children are in it. The context
    // passed is an empty one.
    if (auto* flex = dynamic_cast<Flex*>(copy.get()))
    {
        DeclarativeUI::SShared fresh;
        flex->InitAfterAllGUILoaded(fresh);
    }
    return copy;
}

// Fits the list to its elements after a change at the given index. A vertical list is measured as
// a whole; a grid keeps the elements before the index where they are.
void DynaList::RelayoutFrom(int index)
{
    // The cast drops the fraction: a padding of 5 at a scale of 1.5 gives 7 pixels.
    const int pad = static_cast<int>(static_cast<float>(mPadding) * GetScaleFactor());
    if (mElements.empty() && index == 0)
    {
        setSize(getWidth(), pad);
        return;
    }
    // setSize below can come back here through LayoutChildren or OnChildResized; the flag stops
    // that second pass. An index outside the list is ignored.
    if (mRelayouting || index < 0 || index >= static_cast<int>(mElements.size()))
        return;
    mRelayouting = true;
    // Resizing may run listeners that delete the list, so members are touched afterwards only if
    // it still exists.
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mDisplay == Vertical)
    {
        // Hidden elements take no room. Three visible ones 20 high with a padding of 5 give 5 + 3
        // * 25 = 80.
        int height = pad;
        for (SmartComponent* element : mElements)
            if (element->isVisible())
                height += element->getHeight() + pad;
        setSize(getWidth(), std::max(height, 1));
        if (self == nullptr)
            return;
        Flex::UpdateLayout();
    }
    else
    {
        // Columns are spaced by the template's width, whatever the width of the single element.
        const int tw = mTemplate != nullptr ? mTemplate->getWidth() : 0;
        int x = pad;
        int y = pad;
        if (index > 0)
        {
            const SmartComponent* previous = mElements[static_cast<size_t>(index - 1)];
            y = previous->getY();
            // Goes on to the right of the element before the changed one; the loop below wraps to
            // a new row if that is too far.
            x = previous->getX() + tw + pad;
        }
        const SmartComponent* last = nullptr;
        for (size_t i = static_cast<size_t>(index); i < mElements.size(); ++i)
        {
            SmartComponent* element = mElements[i];
            const SmartComponent* before = i > 0 ? mElements[i - 1] : nullptr;
            // With a width of 100, a template 30 wide and a padding of 5, elements start at 5 and
            // 40; the next would end at 75 + 30 = 105 and so opens a new row. The first element
            // never wraps, so a list narrower than one column still places it.
            if (x + tw > getWidth() && i > 0 && before != nullptr)
            {
                x = pad;
                y = before->getBottom() + pad;
            }
            if (element->isVisible())
            {
                element->setTopLeftPosition(x, y);
                x = element->getX() + tw + pad;
            }
            last = element;
        }
        if (last != nullptr)
            setSize(getWidth(), std::max(last->getBottom() + pad, 1));
    }
    if (self != nullptr)
        mRelayouting = false;
}

// Flex can ask for a layout while the children are still being built; without a template there is
// nothing to place yet.
void DynaList::UpdateLayout()
{
    if (mTemplate == nullptr)
        return;
    if (mDisplay == Vertical)
        Flex::UpdateLayout();
    else if (!mRelayouting)
        RelayoutFrom(0);
}

// Lays out the elements first, so that the size signals report the height that results. Each step
// that can run listeners is followed by a check that the list still exists.
void DynaList::LayoutChildren()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Nothing to place before the template is known: the description's children are still being built.
    if (mTemplate != nullptr)
        RelayoutFrom(0);
    if (self == nullptr)
        return;
    UpdateDrawableBounds();
    EmitInt(BuiltInSignal::HeightChanged, getHeight());
    if (self != nullptr)
        EmitInt(BuiltInSignal::WidthChanged, getWidth());
}

// Size changes made by a running layout are ignored. An element that changes by itself moves those
// after it, so the layout restarts at its index; other children, such as the template, go to Flex.
void DynaList::OnChildResized(SmartComponent* child)
{
    if (mRelayouting)
        return;
    const auto found = std::find(mElements.begin(), mElements.end(), child);
    if (found != mElements.end())
        RelayoutFrom(static_cast<int>(found - mElements.begin()));
    else
        Flex::OnChildResized(child);
}
} // namespace JuceVelmoraLib
