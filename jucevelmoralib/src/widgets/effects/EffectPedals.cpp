/*
 * Shows a pedal followed by a row of effect slots and draws the cables that join the occupied
 * ones. Create reads the attributes and builds the object, and UpdateAfterChildrenLoading then
 * sorts the child views and prepares a cable for each possible connection up front. After that,
 * UpdateViewFromModel reads the parameters' item indices, places the effect views and calls
 * UpdateCables, which merely switches visibility. Positions tie it together: 0 is the pedal and s
 * + 1 is slot s, and the cable lists are indexed by them. Item index 0 stands for an unoccupied
 * position.
 */
#include "jucevelmoralib/src/widgets/effects/EffectPedals.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/ViewParameters.h"
#include "jucevelmoralib/src/widgets/effects/ModuleManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace JuceVelmoraLib
{
namespace
{
const char* const kMethod = "Velmora::JuceVelmoraLib::EffectPedals::UpdateAfterChildrenLoading";
} // namespace

EffectPedals::EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, const EffectPedalsAttributes& attributes)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mImages(attributes)
{
    // The ids are the routing, the first pedal, then at least one slot. nb-slots counts the
    // pedal's position too, so nb-slots 4 needs five ids: routing, pedal and three slots.
    if (paramIds.size() < 3 || static_cast<std::int32_t>(paramIds.size()) - 1 != attributes.mSlotCount)
        throw Velmora::CException("effect-pedals " + name + ": the parameter list does not match nb-slots", __FILE__,
                                  __LINE__);
    // Still a width in pixels here; UpdateAfterChildrenLoading turns it into a fraction once the
    // component's width is known.
    mSlotFraction = static_cast<float>(attributes.mSlotWidth);
    mNoStompCable = std::make_unique<SmartComponent>("No Stomp Cable");
    mNoStompDirectCable = std::make_unique<SmartComponent>("No Stomp Direct Cable");
    mRoutingId = paramIds[0];
    mFirstPedalId = paramIds[1];
    mSlotIds.assign(paramIds.begin() + 2, paramIds.end());
    mPositionCount = static_cast<std::int32_t>(paramIds.size()) - 1;
}

EffectPedals::~EffectPedals() = default;

void EffectPedals::ReadAttributes(EffectPedalsAttributes& record, const rapidxml::xml_node<char>* element,
                                  DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // Optional attributes: a missing one leaves its image path or list empty, which MakeCable
    // later treats as a missing image.
    const auto text = [&](const char* name) {
        const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, element, style);
        return attribute == nullptr ? std::optional<std::string>()
                                    : std::optional<std::string>(context.SubstituteConstants(attribute->value()));
    };
    const auto required = [&](const char* name) {
        const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, element, style);
        if (attribute == nullptr)
            throw Velmora::CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
        return std::string(attribute->value());
    };
    // Must be read before the image series below, whose lengths depend on it. std::stoi throws if
    // the text does not start with a number.
    record.mSlotCount = std::stoi(required("nb-slots"));
    record.mSlotWidth = XMLUtils::GetRequiredAttributeWithMax<int>(
        "slot-width", element, style, context.mDoubleConstants, "", std::numeric_limits<int>::max());
    if (const auto in = text("cable-in-img-path"))
        record.mInCableImage = *in + "1.png";
    // Expands a base path into numbered files: base "out" with count 3 gives out1.png, out2.png
    // and out3.png.
    const auto series = [&](const char* name, int count, std::vector<std::string>& out) {
        if (const auto base = text(name))
            for (int i = 1; i <= count; ++i)
                out.push_back(*base + std::to_string(i) + ".png");
    };
    series("cable-out-img-path", record.mSlotCount, record.mOutCableImages);
    series("cable-direct-out-img-path", record.mSlotCount, record.mDirectOutCableImages);
    // One image fewer than positions, since links are chosen by distance: four positions can be at
    // most three apart.
    series("cable-link-img-path", record.mSlotCount - 1, record.mLinkCableImages);
    if (const auto none = text("cable-nostomp-img-path"))
        record.mNoStompImage = *none + ".png";
    if (const auto none = text("cable-nostomp-direct-img-path"))
        record.mNoStompDirectImage = *none + ".png";
}

