/*
 * Reads the list of GUI sizes, with names such as 90%, and switches the GUI between them. The
 * other methods that step or fit the size pick a name and hand it to SetResolution, which stores
 * it, updates the size parameter, selects the image set, resizes the root and tells the listeners.
 * The order of the list carries meaning: the searches take it as running from small to large, and
 * the last entry is both the reference for the scale factor and the fallback for unknown names.
 */
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <climits>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using xml_tools::NameOf;

constexpr std::string_view kMismatch = "The resolutions node doesn't match the size parameter: ";

// A name such as "90%": a decimal integer followed by exactly one character.
std::optional<int> PercentOf(const std::string& name)
{
    // The last character is dropped unchecked and the rest must be a whole number: 90% gives 90,
    // 12.5% and a lone % give nothing. A minus sign is accepted, so callers that need a positive
    // number test for it.
    if (name.size() < 2)
        return std::nullopt;
    int value = 0;
    const char* end = name.data() + name.size() - 1;
    const auto [stop, error] = std::from_chars(name.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<float> ToolkitDisplayScale(const juce::Component& root)
{
    // The display under the centre of the root decides, so a window across two screens takes the
    // scale of the one holding its middle.
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
        root.getScreenBounds().getCentre());
    if (display == nullptr)
        return std::nullopt;
    return static_cast<float>(display->scale);
}

const ResolutionEntry* FindEntry(const std::vector<ResolutionEntry>& list, const std::string& name)
{
    for (const ResolutionEntry& entry : list)
        if (entry.mName == name)
            return &entry;
    return nullptr;
}

// The list's size stands for not found; callers must compare before indexing.
size_t PositionOf(const std::vector<ResolutionEntry>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].mName == name)
            return i;
    return list.size();
}
} // namespace

// Replaces the list, so a null element leaves it empty. When a size parameter exists, its items
// must match the entries in number, names and order, or the build throws.
bool UIBuilder::BuildResolutionsNode(const Node* element)
{
    auto& list = mContext.mResolutions;
    list.clear();
    if (element == nullptr)
        return true;
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(*child) == "xmlfile")
        {
            ReadIncludedResolutionsFile(child);
            // An included file ends the reading: entries after it in this element are ignored.
            break;
        }
        ResolutionEntry entry;
        entry.mName = XMLUtils::GetRequiredAttribute("name", child, nullptr, "");
        entry.mPath = XMLUtils::GetOptionalAttribute("path", child, nullptr, entry.mName);
        entry.mWidth = XMLUtils::GetRequiredAttributeWithMax<int>("w", child, nullptr, mContext.mDoubleConstants, "",
                                                                  INT_MAX);
        entry.mHeight = XMLUtils::GetRequiredAttributeWithMax<int>("h", child, nullptr, mContext.mDoubleConstants, "",
                                                                   INT_MAX);
        list.push_back(std::move(entry));
    }
    if (mContext.mResolutionParamId == -1)
        return true;

    IParameterController* controller = SizeParamController();
    if (controller == nullptr)
        THROW_CEXCEPTION("No parameter controller for the size parameter");
    const std::vector<std::string> items = controller->GetItems();
    // The counts first: an empty list has no last entry to take the image set from.
    if (items.size() != list.size())
        THROW_CEXCEPTION(std::string(kMismatch) + "The number of resolutions is not the same.");
    SetImageSize(list.back().mPath);
    // The order matters as much as the names, because SetResolution turns an entry's position in
    // this list into the parameter's value.
    for (size_t i = 0; i < list.size(); ++i)
        if (items[i] != list[i].mName)
            THROW_CEXCEPTION(std::string(kMismatch) + "Got \"" + items[i] + "\" in param, \"" + list[i].mName +
                             "\" in resolution node.");
    return true;
}

