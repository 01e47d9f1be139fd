// The widget preview: frames a component text, inlines its styles, substitutes constants and builds it.

#include "jucevelmoralib/src/BasicUI/WidgetPreviewBuilder.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/Resources.h"
#include "basictools/StringConstants.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

namespace JuceVelmoraLib
{
namespace
{
// Turns the text of one component and its styles into a small framed GUI and shows it inside the
// preview component. Update clears the preview, has the XML generated and parsed, centres it and
// lets a builder from the preset manager build it; failures are logged and shown as text in the
// preview. GenerateXml works on plain text, and the order of its steps matters, since constants
// must also reach the attributes that styles bring in. The old components must go before their
// builder, and the parsed document is kept in a member while the builder is in use.
constexpr const char* kHeader = R"(<components title="GUI" x="0" y="0" w="PW" h="PH">)";
constexpr const char* kFooter =
    R"(<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="PW" h="PH" hide="1" /> </components>)";
const std::string kEmptyBody = std::string(R"(<smartcomponent title="message" center-x="PW/2" center-y="PH/2" )"
                                           R"(w="FILL" h="20" text-color="BABABA" font-size="20" )") +
                               R"(text="No widget to show")" + "/>";
// The leading blank separates the attribute from whatever stands before the end of the tag.
constexpr const char* kCheckBounds = R"( check-bounds="0")";
// "<predefined-style " opens every style text.
constexpr std::size_t kStyleOpeningLength = 18;
// The layout variables the builder sets while it places each component: the plug-in GUI's context holds the
// values left from its own last component, so they are never replaced.
const std::vector<std::string> kLayoutNames = {"PW",  "PH",  "PXB",  "PXE",    "PXC",   "PYB",
                                               "PYE", "PYC", "FILL", "THIS_W", "THIS_H"};

// Where the attribute's value lies in the text: [begin, end) of the whole attribute (name to closing quote)
// and of its value. False when the text has no such attribute.
struct AttributeSpan
{
    std::size_t mBegin = 0;
    std::size_t mEnd = 0;
    std::size_t mValueBegin = 0;
    std::size_t mValueEnd = 0;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Accepts a name only after white space and before "=" and a quote, so "subtitle" does not match
// "title". In a text of one blank followed by title="Knob:Base" the name starts at 1 and the
// quotes are at 7 and 17, giving the attribute [1, 18) and the value [8, 17).
bool FindAttribute(const std::string& text, const std::string& name, AttributeSpan& out)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        // A match at position 0 is refused as well, so callers need a separator in front of the
        // first attribute.
        if (at == 0 || !IsSpace(text[at - 1]))
            continue;
        std::size_t position = at + name.size();
        while (position < text.size() && IsSpace(text[position]))
            ++position;
        if (position >= text.size() || text[position] != '=')
            continue;
        ++position;
        while (position < text.size() && IsSpace(text[position]))
            ++position;
        if (position >= text.size() || (text[position] != '"' && text[position] != '\''))
            continue;
        const char quote = text[position];
        const std::size_t close = text.find(quote, position + 1);
        // Without a closing quote the rest of the text cannot be split into attributes, so the
        // search ends here.
        if (close == std::string::npos)
            return false;
        out = {at, close + 1, position + 1, close};
        return true;
    }
    return false;
}

// The style's full title ("Knob:Base"), empty without one.
std::string StyleTitle(const std::string& styleText)
{
    AttributeSpan span;
    if (!FindAttribute(styleText, "title", span))
        return {};
    return styleText.substr(span.mValueBegin, span.mValueEnd - span.mValueBegin);
}

std::string NameOfTitle(const std::string& title)
{
    // "Knob:Base" gives "Knob"; without a colon find returns npos and the whole title is the name.
    return title.substr(0, title.find(':'));
}

std::string ModuleStemOfThisCode()
{
    return stlutils::RemoveExtension(stlutils::GetFileName(Velmora::GetDyLibFullPath()));
}
} // namespace

WidgetPreviewBuilder::WidgetPreviewBuilder(IPresetManager* presetManager, DeclarativeUI::SmartComponent* preview)
    : mModuleStem(ModuleStemOfThisCode()), mPresetManager(presetManager), mPreview(preview)
{
}