EffectPedals* EffectPedals::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);
    EffectPedalsAttributes record;
    ReadAttributes(record, element, context);
    std::vector<std::int32_t> ids;
    std::vector<std::string> names;
    // The order of ids matters, as the constructor assigns their roles by place in the list.
    FullParamList(parameters, ids, names);
    return new EffectPedals(name, parameters.mGenerator, ids, record);
}

std::int32_t EffectPedals::ItemIndexOf(std::int32_t paramId)
{
    return GetParamController(paramId).GetItemIndex();
}

// Creates a cable and enters it in list even when its image fails, so that list indices keep
// matching positions. A non-null result has been released from its unique_ptr, so the caller has
// to pass it to Place; on failure the cable stays hidden and owned by mUnplacedCables, which keeps
// the pointer in list valid.
DeclarativeUI::SmartComponent* EffectPedals::MakeCable(std::vector<SmartComponent*>& list, const std::string& name,
                                                       const std::string& image, const char* missing)
{
    auto cable = std::make_unique<SmartComponent>(name);
    SmartComponent* raw = cable.get();
    list.push_back(raw);
    if (image.empty() || !cable->SetImagePath("bg-image", image, false) || !cable->GetImage("bg-image").isValid())
    {
        CLOG("init", LogLevel::Error, missing, image, kMethod, __LINE__);
        cable->setVisible(false);
        mUnplacedCables.push_back(std::move(cable));
        return nullptr;
    }
    cable.release();
    return raw;
}

void EffectPedals::Place(SmartComponent& cable, int x, int y, int width, int height, bool toBack)
{
    cable.setBounds(x, y, width, height);
    AddNamedChild(&cable);
    cable.setVisible(true);
    if (toBack)
    {
        // Index 0 is the back of the z-order, so cables placed this way lie behind those added
        // earlier.
        addAndMakeVisible(cable, 0);
        cable.toBack();
    }
    else
    {
        // In front of the other cables, behind the always-on-top views.
        addAndMakeVisible(cable);
    }
}

