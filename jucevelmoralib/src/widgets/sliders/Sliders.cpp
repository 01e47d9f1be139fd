/*
 * Turns a slider element into a slider object through a two-level lookup: a view key selects a
 * table of entries, and a feature-set key selects the creation function in that table.
 * CreateSlider takes both keys from the element or its predefined style, calls the function found
 * and records the names used if the shared state asks for it. The table functions are called
 * through one constant list, and lookups by key reuse their results from a static cache. The name
 * predicates keep their own list of strings, so a new view has to be entered in both places.
 */
#include "jucevelmoralib/src/widgets/sliders/Sliders.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

#include "basictools/CException.h"

#include <array>
#include <span>

namespace JuceVelmoraLib
{
// Declared outside the unnamed namespace below because the definitions need external linkage in
// JuceVelmoraLib.
std::span<const SliderEntry> SliderTable_slider();
std::span<const SliderEntry> SliderTable_softbar();
std::span<const SliderEntry> SliderTable_curveslopeslider();
std::span<const SliderEntry> SliderTable_imageslider();
std::span<const SliderEntry> SliderTable_imagetextslider();
std::span<const SliderEntry> SliderTable_textslider();
std::span<const SliderEntry> SliderTable_softknob();
std::span<const SliderEntry> SliderTable_softimageknob();
std::span<const SliderEntry> SliderTable_slidingknob();

namespace
{
struct ViewTable
{
    std::string_view mKey;
    std::span<const SliderEntry> (*mTable)();
};

// The size is deduced, so a new view needs just one more row here plus its declaration above.
constexpr std::array kViews {
    ViewTable {"slider", &SliderTable_slider},
    ViewTable {"softbar", &SliderTable_softbar},
    ViewTable {"curveslopeslider", &SliderTable_curveslopeslider},
    ViewTable {"imageslider", &SliderTable_imageslider},
    ViewTable {"imagetextslider", &SliderTable_imagetextslider},
    ViewTable {"textslider", &SliderTable_textslider},
    ViewTable {"softknob", &SliderTable_softknob},
    ViewTable {"softimageknob", &SliderTable_softimageknob},
    ViewTable {"slidingknob", &SliderTable_slidingknob},
};

// Gives null for an unknown key. Otherwise the pointer leads into a static array and stays valid
// after the call.
const std::span<const SliderEntry>* FindView(std::string_view key)
{
    // The tables are asked once.
    static const std::array<std::span<const SliderEntry>, kViews.size()> tables = [] {
        std::array<std::span<const SliderEntry>, kViews.size()> result;
        // Same index order as kViews, which lets the search below use the position of the key as
        // the position of the table.
        for (size_t i = 0; i < kViews.size(); ++i)
            result[i] = kViews[i].mTable();
        return result;
    }();
    for (size_t i = 0; i < kViews.size(); ++i)
        if (kViews[i].mKey == key)
            return &tables[i];
    return nullptr;
}
} // namespace

bool IsSliderViewName(std::string_view name)
{
    return name == "softknob" || name == "softimageknob" || name == "slidingknob" || name == "imageslider" ||
           name == "textslider" || name == "imagetextslider" || name == "curveslopeslider";
}

bool IsSliderElementName(std::string_view name)
{
    return name == "slider" || name == "softbar" || IsSliderViewName(name);
}

std::unique_ptr<ISlider> CreateSlider(const rapidxml::xml_node<char>* node, const std::string& name,
                                      juce::Component* parent, DeclarativeUI::SShared& shared,
                                      IMidiConfigManager* midiConfig)
{
    const auto* style = shared.GetPredefinedStyleNode(node);
    std::string viewKey(node->name(), node->name_size());
    // Only the generic element can be redirected by "view": <slider view="softknob"> gives the key
    // "softknob", while a softknob element keeps its own name whatever its "view" says.
    if (viewKey == "slider")
        viewKey = XMLUtils::GetOptionalStringAttribute(shared, "view", node, style, viewKey);
    const std::string typeText = XMLUtils::GetOptionalStringAttribute(shared, "type", node, style, {});
    // A missing type and the type "slider" both mean no feature set and are looked up under the
    // empty key.
    const bool plain = typeText.empty() || typeText == "slider";
    const std::string typeKey = plain ? std::string() : typeText;

    const std::span<const SliderEntry>* view = FindView(viewKey);
    // Stays null when the view is unknown or none of its entries has the key. The loop does not
    // stop at a match, so the last of several equal keys would win.
    SliderCreateFunction create = nullptr;
    if (view != nullptr)
        for (const SliderEntry& entry : *view)
            if (entry.mFeatureSetKey == typeKey)
                create = entry.mCreate;
    if (create == nullptr)
    {
        if (plain)
            THROW_CEXCEPTION("ISlider: view unknown:'" + viewKey + "'");
        THROW_CEXCEPTION("ISlider: slider unknown. view:'" + viewKey + "', type='" + typeKey + "'");
    }
    std::unique_ptr<ISlider> slider;
    try
    {
        slider = create(node, name, parent, shared, midiConfig);
    }
    catch (const Velmora::CException&)
    {
        // Passed on unchanged; other standard exceptions are converted below.
        throw;
    }
    catch (const std::exception& e)
    {
        THROW_CEXCEPTION(e.what());
    }
    // Reached only after a successful creation, so a slider that threw leaves no names behind. For
    // the view "softbar", no type records "softbar" and the type "slider" records
    // "slider_softbar".
    if (shared.mRecordUsedComponents)
    {
        shared.mUsedComponentNames.insert("ISlider");
        // The kind names the type as written, "slider" included.
        shared.mUsedComponentNames.insert(typeText.empty() ? viewKey : typeText + "_" + viewKey);
    }
    return slider;
}

std::size_t BuildEverySliderAttributeTable(const std::function<const ISlider&(std::string_view viewKey)>& sliderOfView)
{
    std::size_t built = 0;
    for (const ViewTable& view : kViews)
    {
        // Asked once per view; the reference must stay valid while all entries of that view are
        // built.
        const ISlider& slider = sliderOfView(view.mKey);
        for (const SliderEntry& entry : view.mTable())
        {
            const AttributeTable table = entry.mBuildTable(slider);
            // A table with an empty name is built but not counted.
            built += table.GetName().empty() ? 0 : 1;
        }
    }
    return built;
}
} // namespace JuceVelmoraLib