WidgetPreviewBuilder::~WidgetPreviewBuilder() = default;

// Reduces a style to its bare attributes. From <predefined-style title="Knob:Base" w="40"/> the
// opening, the title and the "/>" go, leaving w="40" with a blank in front, ready to be put into
// another tag.
std::string WidgetPreviewBuilder::StripStyle(const std::string& styleText)
{
    if (styleText.size() < kStyleOpeningLength)
    {
        CLOG("gui", LogLevel::Warning, "[WidgetPreview] style text too short, skipped: ", styleText);
        return {};
    }
    std::string text = styleText.substr(kStyleOpeningLength);
    // The title may follow the opening directly: search it with a separator in front.
    std::string searched = " " + text;
    AttributeSpan span;
    if (FindAttribute(searched, "title", span))
        searched.erase(span.mBegin, span.mEnd - span.mBegin);
    // Drops just the blank added above; it is never part of the erased title, so there is always
    // one character to skip.
    text = searched.substr(1);
    if (const std::size_t close = text.find("/>"); close != std::string::npos)
        text.erase(close, 2);
    return text;
}

std::string WidgetPreviewBuilder::ExpandStyle(const std::string& name, const std::vector<std::string>& styleTexts)
{
    return ExpandStyleAt(name, styleTexts, 0);
}

std::string WidgetPreviewBuilder::ExpandStyleAt(const std::string& name, const std::vector<std::string>& styleTexts,
                                                int depth)
{
    // Titles such as "A:B" and "B:A" refer to each other and would recurse without end; the depth
    // limit stops them.
    if (depth >= kMaxStyleDepth)
        THROW_CEXCEPTION("[WidgetPreview] style chain too deep at " + name);
    std::string result;
    for (const std::string& style : styleTexts)
    {
        const std::string title = StyleTitle(style);
        // Styles sharing the name are all appended in list order, and a name that matches none
        // expands to an empty text.
        if (NameOfTitle(title) != name)
            continue;
        result += StripStyle(style);
        // The part after the colon names the parent style, whose attributes follow the style's
        // own. A title ending in a colon has no parent.
        if (const std::size_t colon = title.find(':'); colon != std::string::npos && colon + 1 < title.size())
            result += ExpandStyleAt(title.substr(colon + 1), styleTexts, depth + 1);
    }
    return result;
}

std::string WidgetPreviewBuilder::GenerateXml(const std::string& componentText,
                                              const std::vector<std::string>& styleTexts, const Constants& constants)
{
    std::string text = componentText;
    // 1. Into the first start tag, before its ">" or "/>".
    const std::size_t close = text.find('>');
    const std::size_t empty = text.find("/>");
    // npos is the largest value, so min picks whichever mark exists. In <a><b/></a> the marks are
    // at 2 and 5 and the first tag is hit; in a lone <b/> the "/>" comes one before the ">", so
    // the slash stays behind the new attribute.
    const std::size_t insertAt = std::min(close, empty);
    if (insertAt != std::string::npos)
        text.insert(insertAt, kCheckBounds);

    // 2. Styles inlined as plain attributes.
    for (const std::string& style : styleTexts)
    {
        const std::string name = NameOfTitle(StyleTitle(style));
        const std::string reference = "predefined-style=\"" + name + "\"";
        // Only styles the text refers to are expanded, so a circular chain among unused ones does
        // not stop the preview.
        if (text.find(reference) != std::string::npos)
            stlutils::ReplaceAllInPlace(text, reference, ExpandStyle(name, styleTexts));
    }

    // 3. The plug-in GUI's numeric constants.
    DeclarativeUI::UIBuilder* pluginBuilder = mPresetManager != nullptr ? mPresetManager->GetUIBuilder() : nullptr;
    // Stays false without a plug-in builder, which selects ResolveConstant for the given constants
    // below.
    bool dollarSyntax = false;
    if (pluginBuilder != nullptr)
    {
        const DeclarativeUI::SShared& context = pluginBuilder->GetContext();
        dollarSyntax = context.mDollarSyntax;
        text = stlutils::ReplaceNumericConstants(text, context.mDoubleConstants, kLayoutNames);
    }

    // 4. The given constants, in the plug-in GUI's syntax.
    if (!constants.empty())
        text = dollarSyntax ? stlutils::ReplaceConstants(text, constants) : stlutils::ResolveConstant(text, constants);

    // 5. Framed.
    return std::string(kHeader) + (text.empty() ? kEmptyBody : text) + kFooter;
}