// Meant to run once after loading: a second run would divide mSlotFraction again and append the
// views and cables a second time.
void EffectPedals::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // This loop has to finish before any cable is placed, because Place adds named children itself
    // and the cables would otherwise become always-on-top as well.
    for (const NamedChild& child : GetNamedChildren())
    {
        // The order of the children becomes the item index used in UpdateViewFromModel. A name
        // containing both words counts as a pedal.
        if (child.mName.find("Pedal") != std::string::npos)
            mPedalViews.push_back(child.mChild.get());
        else if (child.mName.find("Effect") != std::string::npos)
            mEffectViews.push_back(child.mChild.get());
        child.mChild->setVisible(false);
        child.mChild->setAlwaysOnTop(true);
    }
    const int w = getWidth();
    // With slot-width 250 and a width of 1000 the fraction is 0.25, so slot positions later scale
    // with the width. Width 0 gives 0 instead of a division by zero.
    mSlotFraction = w > 0 ? mSlotFraction / static_cast<float>(w) : 0.0f;
    // One list for each position that can start a link; the last position has no successor and
    // needs none.
    mLinkCables.assign(static_cast<size_t>(std::max(0, mPositionCount - 1)), {});
    if (mPedalViews.empty())
    {
        CLOG("init", LogLevel::Error, "The list of pedals is empty ", kMethod, __LINE__);
        return;
    }
    // s is the slot width in pixels again; r and y0, the first pedal's right edge and top, anchor
    // the cables.
    const int s = static_cast<int>(static_cast<float>(w) * mSlotFraction);
    const SmartComponent& pedal = *mPedalViews.front();
    const int r = pedal.getX() + pedal.getWidth();
    const int y0 = pedal.getY();
    // An index outside the list yields an empty path, which MakeCable reports and handles instead
    // of reading out of bounds.
    const auto at = [](const std::vector<std::string>& list, int index) {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                      : std::string();
    };
    for (int k = 0; k < mPositionCount; ++k)
    {
        if (SmartComponent* in = MakeCable(mInCables, "In Cable " + std::to_string(k), mImages.mInCableImage,
                                           "There is no background image for the IN cable "))
        {
            const juce::Image image = in->GetImage("bg-image");
            // Subtracting the image height fixes the bottom edge at y0 + s / 6 whatever the image
            // size: with s 250, y0 300 and height 200, y is 141 and the bottom 341.
            Place(*in, static_cast<int>(static_cast<float>(w) * mSlotFraction * static_cast<float>(k)),
                  s / 6 - image.getHeight() + y0, image.getWidth(), image.getHeight(), false);
        }
        // The entry for target j lands at index j - k - 1 of list k, the same formula UpdateCables
        // uses. A link from 1 to 3 has index 1 and so uses the second image.
        for (int j = k + 1; j < mPositionCount; ++j)
            if (SmartComponent* link = MakeCable(
                    mLinkCables[static_cast<size_t>(k)], "Link Cable " + std::to_string(k) + " to " + std::to_string(j),
                    at(mImages.mLinkCableImages, j - k - 1), "There is no background image for the link cable "))
            {
                const juce::Image image = link->GetImage("bg-image");
                Place(*link,
                      static_cast<int>(static_cast<float>(w) * mSlotFraction * static_cast<float>(k) +
                                       static_cast<float>(r - s / 2)),
                      y0 - s / 4, image.getWidth(), image.getHeight(), false);
            }
        const std::string outName = "Out Cable " + std::to_string(k);
        if (SmartComponent* out = MakeCable(mOutCables, outName, at(mImages.mOutCableImages, k),
                                            "There is no background image for the out cable "))
        {
            const juce::Image image = out->GetImage("bg-image");
            // The bounds' origin is the same for each k; what differs between positions is the
            // image.
            Place(*out, r - s / 2, y0 - s / 3 - 12, image.getWidth() + 20, image.getHeight() + 10, false);
        }
        // Shares its name with the normal out cable, which is why ShownCables adds a prefix to
        // tell them apart.
        if (SmartComponent* direct = MakeCable(mDirectOutCables, outName, at(mImages.mDirectOutCableImages, k),
                                               "There is no background image for the direct out cable "))
        {
            const juce::Image image = direct->GetImage("bg-image");
            Place(*direct, r - s / 2, y0 - s / 3 - 12, image.getWidth() + 20, image.getHeight() + 10, true);
        }
    }
    // On failure the unique_ptr keeps the cable and placed is not written; UpdateCables tests
    // these pointers for null before using them.
    const auto prepareNoStomp = [&](std::unique_ptr<SmartComponent>& owned, SmartComponent*& placed,
                                    const std::string& image, const char* missing, int x) {
        if (image.empty() || !owned->SetImagePath("bg-image", image, false) || !owned->GetImage("bg-image").isValid())
        {
            CLOG("init", LogLevel::Error, missing, image, kMethod, __LINE__);
            return false;
        }
        const juce::Image picture = owned->GetImage("bg-image");
        placed = owned.release();
        Place(*placed, x, (2 * s) / 5 + 8, picture.getWidth() + 20, picture.getHeight() + 10, true);
        return true;
    };
    if (!prepareNoStomp(
            mNoStompCable, mNoStomp, mImages.mNoStompImage, "There is no background image for the no stomp cable ",
            static_cast<int>(2.0f * mSlotFraction * static_cast<float>(w) + static_cast<float>(s / 3)) + 128))
        return;
    prepareNoStomp(mNoStompDirectCable, mNoStompDirect, mImages.mNoStompDirectImage,
                   "There is no background image for the no stomp direct cable ",
                   static_cast<int>(2.0f * mSlotFraction * static_cast<float>(w) + 30.0f) + 128);
}

void EffectPedals::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // The base layout has just run, so the effect views are moved back to their slots here. The -1
    // stands for no particular parameter and skips the duplicate check; before the views are
    // collected there is nothing to place.
    if (!mPedalViews.empty() && !mEffectViews.empty())
        UpdateViewFromModel(-1);
}

