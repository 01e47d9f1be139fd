#include "jucevelmoralib/src/BaseLookAndFeel.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/XMLReader.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace JuceVelmoraLib
{
namespace
{
using juce::ComboBox;
using juce::PopupMenu;
using juce::ScrollBar;

static_assert(PopupMenu::backgroundColourId == 0x1000700 && PopupMenu::textColourId == 0x1000600 &&
              PopupMenu::headerTextColourId == 0x1000601 && PopupMenu::highlightedBackgroundColourId == 0x1000900 &&
              PopupMenu::highlightedTextColourId == 0x1000800);
static_assert(ScrollBar::backgroundColourId == 0x1000300 && ScrollBar::thumbColourId == 0x1000400);
static_assert(ComboBox::backgroundColourId == 0x1000B00 && ComboBox::textColourId == 0x1000A00 &&
              ComboBox::buttonColourId == 0x1000D00 && ComboBox::arrowColourId == 0x1000E00 &&
              ComboBox::outlineColourId == 0x1000C00);

// Toolkit colour ids with a fixed value in the library's scheme.
const std::pair<int, std::uint32_t> kFixedColours[] = {
    {juce::TextButton::buttonColourId, 0xFF111111u},
    {juce::TextButton::textColourOffId, 0xFFFFFFFFu},
    {juce::TextButton::textColourOnId, 0xFF99B9E7u},
    {ComboBox::outlineColourId, 0x00000000u},
    {juce::Label::textColourId, 0xFFD3D3D3u},
    {juce::TextEditor::backgroundColourId, 0xFF000000u},
    {juce::TextEditor::outlineColourId, 0xFF808080u},
    {juce::TextEditor::focusedOutlineColourId, 0xFFD3D3D3u},
    {juce::TextEditor::shadowColourId, 0xFF555555u},
    {juce::TextEditor::highlightColourId, 0xFFFFFFFFu},
    {juce::TextEditor::highlightedTextColourId, 0xFF000000u},
    {juce::TextEditor::textColourId, 0xFFFFFFFFu},
    {juce::CaretComponent::caretColourId, 0xFFFFFFFFu},
    {juce::TooltipWindow::backgroundColourId, 0xFF103D6Au},
    {juce::TooltipWindow::textColourId, 0xFFD3D3D3u},
    {juce::TooltipWindow::outlineColourId, 0xFF9AE6FFu},
    {juce::Slider::textBoxOutlineColourId, 0x00000000u},
};

// Toolkit colour ids taken from the colour table.
const std::pair<int, const char*> kTableColours[] = {
    {PopupMenu::backgroundColourId, "popupmenu-bg"},
    {PopupMenu::headerTextColourId, "popupmenu-header-color"},
    {PopupMenu::textColourId, "popupmenu-text"},
    {PopupMenu::highlightedBackgroundColourId, "popupmenu-active-bg"},
    {PopupMenu::highlightedTextColourId, "popupmenu-active-text"},
    {PopupMenuSeparatorColourId, "popupmenu-separator-color"},
    {ScrollBar::backgroundColourId, "scrollbar-bg"},
    {ScrollBar::thumbColourId, "scrollbar-thumb"},
};

// The number a text starts with (blanks and a plus sign skipped), 0 when it starts with none. The decimal
// point is a point whatever the host's locale.
float LeadingNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0f;
    return static_cast<float>(value);
}

std::string AttributeOf(const rapidxml::xml_node<char>* element, const char* name)
{
    return XMLUtils::GetRequiredAttribute(name, element, nullptr, "");
}

// Keeps the file on the list of files being read while it is read.
class IncludeScope
{
public:
    IncludeScope(std::vector<std::string>& includes, const std::string& path) : mIncludes(includes)
    {
        std::error_code error;
        std::string key = std::filesystem::weakly_canonical(path, error).string();
        if (key.empty())
            key = path;
        if (std::find(includes.begin(), includes.end(), key) != includes.end())
            THROW_CEXCEPTION("Include cycle: " + path);
        if (includes.size() >= BaseLookAndFeel::kMaxIncludeDepth)
            THROW_CEXCEPTION("Nesting too deep: " + path);
        includes.push_back(key);
    }
    ~IncludeScope() { mIncludes.pop_back(); }
    IncludeScope(const IncludeScope&) = delete;
    IncludeScope& operator=(const IncludeScope&) = delete;

private:
    std::vector<std::string>& mIncludes;
};
} // namespace