void WidgetPreviewBuilder::ShowError(const std::string& text)
{
    if (mPreview == nullptr)
        return;
    mPreview->ClearNamedChildren();
    mPreview->SetText(text);
}

// Covers both generating and parsing. On failure the message is already on the preview and the
// null result tells Update to stop, so the general text does not replace it.
std::unique_ptr<xml_tools::XmlDocument> WidgetPreviewBuilder::ParseXml(const std::string& componentText,
                                                                       const std::vector<std::string>& styleTexts,
                                                                       const Constants& constants)
{
    try
    {
        return xml_tools::LoadXmlFromString(GenerateXml(componentText, styleTexts, constants), false);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[WidgetPreview] ", e.what());
        ShowError(e.what());
        return nullptr;
    }
}

void WidgetPreviewBuilder::CentreComponent(xml_tools::XmlDocument& document)
{
    rapidxml::xml_node<char>* wrapper = document.mRoot;
    if (wrapper == nullptr || wrapper->first_attribute() == nullptr)
        return;
    bool xDone = false;
    bool yDone = false;
    // Starts at the second attribute, so the first is never changed. On a root with the attributes
    // of kHeader, title is passed over, x="0" becomes center-x="PW/2" and y="0" becomes
    // center-y="PH/2".
    for (rapidxml::xml_attribute<char>* attribute = wrapper->first_attribute()->next_attribute();
         attribute != nullptr && !(xDone && yDone); attribute = attribute->next_attribute())
    {
        // rapidxml names carry their own length and need not end with a zero, so the size is
        // passed along.
        const std::string_view name(attribute->name(), attribute->name_size());
        if (!xDone && name == "x")
        {
            // rapidxml stores the pointer and does not copy the text; string literals live long
            // enough for that.
            attribute->name("center-x");
            attribute->value("PW/2");
            xDone = true;
        }
        else if (!yDone && name == "y")
        {
            attribute->name("center-y");
            attribute->value("PH/2");
            yDone = true;
        }
    }
}

void WidgetPreviewBuilder::Update(const std::string& componentText, const std::vector<std::string>& styleTexts,
                                  const Constants& constants)
{
    // An empty text leaves the current preview as it is.
    if (componentText.empty() || mPreview == nullptr)
        return;
    mPreview->ClearNamedChildren();
    mPreview->SetText("");
    std::unique_ptr<xml_tools::XmlDocument> document = ParseXml(componentText, styleTexts, constants);
    if (document == nullptr)
        return;
    CentreComponent(*document);
    bool built = false;
    try
    {
        // The previous preview's components went above, so its builder may go now.
        mPreviewBuilder.reset();
        // The new document replaces the old one only after the old builder is gone, and as a
        // member it outlives this call.
        mDocument = std::move(document);
        if (mPresetManager != nullptr)
            mPresetManager->CreateUIBuilder(0, *mPreview, mPreviewBuilder);
        if (mPreviewBuilder != nullptr)
        {
            // For a module stem "Synth" this is Synth_gui.xml in the resources folder.
            const std::string main = (std::filesystem::path(Velmora::Resources::GetInstance()->GetResourcesFolder()) /
                                      (mModuleStem + "_gui.xml"))
                                         .string();
            built = mPreviewBuilder->BuildUI(main, "", "", false, mDocument->mRoot);
            if (!built)
                CLOG("gui", LogLevel::Error, "[WidgetPreview] ", mPreviewBuilder->GetLastError());
        }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[WidgetPreview] ", e.what());
        built = false;
    }
    // Reached when no builder was made, when the build reported failure, or after an exception.
    // Clearing again also removes components from a build that stopped halfway.
    if (!built)
        ShowError(kNotAvailableText);
}
} // namespace JuceVelmoraLib
