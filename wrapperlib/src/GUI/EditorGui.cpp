// Builds the editor's root view from the GUI description.

#include "wrapperlib/src/GUI/EditorGui.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "basictools/CLog.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace WrapperLib
{
using JuceVelmoraLib::DeclarativeUI::UIBuilder;

namespace
{
// Goes up once per object in Build and down in the destructor, where mBuilt keeps an object that
// never built from being subtracted.
std::atomic<int> sBuiltCount {0};
} // namespace

EditorGui::EditorGui() = default;

EditorGui::~EditorGui()
{
    // The builder refers to the root: it goes first.
    mBuilder.reset();
    mRoot.reset();
    if (mBuilt)
        sBuiltCount.fetch_sub(1);
}

int EditorGui::BuiltCount()
{
    return sBuiltCount.load();
}

std::string EditorGui::VersionMismatchText(const std::string& pluginVersion, const std::string& resourcesVersion)
{
    return "The instrument version (" + pluginVersion + ") does not match its resources version (" + resourcesVersion +
           ").\n\nTo resolve this issue:\n" + "- Open the Velmora Depot and go to 'My Preferences > 'Folders'\n" +
           "- Make sure the VST paths matches the plugin folder defined in your DAW.\n" +
           "- Reinstall the instrument from the Velmora Depot with the 'Reinstall' button.";
}

namespace
{
// A missing attribute and text without a leading number both give 0, which the callers take as no
// size.
int IntAttribute(const xml_tools::Node& element, const char* name)
{
    const auto* attribute = element.first_attribute(name);
    return attribute != nullptr ? std::atoi(std::string(xml_tools::ValueOf(*attribute)).c_str()) : 0;
}

struct PlannedResolution
{
    int mWidth = 0;
    int mHeight = 0;
};

// Maps a value in [0, 1] to the nearest index: with 4 entries, 0.5 gives 1.5, rounded to index 2.
// Values outside the range are clamped, and NaN or infinity gives the last entry. An empty list
// gives 0, which is no valid index, so callers check for entries first.
size_t IndexOfValue(float value, size_t count)
{
    if (count <= 1 || !std::isfinite(value))
        return count == 0 ? 0 : count - 1;
    const float position = std::clamp(value, 0.0f, 1.0f) * static_cast<float>(count - 1);
    return std::min(static_cast<size_t>(std::lround(position)), count - 1);
}
} // namespace

// Repeats the builder's choice of resolution on the bare XML. A change to the rules on one side
// has to be made on the other, or the planned size no longer matches the built GUI.
std::pair<int, int> EditorGui::PlannedSize(const std::string& descriptionFile, std::optional<float> storedSize,
                                           float currentSize, std::optional<Display> display)
{
    std::unique_ptr<xml_tools::XmlDocument> document;
    try
    {
        xml_tools::LoadXmlFromFile(std::filesystem::path(descriptionFile), document);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Warning, "GUI description unreadable for its size: ", e.what());
        document.reset();
    }
    const xml_tools::Node* root = document != nullptr ? document->mRoot : nullptr;
    if (root == nullptr)
        return {kFallbackWidth, kFallbackHeight};
    std::vector<PlannedResolution> list;
    const xml_tools::Node* resolutions = root->first_node("resolutions");
    // As the builder reads it: an included file's resolutions take the section's place.
    std::unique_ptr<xml_tools::XmlDocument> included;
    // The included document is declared outside this block because resolutions ends up pointing
    // into it. When the file cannot be read or has no name, the list stays empty; entries beside
    // the "xmlfile" node are not used instead.
    if (const xml_tools::Node* file = resolutions != nullptr ? resolutions->first_node("xmlfile") : nullptr)
    {
        const xml_tools::Attribute* name = file->first_attribute("filename");
        try
        {
            if (name != nullptr)
                xml_tools::LoadXmlFromFile(std::filesystem::path(descriptionFile).parent_path() /
                                               std::string(xml_tools::ValueOf(*name)),
                                           included);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Warning, "GUI resolutions file unreadable for its size: ", e.what());
            included.reset();
        }
        resolutions = included != nullptr && included->mRoot != nullptr ? included->mRoot->first_node("resolutions")
                                                                        : nullptr;
    }
    if (resolutions != nullptr)
        for (const xml_tools::Node* entry = resolutions->first_node("r"); entry != nullptr;
             entry = entry->next_sibling("r"))
        {
            const PlannedResolution resolution {IntAttribute(*entry, "w"), IntAttribute(*entry, "h")};
            // Entries without a positive width and height are dropped, so the indexes below count
            // the usable entries, in file order.
            if (resolution.mWidth > 0 && resolution.mHeight > 0)
                list.push_back(resolution);
        }
    if (!list.empty())
    {
        // As the build chooses: the stored size, else the fit to the display; then no larger than the display.
        PlannedResolution chosen = list.back();
        if (storedSize)
            chosen = list[IndexOfValue(*storedSize, list.size())];
        else if (display)
        {
            // A current size that fits is kept even when a larger entry would fit too.
            const PlannedResolution& current = list[IndexOfValue(currentSize, list.size())];
            if (current.mWidth <= display->mWidth && current.mHeight <= display->mHeight)
                chosen = current;
            else
            {
                chosen = list.front();
                // The last entry that passes wins, which is the largest when the list ascends. The
                // width limit is multiplied by the display's scale here, so the check below may
                // still cut the result. Example: on a 1920 x 1080 display of scale 1.5, with 800 x
                // 450, 1600 x 900 and 2400 x 1050, this loop takes 2400 x 1050, as 2400 is within
                // 2880; the next check finds it wider than 1920 and settles on 1600 x 900.
                for (const PlannedResolution& entry : list)
                    if (static_cast<float>(entry.mWidth) <= static_cast<float>(display->mWidth) * display->mScale &&
                        entry.mHeight <= display->mHeight)
                        chosen = entry;
            }
        }
        // Applies to a stored size as well. When no entry fits, the first one is taken although it
        // exceeds the display.
        if (display && (chosen.mWidth > display->mWidth || chosen.mHeight > display->mHeight))
        {
            chosen = list.front();
            for (const PlannedResolution& entry : list)
                if (entry.mWidth <= display->mWidth && entry.mHeight <= display->mHeight)
                    chosen = entry;
        }
        return {chosen.mWidth, chosen.mHeight};
    }
    // Reached when no usable resolution was found; both dimensions must be positive to count.
    if (const xml_tools::Node* components = root->first_node("components"))
    {
        const int width = IntAttribute(*components, "w");
        const int height = IntAttribute(*components, "h");
        if (width > 0 && height > 0)
            return {width, height};
    }
    return {kFallbackWidth, kFallbackHeight};
}