void UIBuilder::SetResolution(const std::string& name)
{
    // Setting the parameter, resizing or a listener may lead back here; such a nested call is
    // dropped.
    if (mResolutionChangeRunning)
        return;
    mResolutionChangeRunning = true;
    // While the view changes size for the new resolution, widgets skip their resize animations.
    const juce::Component::SafePointer<ViewComp> view(dynamic_cast<ViewComp*>(mRoot));
    if (view != nullptr)
        view->mChangingResolution = true;
    const Velmora::ScopeExit changed([this, &view] {
        if (view != nullptr)
            view->mChangingResolution = false;
        mResolutionChangeRunning = false;
    });
    const auto& list = mContext.mResolutions;
    // Compared before the name is overwritten in the next line.
    const bool sizeChanged = name != mContext.mCurrentResolution;
    mContext.mCurrentResolution = name;
    const size_t position = PositionOf(list, name);
    // An unknown name is still stored as current, but it just gives the root the last entry's
    // size: parameter, image set and listeners are left out. An empty name does so without a log
    // entry.
    if (position == list.size())
    {
        if (!name.empty())
            CLOG_AT("gui", LogLevel::Error, "Resolution ", name, " not found in UIBuilder");
        if (!list.empty() && mRoot != nullptr)
            mRoot->setSize(list.back().mWidth, list.back().mHeight);
    }
    else
    {
        if (mContext.mResolutionParamId != -1 && mContext.mBuilderIndex == 0)
            if (IParameterController* controller = SizeParamController())
            {
                const int steps = controller->GetItemCount() - 1;
                // Positions are spread evenly over 0 to 1: with three items, position 1 gives 1 /
                // 2 = 0.5. A single item would divide by zero, hence the fixed 0.
                const float target = steps == 0 ? 0.0f : static_cast<float>(position) / static_cast<float>(steps);
                if (controller->GetValue() != target)
                    controller->SetValue(target, false);
            }
        // The image set is switched before the root changes size, so that the resize already meets
        // the new set.
        SelectImageSetForResolution();
        UpdateRootCompSize();
        // The pictures' copies scaled for the size left are not drawn again.
        if (sizeChanged)
            ForgetScaledCopies();
        // The running flag is still set here, so a listener cannot start another change.
        for (const auto& listener : mResolutionListeners)
            listener();
    }
}

void UIBuilder::UpdateRootCompSize()
{
    const auto& list = mContext.mResolutions;
    const ResolutionEntry* entry = FindEntry(list, mContext.mCurrentResolution);
    if (entry == nullptr)
        return;
    const auto invalid = [](const std::string& name) {
        CLOG_AT("gui", LogLevel::Error, "Resolution ", name, " Invalid name, should be of type 90% ");
    };
    // Zero and negative percentages are refused, here and for the reference below, which keeps the
    // factor positive and the division defined.
    const std::optional<int> percent = PercentOf(entry->mName);
    if (!percent.has_value() || *percent <= 0)
    {
        invalid(entry->mName);
        return;
    }
    if (mContext.mBuilderIndex != 0)
        return;
    const std::optional<int> reference = PercentOf(list.back().mName);
    if (!reference.has_value() || *reference <= 0)
    {
        invalid(list.back().mName);
        return;
    }
    // With 200% as the last entry, 90% gives 90 / 200 = 0.45, and the last entry itself gives 1.
    const float factor = static_cast<float>(*percent) / static_cast<float>(*reference);
    mContext.mScaleFactor = factor;
    if (mRoot != nullptr)
    {
        // The factor is stored before SetSize, so that layout done during the resize uses the new
        // one.
        if (ScaleContext* scale = mRoot->FindScaleContext())
            scale->mScaleFactor = factor;
        mRoot->SetSize(entry->mWidth, entry->mHeight);
    }
    ALookAndFeel::GetInstance()->ScaleDefaultFont(factor);
}

// Takes the first set in the list with enough pixels for the current size on this display. At 100%
// on a display of scale 2, a 100% set counts as 100 / 2 = 50 and is passed over, while a 200% set
// gives 100 and is taken. If none suffices, the last entry's set is used.
void UIBuilder::SelectImageSetForResolution()
{
    const auto& list = mContext.mResolutions;
    const ResolutionEntry* entry = FindEntry(list, mContext.mCurrentResolution);
    if (entry == nullptr || mRoot == nullptr)
        return;
    const std::optional<int> percent = PercentOf(entry->mName);
    if (!percent.has_value())
        return;
    const std::optional<float> scale = mDisplayScaleQuery ? mDisplayScaleQuery(*mRoot) : ToolkitDisplayScale(*mRoot);
    if (!scale.has_value() || *scale <= 0.0f)
        return;
    std::string choice = list.back().mPath;
    for (const ResolutionEntry& candidate : list)
    {
        // The set's size is read from the path, which may differ from the entry's name; paths not
        // of that form are skipped.
        const std::optional<int> size = PercentOf(candidate.mPath);
        if (size.has_value() && static_cast<float>(*size) / *scale >= static_cast<float>(*percent))
        {
            choice = candidate.mPath;
            break;
        }
    }
    if (mFollowResolutionImages)
        SetImageSize(choice);
}