const std::vector<std::pair<std::string, std::vector<int>>>& CustomisableColours()
{
    static const std::vector<std::pair<std::string, std::vector<int>>> table = {
        {"popupmenu-bg", {PopupMenu::backgroundColourId}},
        {"popupmenu-text", {PopupMenu::textColourId}},
        {"popupmenu-active-bg", {PopupMenu::highlightedBackgroundColourId}},
        {"popupmenu-active-text", {PopupMenu::highlightedTextColourId}},
        {"popupmenu-header-color", {PopupMenu::headerTextColourId}},
        {"popupmenu-separator-color", {PopupMenuSeparatorColourId}},
        {"scrollbar-bg", {ScrollBar::backgroundColourId}},
        {"scrollbar-thumb", {ScrollBar::thumbColourId}},
        {"combobox-bg", {ComboBox::backgroundColourId}},
        {"combobox-text", {ComboBox::textColourId, ComboBox::buttonColourId, ComboBox::arrowColourId}},
    };
    return table;
}

const std::vector<int>& CopiedColourIds()
{
    static const std::vector<int> ids = {
        PopupMenu::backgroundColourId,
        PopupMenu::headerTextColourId,
        PopupMenu::textColourId,
        PopupMenu::highlightedBackgroundColourId,
        PopupMenu::highlightedTextColourId,
        ScrollBar::backgroundColourId,
        ScrollBar::thumbColourId,
        juce::TextButton::buttonColourId,
        juce::TextButton::textColourOffId,
        juce::TextButton::textColourOnId,
        ComboBox::outlineColourId,
        ComboBox::backgroundColourId,
        ComboBox::textColourId,
        ComboBox::buttonColourId,
        ComboBox::arrowColourId,
        juce::Label::textColourId,
        juce::TextEditor::backgroundColourId,
        juce::TextEditor::outlineColourId,
        juce::TextEditor::focusedOutlineColourId,
        juce::TextEditor::shadowColourId,
        juce::TextEditor::highlightColourId,
        juce::TextEditor::highlightedTextColourId,
        juce::TextEditor::textColourId,
        juce::CaretComponent::caretColourId,
        juce::TooltipWindow::backgroundColourId,
        juce::TooltipWindow::textColourId,
        juce::TooltipWindow::outlineColourId,
        juce::Slider::textBoxOutlineColourId,
    };
    return ids;
}

BaseLookAndFeel::BaseLookAndFeel(std::string name) : mName(std::move(name))
{
    BaseLookAndFeel::ApplyColourScheme();
    mSettings.mConstants = {
        {"combo-roundedcorner", 5.0f},           {"combo-two-triangles", 0.0f},   {"combo-txt-padding", 2.0f},
        {"scrollbar-roundedcorner", 0.0f},       {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 32.0f},
        {"popupmenu-rounded-corner-size", 0.0f},
    };
    mSettings.mStrings = {{"popupmenu-submenu-icon", ""}, {"popupmenu-tick-icon", ""}};
    SetUpCloseButtonImages();
}

BaseLookAndFeel::BaseLookAndFeel(std::string name, const juce::LookAndFeel& source) : BaseLookAndFeel(std::move(name))
{
    for (const int id : CopiedColourIds())
        setColour(id, source.findColour(id));
    if (const auto* base = dynamic_cast<const BaseLookAndFeel*>(&source))
        mSettings = base->mSettings;
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

void BaseLookAndFeel::SetUpCloseButtonImages()
{
    juce::Font font;
    try
    {
        font = GetBrandFont();
    }
    catch (const std::exception& e)
    {
        // The close button then shows the glyph's box; the look and feel stays usable.
        CLOG("description", LogLevel::Error, e.what());
    }
    const juce::Colour colours[] = {juce::Colours::white, juce::Colours::white.darker(0.3f),
                                    juce::Colours::white.darker(0.6f)};
    for (std::size_t i = 0; i < mCloseButtonImages.size(); ++i)
    {
        juce::DrawableText& image = mCloseButtonImages[i];
        image.setFont(font, false);
        image.setBoundingBox(juce::Parallelogram<float>({0.0f, 0.0f}, {60.0f, 0.0f}, {0.0f, 60.0f}));
        image.setFontHeight(60.0f);
        image.setText(juce::String::charToString(juce::juce_wchar(0xE905)));
        image.setColour(colours[i]);
    }
}

void BaseLookAndFeel::ApplyColourScheme()
{
    AColour& table = *AColour::GetInstance();
    for (const auto& [id, name] : kTableColours)
        setColour(id, table.GetColour(name));
    for (const auto& [id, argb] : kFixedColours)
        setColour(id, juce::Colour(argb));
}

bool BaseLookAndFeel::InitFromXMLWithDefaults(const rapidxml::xml_node<char>* element, const BasicShared& context)
{
    return InitFromXML(element, context, [this](const std::string& name, juce::Colour colour) {
        const auto& table = CustomisableColours();
        const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == name; });
        if (entry == table.end())
            THROW_CEXCEPTION("Colour " + name +
                             " is not a part of the colors available for look'n'feel "
                             "customization.");
        for (const int id : entry->second)
            setColour(id, colour);
    });
}