void EditorGui::Build(const std::string& descriptionFile, const BuilderFactory& factory,
                      const std::string& pluginVersion, const std::string& resourcesVersion)
{
    if (mBuilt)
        return;
    // Set before the work starts, so a build that fails is neither repeated nor left out of the
    // count.
    mBuilt = true;
    sBuiltCount.fetch_add(1);
    if (mRootFactory)
        mRoot = mRootFactory();
    // The root must exist before the builder, which is made on it and refers to it.
    if (mRoot == nullptr)
        mRoot = std::make_unique<JucedViewComp>();
    try
    {
        mBuilder = factory ? factory(*mRoot) : nullptr;
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
    }
    // Covers a missing factory, one that returned null and one that threw. From here on mBuilder
    // is not null, and the lines below use it unchecked.
    if (mBuilder == nullptr)
        mBuilder = std::make_unique<UIBuilder>(nullptr, nullptr, mRoot.get(), 0);
    mBuilder->SetOptions(kBuilderOptions);
    try
    {
        mLoaded = mBuilder->BuildUIFromXML(descriptionFile, nullptr);
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
        // A failed build does not return early: the root still needs a size, and the loaded signal
        // still has to go out.
        mLoaded = false;
    }
    if (!mLoaded)
        CLOG("gui", LogLevel::Error, "GUI build failed: ", mBuilder->GetLastError());
    // Comes after the build, so the mismatch text replaces a build error as the stored one; the
    // build's own error is already in the log. mLoaded keeps its value.
    if (pluginVersion != resourcesVersion)
    {
        const std::string text = VersionMismatchText(pluginVersion, resourcesVersion);
        CLOG("init", LogLevel::Error, text);
        mBuilder->SetLastError(text);
    }
    // Until a display chooses a resolution, the GUI has the size of its reference (last) resolution.
    const auto& resolutions = mBuilder->GetContext().mResolutions;
    if ((mRoot->getWidth() <= 0 || mRoot->getHeight() <= 0) && !resolutions.empty())
        mBuilder->SetResolution(resolutions.back().mName);
    // Checked again, because the list may be empty or the resolution may have left the root
    // without a size.
    if (mRoot->getWidth() <= 0 || mRoot->getHeight() <= 0)
        mRoot->SetSize(kFallbackWidth, kFallbackHeight);
    // Comes last, so that receivers find the root sized and the error text final. It also fires
    // after a failed build; IsLoaded tells the two apart.
    mRoot->mGuiLoaded();
}
} // namespace WrapperLib