void UIBuilder::SetImageSize(const std::string& size)
{
    if (mImageSizeListener)
        mImageSizeListener(size);
    else
        VelmoraImageManager::GetInstance()->SetSizeVariable(size);
}

bool UIBuilder::SetNextResolution()
{
    const auto& list = mContext.mResolutions;
    const size_t position = PositionOf(list, mContext.mCurrentResolution);
    // The empty list is tested first because size() - 1 would wrap around. An unknown current name
    // has the position size() and stops here too.
    if (list.empty() || position >= list.size() - 1)
        return false;
    // A size larger than the screen would be cut or squashed: the zoom stops at the largest that fits.
    if (!FitsSizeLimit(list[position + 1].mName))
    {
        CLOG("gui", LogLevel::Info, "Resolution ", list[position + 1].mName, " is larger than the screen");
        return false;
    }
    SetResolution(list[position + 1].mName);
    return true;
}

bool UIBuilder::SetPreviousResolution()
{
    const auto& list = mContext.mResolutions;
    const size_t position = PositionOf(list, mContext.mCurrentResolution);
    // Position 0 is the first entry or an empty list. From an unknown name the position is size(),
    // so the step leads to the last entry, whose size the root was given.
    if (position < 1)
        return false;
    SetResolution(list[position - 1].mName);
    return true;
}

bool UIBuilder::FitsSizeLimit(const std::string& name) const
{
    const ResolutionEntry* entry = FindEntry(mContext.mResolutions, name);
    if (entry == nullptr)
        return false;
    const SizeLimit limit = mSizeLimitQuery ? mSizeLimitQuery() : std::nullopt;
    // The limits are inclusive, and without a limit each listed size fits.
    return !limit || (entry->mWidth <= limit->first && entry->mHeight <= limit->second);
}

bool UIBuilder::FitResolutionToLimit()
{
    const SizeLimit limit = mSizeLimitQuery ? mSizeLimitQuery() : std::nullopt;
    return limit && FitResolutionWithin(limit->first, limit->second);
}

// Changes the size when the current one is too large or unknown, and answers whether it did. With
// 800 x 600, 1200 x 900 and 1600 x 1200 in the list, a limit of 1300 x 1000 gives 1200 x 900: the
// last fitting entry wins, and the first is used when none fits.
bool UIBuilder::FitResolutionWithin(int width, int height)
{
    const auto& list = mContext.mResolutions;
    const ResolutionEntry* current = FindEntry(list, mContext.mCurrentResolution);
    if (list.empty() || (current != nullptr && current->mWidth <= width && current->mHeight <= height))
        return false;
    std::string name = list.front().mName;
    for (const ResolutionEntry& entry : list)
        if (entry.mWidth <= width && entry.mHeight <= height)
            name = entry.mName;
    // Reached when nothing fits and the first entry is already current; repeated calls then change
    // nothing.
    if (current != nullptr && current->mName == name)
        return false;
    CLOG("gui", LogLevel::Notice, "Resolution ", mContext.mCurrentResolution, " does not fit ", width, " x ", height,
         ": ", name, " instead");
    SetResolution(name);
    return true;
}

// The size held by the parameter has priority and just has to be smaller than the screen.
// Otherwise the width must also stay below the given share: with 1920 and a factor of 0.5, an
// entry 900 wide qualifies and one of 960 does not.
void UIBuilder::FitResolutionToScreen(int screenWidth, int screenHeight, float factor)
{
    const auto& list = mContext.mResolutions;
    if (list.empty())
        return;
    if (mContext.mResolutionParamId != -1)
        if (IParameterController* controller = SizeParamController())
            if (const int index = controller->GetItemIndex(); index >= 0 && static_cast<size_t>(index) < list.size())
            {
                const ResolutionEntry& entry = list[static_cast<size_t>(index)];
                if (entry.mWidth < screenWidth && entry.mHeight < screenHeight)
                {
                    SetResolution(entry.mName);
                    return;
                }
            }
    // The first entry is the answer when none qualifies, so a non-empty list leads to a resolution
    // being set.
    std::string name = list.front().mName;
    for (const ResolutionEntry& entry : list)
        if (static_cast<float>(entry.mWidth) < static_cast<float>(screenWidth) * factor && entry.mHeight < screenHeight)
            name = entry.mName;
    SetResolution(name);
}
} // namespace JuceVelmoraLib::DeclarativeUI