bool BaseLookAndFeel::InitFromXML(const rapidxml::xml_node<char>* element, const BasicShared& context,
                                  ColourCallback callback)
{
    if (element == nullptr)
        return true;
    for (const rapidxml::xml_node<char>* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string tag(child->name(), child->name_size());
        if (tag == "xmlfile")
            ReadIncludedFile(child, context, callback);
        else if (tag == "user_togglebutton")
            mSettings.mUseToolkitToggleButton = false;
        else if (tag == "colour")
        {
            const std::string name = AttributeOf(child, "name");
            AttributeOf(child, "value");
            callback(name, AColour::GetColourFromAttribute(XMLUtils::FindAttribute("value", child, nullptr), context));
        }
        else if (tag == "constants")
        {
            const std::string name = AttributeOf(child, "name");
            const std::string value = AttributeOf(child, "value");
            const auto found = mSettings.mConstants.find(name);
            if (found == mSettings.mConstants.end())
                THROW_CEXCEPTION("Attribute " + name + " not initialized on lookandfeel CTOR");
            found->second = LeadingNumber(value);
        }
        else if (tag == "string")
        {
            const std::string name = AttributeOf(child, "name");
            const std::string value = AttributeOf(child, "value");
            const auto found = mSettings.mStrings.find(name);
            if (found == mSettings.mStrings.end())
                THROW_CEXCEPTION("Attribute " + name + " not initialized on lookandfeel <string>");
            found->second = value;
        }
        else
            THROW_CEXCEPTION("[XML] Invalid Node in LookAndFeel: " + tag);
    }
    return true;
}

void BaseLookAndFeel::ReadIncludedFile(const rapidxml::xml_node<char>* entry, const BasicShared& context,
                                       const ColourCallback& callback)
{
    const std::string file = XMLUtils::ResolveConstants(context, AttributeOf(entry, "filename"));
    std::string folder;
    const bool found = Velmora::Resources::GetInstance()->FindFile(file, folder, true);
    const std::string path = found ? folder + file : std::string();
    CLOG("gui", LogLevel::Info, "Read xmlfilecomponent ", path);
    if (!found)
        return;
    const IncludeScope scope(mIncludes, path);
    Velmora::XMLReader reader(path);
    if (!reader.mLoaded || reader.mRoot == nullptr)
        THROW_CEXCEPTION("Node (rootnode in file " + path + ") required not defined ");
    if (const rapidxml::xml_node<char>* lookAndFeel = reader.mRoot->first_node("lookandfeel"))
        InitFromXML(lookAndFeel, context, callback);
}

juce::Font BaseLookAndFeel::GetIconFont()
{
    return AFont::GetInstance()->GetIconFont();
}

juce::Font BaseLookAndFeel::GetDefaultFont()
{
    return AFont::GetInstance()->GetDefaultFont(GetConstant("popupmenu-item-height"));
}

juce::Font BaseLookAndFeel::GetBrandFont()
{
    return AFont::GetInstance()->GetBrandFont();
}

void BaseLookAndFeel::SetPopupMenuFont(const juce::Font& font)
{
    if (!(font == mSettings.mFont))
        mSettings.mFont = font;
}

void BaseLookAndFeel::ScaleDefaultFont(float factor)
{
    const juce::Font font = GetDefaultFont();
    mSettings.mFont = font.withHeight(font.getHeight() * factor);
}

float BaseLookAndFeel::GetConstant(const std::string& name) const
{
    const auto found = mSettings.mConstants.find(name);
    return found != mSettings.mConstants.end() ? found->second : 0.0f;
}

const std::string& BaseLookAndFeel::GetString(const std::string& name) const
{
    static const std::string empty;
    const auto found = mSettings.mStrings.find(name);
    return found != mSettings.mStrings.end() ? found->second : empty;
}
} // namespace JuceVelmoraLib
