#include "jucevelmoralib/src/Tutorials/TutorialCatalogue.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Tutorials/TutoNumbers.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
using DeclarativeUI::SShared;
using Node = rapidxml::xml_node<char>;
using xml_tools::NameOf;
using xml_tools::ValueOf;

namespace
{
// Tutorial files are small; anything bigger is not one.
constexpr size_t kMaxTutorialFileBytes = 8u * 1024u * 1024u;

const Node* FirstElement(const Node* parent)
{
    for (const Node* n = parent->first_node(); n != nullptr; n = n->next_sibling())
        if (n->type() == rapidxml::node_element)
            return n;
    return nullptr;
}

const Node* NextElement(const Node* node)
{
    for (const Node* n = node->next_sibling(); n != nullptr; n = n->next_sibling())
        if (n->type() == rapidxml::node_element)
            return n;
    return nullptr;
}

const rapidxml::xml_attribute<char>* FindAttr(const Node* node, std::string_view name)
{
    for (const auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
        if (NameOf(*a) == name)
            return a;
    return nullptr;
}

std::string RawValue(const Node* node, std::string_view name)
{
    const auto* attribute = FindAttr(node, name);
    return attribute != nullptr ? std::string(ValueOf(*attribute)) : std::string();
}

// "skip" and "hide": integer expressions over the numeric constants, 0 when absent.
int IntegerExpression(const Node* node, std::string_view name, const SShared& context)
{
    return XMLUtils::GetOptionalAttributeWithMax<int>(name, node, nullptr, 0, context.mDoubleConstants, INT_MAX);
}

// A base-10 integer that must start the text; anything else throws as std::stoi does.
std::int32_t StrictInteger(const std::string& text)
{
    const auto read = TutoNumbers::ReadInteger<std::int32_t>(text);
    if (read.status == TutoNumbers::ReadStatus::kNoNumber)
        throw std::invalid_argument("invalid integer: " + text);
    if (read.status == TutoNumbers::ReadStatus::kOutOfRange)
        throw std::out_of_range("integer out of range: " + text);
    return read.value;
}

class TutorialFileReader
{
public:
    TutorialFileReader(Tutorial& tutorial, TutoCatalogue& catalogue, SShared& context, const std::string& presetsRoot)
        : mTutorial(tutorial), mCatalogue(catalogue), mContext(context), mPresetsRoot(presetsRoot)
    {
    }

    // Reads the children of "rootnode"; answers whether the tutorial is accepted.
    bool Read(const Node* root)
    {
        std::vector<TutoScreen>& screens = mTutorial.screens;
        std::string previous;
        size_t completed = 0;
        for (const Node* child = FirstElement(root); child != nullptr; child = NextElement(child))
        {
            if (IntegerExpression(child, "skip", mContext) > 0)
                continue;
            const std::string_view name = NameOf(*child);
            if (previous == "set" && name != "screen")
            {
                LogSetNotFollowed();
                continue;
            }
            screens.resize(completed + 1);
            bool countsAsPrevious = true;
            if (name == "set")
                ReadSet(child, screens[completed]);
            else if (name == "category")
                ReadCategory(child);
            else if (name == "screen")
            {
                countsAsPrevious = ReadScreen(child, screens[completed]);
                if (countsAsPrevious)
                    ++completed;
            }
            if (countsAsPrevious)
                previous = std::string(name);
        }
        // A pending entry after the last screen: dropped when empty, an error when a set filled it.
        if (screens.size() > completed)
        {
            const TutoScreen& pending = screens.back();
            if (!pending.params.empty() || !pending.signals.empty())
                LogSetNotFollowed();
            screens.resize(completed);
        }
        return !mError;
    }

private:
    void Fail() { mError = true; }

    void LogSetNotFollowed()
    {
        Fail();
        CLOG_AT("gui", LogLevel::Error, "Tutorials - The node 'Set' isn't followed by a node 'Screen'", mTutorial.name);
    }

    void ReadCategory(const Node* element)
    {
        // Without a title the category is empty, so the tutorial takes the previous one; the catalogue still has
        // categories.
        const auto* title = FindAttr(element, "title");
        if (title == nullptr)
            CLOG_AT("gui", LogLevel::Warning, "Tutorials - A category without title in ", mTutorial.name,
                    ": the previous category is taken");
        mTutorial.category = title != nullptr ? std::string(ValueOf(*title)) : std::string();
        mCatalogue.hasCategories = true;
    }

    TutoSignalSetting ReadSignal(const Node* element)
    {
        TutoSignalSetting signal;
        signal.dest = XMLUtils::GetRequiredStringAttribute(mContext, "dest", element, nullptr, "set");
        signal.slot = XMLUtils::GetRequiredStringAttribute(mContext, "slot", element, nullptr, "set");
        signal.value = XMLUtils::GetOptionalStringAttribute(mContext, "value", element, nullptr, std::string());
        return signal;
    }

    void ReadSet(const Node* element, TutoScreen& pending)
    {
        std::vector<TutoSignalSetting> signals;
        DeclarativeUI::UIBuilderUtils::BuildArrayNode(
            element, mContext,
            [&](const Node* child) {
                const std::string_view name = NameOf(*child);
                if (name == "signal")
                {
                    signals.push_back(ReadSignal(child));
                    return;
                }
                if (name != "multiple_params")
                    return;
                const DeclarativeUI::ParamAttribute param = DeclarativeUI::GetParamAttribute(child, mTutorial.name,
                                                                                             "param", mContext);
                const std::string setting = XMLUtils::GetRequiredStringAttribute(mContext, "title", child, nullptr, "");
                if (param.mId == -1)
                    return;
                mCatalogue.paramIndices.push_back(param.mId);
                const size_t colon = setting.find(':');
                if (colon == std::string::npos)
                    return;
                const std::string kind = setting.substr(0, colon);
                const auto read = TutoNumbers::ReadFloating<double>(std::string_view(setting).substr(colon + 1));
                TutoParamSetting value;
                value.paramIndex = param.mId;
                value.value = read.Ok() ? static_cast<float>(read.value) : 0.0f;
                value.setToMapped = kind == "SetToMapped";
                pending.params.push_back(value);
            },
            DeclarativeUI::UIBuilderUtils::kDefineDoubles);
        for (TutoSignalSetting& signal : signals)
            pending.signals.push_back(std::move(signal));
    }

    // False when the screen is abandoned (an unknown condition or a missing preset).
    bool ReadScreen(const Node* element, TutoScreen& pending)
    {
        TutoStep step;
        step.condition = kTutoConditionNone;
        if (const auto* cond = FindAttr(element, "cond"))
        {
            const std::string value(ValueOf(*cond));
            const auto condition = TutoConditionFromName(value);
            if (!condition)
            {
                Fail();
                CLOG_AT("gui", LogLevel::Error, "Tutorials - The specified condition is unknown", value, " ",
                        mTutorial.name);
                return false;
            }
            step.condition = *condition;
        }
        step.title = mTutorial.name;
        if (FindAttr(element, "title") != nullptr)
        {
            step.title = XMLUtils::GetRequiredStringAttribute(mContext, "title", element, nullptr, "");
            step.texts.push_back({kTutoStyleTitle, step.title});
        }
        if (const auto* news = FindAttr(element, "is-news-tuto"))
            if (xml_tools::AttributeToBool(news, "screen"))
                mCatalogue.newsTutoName = mTutorial.name;
        if (FindAttr(element, "preset") != nullptr)
        {
            const std::string preset = XMLUtils::GetRequiredStringAttribute(mContext, "preset", element, nullptr, "");
            if (!preset.empty() && !ResolveTutoPresetPath(mPresetsRoot, preset))
            {
                Fail();
                CLOG_AT("gui", LogLevel::Error, "Tutorials - Preset not found  : ", preset, " ", mTutorial.name);
                return false;
            }
            pending.preset = preset;
        }
        if (const auto* text = FindAttr(element, "text"))
            step.texts.push_back({kTutoStyleBody, std::string(ValueOf(*text))});
        if (const auto* components = FindAttr(element, "components"))
            step.components = std::string(ValueOf(*components));

        for (const Node* child = FirstElement(element); child != nullptr; child = NextElement(child))
        {
            const std::string_view name = NameOf(*child);
            if (name != "body" && name != "signal")
                continue;
            if (IntegerExpression(child, "hide", mContext) > 0)
                continue;
            if (name == "signal")
            {
                pending.signals.push_back(ReadSignal(child));
                continue;
            }
            const std::string styleName = RawValue(child, "style");
            const auto style = TutoTextStyleFromName(styleName);
            if (!style)
            {
                Fail();
                CLOG_AT("gui", LogLevel::Error, "Tutorials - Style doesn't exists  : ", styleName, " ", mTutorial.name);
                continue;
            }
            const char* attribute = *style == kTutoStyleImage ? "path" : "text";
            step.texts.push_back(
                {*style, XMLUtils::GetRequiredStringAttribute(mContext, attribute, child, nullptr, "")});
        }

        ReadZones(element, step);
        ReadTooltips(element, step);

        if (step.condition != kTutoConditionNext)
        {
            Fail();
            CLOG_AT("gui", LogLevel::Error,
                    "Tutorials - No condition has been specified to go to the next step : ", step.title, " ",
                    mTutorial.name);
        }
        pending.step = std::move(step);
        return true;
    }

    void ReadZones(const Node* element, TutoStep& step)
    {
        for (const Node* child = FirstElement(element); child != nullptr; child = NextElement(child))
        {
            if (NameOf(*child) != "zone")
                continue;
            const auto* x = FindAttr(child, "x");
            const auto* y = FindAttr(child, "y");
            const auto* w = FindAttr(child, "w");
            const auto* h = FindAttr(child, "h");
            if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            {
                Fail();
                CLOG_AT("gui", LogLevel::Error, "Tutorials - A zone is missing a mandatory argument for step ",
                        step.title, " ", mTutorial.name);
                return;
            }
            if (IntegerExpression(child, "hide", mContext) != 0)
                continue;
            TutoZone zone;
            zone.bounds = {DeclarativeUI::LeadingInteger(std::string(ValueOf(*x))),
                           DeclarativeUI::LeadingInteger(std::string(ValueOf(*y))),
                           DeclarativeUI::LeadingInteger(std::string(ValueOf(*w))),
                           DeclarativeUI::LeadingInteger(std::string(ValueOf(*h)))};
            zone.id = RawValue(child, "id");
            if (const auto* parent = FindAttr(child, "parent"))
            {
                zone.parent = std::string(ValueOf(*parent));
                if (const auto* offset = FindAttr(child, "offset-y"))
                    zone.offsetY = StrictInteger(std::string(ValueOf(*offset)));
            }
            step.zones.push_back(std::move(zone));
        }
    }

    void ReadTooltips(const Node* element, TutoStep& step)
    {
        for (const Node* child = FirstElement(element); child != nullptr; child = NextElement(child))
        {
            if (NameOf(*child) != "tooltip")
                continue;
            const auto* id = FindAttr(child, "id");
            const auto* text = FindAttr(child, "text");
            if (id == nullptr || text == nullptr)
            {
                Fail();
                CLOG_AT("gui", LogLevel::Error, "Tutorials - A tooltip is missing a mandatory argument for step ",
                        step.title, " ", mTutorial.name);
                return;
            }
            TutoTooltip tooltip;
            tooltip.id = std::string(ValueOf(*id));
            tooltip.text = stlutils::ReplaceAll(std::string(ValueOf(*text)), "\\n", "\n");
            std::vector<TutoTooltip>& list = step.tooltips[tooltip.id];
            const auto* x = FindAttr(child, "x");
            const auto* y = FindAttr(child, "y");
            const auto* w = FindAttr(child, "w");
            if (x != nullptr && y != nullptr && w != nullptr)
            {
                tooltip.bounds = {DeclarativeUI::LeadingInteger(std::string(ValueOf(*x))),
                                  DeclarativeUI::LeadingInteger(std::string(ValueOf(*y))),
                                  DeclarativeUI::LeadingInteger(std::string(ValueOf(*w))), 1};
                tooltip.hasNoCoords = false;
            }
            else
            {
                if (std::any_of(list.begin(), list.end(), [](const TutoTooltip& t) { return t.hasNoCoords; }))
                {
                    Fail();
                    CLOG_AT("gui", LogLevel::Error, "Tutorials - This tooltip already has empty coords ", step.title,
                            " ", mTutorial.name);
                }
                tooltip.hasNoCoords = true;
            }
            list.push_back(std::move(tooltip));
        }
    }

    Tutorial& mTutorial;
    TutoCatalogue& mCatalogue;
    SShared& mContext;
    const std::string& mPresetsRoot;
    bool mError = false;
};
} // namespace

void ListTutorialFiles(const std::string& folder, std::vector<TutoFileEntry>& entries)
{
    if (folder.empty())
        return;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - Cannot list ", folder, ": ", error.message());
        return;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error))
    {
        if (error)
        {
            CLOG_AT("gui", LogLevel::Error, "Tutorials - Cannot list ", folder, ": ", error.message());
            return;
        }
        const std::string path = it->path().string();
        static constexpr std::string_view kExtension = ".xml";
        if (path.size() < kExtension.size() ||
            path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
            continue;
        if (std::any_of(entries.begin(), entries.end(), [&](const TutoFileEntry& e) { return e.path == path; }))
            continue;
        const std::string file = it->path().filename().string();
        entries.push_back({file.substr(0, file.size() - kExtension.size()), path});
    }
}