void EffectPedals::UpdateViewFromModel(std::int32_t p)
{
    Guarded("UpdateViewFromModel", [&] {
        // An effect has a single view and so cannot appear in two slots: the slot just changed
        // keeps it and others holding it go back to 0. If slots hold 3, 5, 0 and the second
        // changes to 3, the result is 0, 3, 0.
        if (std::find(mSlotIds.begin(), mSlotIds.end(), p) != mSlotIds.end())
        {
            const std::int32_t i = ItemIndexOf(p);
            for (const std::int32_t other : mSlotIds)
                if (other != p && ItemIndexOf(other) == i)
                    SetValueOf(other, 0.0f, false);
        }
        for (SmartComponent* view : mPedalViews)
            view->setVisible(false);
        // Hiding all pedals first means an index outside the list leaves none visible.
        const std::int32_t pedal = ItemIndexOf(mFirstPedalId);
        if (pedal >= 0 && static_cast<size_t>(pedal) < mPedalViews.size())
            mPedalViews[static_cast<size_t>(pedal)]->setVisible(true);
        for (SmartComponent* view : mEffectViews)
            view->setVisible(false);
        const int w = getWidth();
        for (size_t s = 0; s < mSlotIds.size(); ++s)
        {
            const std::int32_t e = ItemIndexOf(mSlotIds[s]);
            if (e < 0 || static_cast<size_t>(e) >= mEffectViews.size())
                continue;
            SmartComponent* view = mEffectViews[static_cast<size_t>(e)];
            // The + 1 skips the pedal's position. With width 1000 and fraction 0.25, slot index 1
            // starts at 510; y and size stay as they were.
            const int x = static_cast<int>(static_cast<float>(w) * mSlotFraction * static_cast<float>(s + 1)) + 10;
            view->setBounds(x, view->getY(), view->getWidth(), view->getHeight());
            view->setVisible(true);
        }
        // Comes after duplicates were cleared, because it reads the item indices again.
        UpdateCables();
        repaint();
    });
}

// Rebuilds the occupied positions in ascending order, hides all cables and then shows one chain:
// in, links between neighbours, out. Positions 0, 2 and 3 show In Cable 0, the links 0 to 2 and 2
// to 3, and the out cable of 3.
void EffectPedals::UpdateCables()
{
    mActivePositions.clear();
    if (ItemIndexOf(mFirstPedalId) != 0)
        mActivePositions.push_back(0);
    for (size_t s = 0; s < mSlotIds.size(); ++s)
        if (ItemIndexOf(mSlotIds[s]) != 0)
            mActivePositions.push_back(static_cast<std::int32_t>(s) + 1);
    const auto hideAll = [](std::vector<SmartComponent*>& list) {
        for (SmartComponent* cable : list)
            cable->setVisible(false);
    };
    hideAll(mInCables);
    hideAll(mOutCables);
    hideAll(mDirectOutCables);
    for (auto& list : mLinkCables)
        hideAll(list);
    for (SmartComponent* cable : {mNoStomp, mNoStompDirect})
        if (cable != nullptr)
            cable->setVisible(false);
    // The bounds check matters when loading stopped early for lack of pedals and the lists stayed
    // empty.
    const auto show = [](std::vector<SmartComponent*>& list, std::int32_t index) {
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            list[static_cast<size_t>(index)]->setVisible(true);
    };
    // Routing index 0 selects the direct variants of the out and no-stomp cables.
    const bool direct = ItemIndexOf(mRoutingId) == 0;
    if (!mActivePositions.empty())
    {
        show(mInCables, mActivePositions.front());
        for (size_t i = 1; i < mActivePositions.size(); ++i)
        {
            const std::int32_t a = mActivePositions[i - 1];
            // Turns the target position into its place in list a: from 0 to 2 is index 1. Since
            // the positions ascend, the result is never negative.
            if (a >= 0 && static_cast<size_t>(a) < mLinkCables.size())
                show(mLinkCables[static_cast<size_t>(a)], mActivePositions[i] - a - 1);
        }
        show(direct ? mDirectOutCables : mOutCables, mActivePositions.back());
        return;
    }
    // With nothing occupied, a single cable stands in for the whole chain, provided its image was
    // loaded.
    if (SmartComponent* none = direct ? mNoStompDirect : mNoStomp)
    {
        none->setVisible(true);
        none->toBack();
    }
}

std::vector<std::string> EffectPedals::ShownCables() const
{
    std::vector<std::string> shown;
    const auto collect = [&](const std::vector<SmartComponent*>& list, const char* prefix) {
        // The parent test leaves out cables that were never placed. isVisible reads the cable's
        // own flag, so the result does not depend on whether the window is on screen.
        for (const SmartComponent* cable : list)
            if (cable->isVisible() && cable->getParentComponent() == this)
                shown.push_back(prefix + cable->GetNameUtf8());
    };
    collect(mInCables, "");
    for (const auto& list : mLinkCables)
        collect(list, "");
    collect(mOutCables, "");
    collect(mDirectOutCables, "direct ");
    for (const SmartComponent* cable : {mNoStomp, mNoStompDirect})
        if (cable != nullptr && cable->isVisible())
            shown.push_back(cable->GetNameUtf8());
    return shown;
}
} // namespace JuceVelmoraLib