std::optional<std::string> ResolveTutoPresetPath(const std::string& presetsRoot, const std::string& value)
{
    if (presetsRoot.empty() || value.empty())
        return std::nullopt;
    std::error_code error;
    const std::string joined = presetsRoot + value;
    if (fs::exists(joined, error) && IsInside(presetsRoot, joined))
        return joined;
    if (fs::exists(value, error) && IsInside(presetsRoot, value))
        return value;
    return std::nullopt;
}

void ReadTutorialCatalogue(std::vector<TutoFileEntry>& entries, TutoCatalogue& catalogue, SShared& context,
                           const std::string& presetsRoot)
{
    CLOG_AT("gui", LogLevel::Notice, "Parsing tutorials");
    catalogue.hasCategories = false;
    std::sort(entries.begin(), entries.end(), [](const TutoFileEntry& a, const TutoFileEntry& b) {
        return a.name != b.name ? a.name < b.name : a.path < b.path;
    });
    std::string previousCategory;
    for (const TutoFileEntry& entry : entries)
    {
        Tutorial tutorial;
        tutorial.name = entry.name;
        tutorial.path = entry.path;

        // Only regular files are opened: a folder, a pipe or a link named like a tutorial reads as missing.
        std::string text;
        if (!platform::ReadRegularFile(entry.path, kMaxTutorialFileBytes, text, false) || text.empty())
            continue;
        std::unique_ptr<xml_tools::XmlDocument> document;
        try
        {
            document = std::make_unique<xml_tools::XmlDocument>(std::move(text), false, entry.path);
        }
        catch (const std::exception& e)
        {
            CLOG_AT("gui", LogLevel::Error, "Tutorials - Error parsing the XML document ", entry.name, "\n", e.what());
            continue;
        }
        const Node* root = nullptr;
        for (const Node* n = document->mDocument.first_node(); n != nullptr; n = n->next_sibling())
            if (n->type() == rapidxml::node_element && NameOf(*n) == "rootnode")
            {
                root = n;
                break;
            }
        if (root == nullptr)
            continue;

        TutorialFileReader reader(tutorial, catalogue, context, presetsRoot);
        const bool accepted = reader.Read(root);
        if (tutorial.category.empty())
            tutorial.category = previousCategory.empty() ? std::string("Main Panel") : previousCategory;
        previousCategory = tutorial.category;
        if (accepted)
            catalogue.tutorials.push_back(std::move(tutorial));
    }
}

std::string TutoTitleFromName(const std::string& name)
{
    std::vector<std::string> pieces;
    stlutils::Split(name, pieces, "_", false);
    if (pieces.empty())
        return {};
    if (TutoNumbers::ReadInteger<std::int32_t>(pieces[0]).Ok())
        return pieces.size() > 1 ? pieces[1] : pieces[0];
    return pieces[0];
}
} // namespace JuceVelmoraLib
