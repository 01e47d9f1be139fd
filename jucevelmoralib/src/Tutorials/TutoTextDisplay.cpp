#include "jucevelmoralib/src/Tutorials/TutoTextDisplay.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/graphics/TextDrawable.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kImageFolder = "bitmap/tutorials/";
constexpr int kJustified = 64;

// The image below the tutorials' image folder; empty when the text would leave it.
std::string ImagePath(const std::string& text)
{
    const std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
    const std::string relative = kImageFolder + text;
    if (text.empty() || resources.empty() || std::filesystem::path(text).is_absolute() ||
        !IsInside(resources + kImageFolder, resources + relative))
        return {};
    return relative;
}
} // namespace

TutoTextDisplay* TutoTextDisplay::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context)
{
    auto display = std::make_unique<TutoTextDisplay>(name);
    display->mStyles = ReadTutoTextStyles(element, context, false);
    return display.release();
}

TutoTextDisplay::TutoTextDisplay(const std::string& name) : SmartComponent(name) {}

TutoTextDisplay::~TutoTextDisplay() = default;

void TutoTextDisplay::SetTexts(const std::vector<TutoTextBlock>& texts)
{
    mTexts = texts;
}

void TutoTextDisplay::LayoutChildren()
{
    UpdateTexts();
}

void TutoTextDisplay::UpdateTexts()
{
    // Setting the height lays the display out again.
    if (mUpdating)
        return;
    const juce::ScopedValueSetter<bool> updating(mUpdating, true);
    ClearNamedChildren();
    if (mTexts.empty())
    {
        // No texts: nothing of the previous step stays.
        SetHeight(0);
        return;
    }
    float scale = GetScaleFactor();
    if (!(scale > 0.0f))
    {
        CLOG_AT("gui", LogLevel::Warning, "Tutorials - scale factor ", scale, " taken as 1 in ", GetNameUtf8());
        scale = 1.0f;
    }
    const int width = getWidth();
    int y = 0;
    for (size_t i = 0; i < mTexts.size(); ++i)
    {
        const TutoTextBlock& block = mTexts[i];
        const auto style = static_cast<size_t>(std::clamp<std::int32_t>(block.style, 0, kTutoStyleCount - 1));
        const TutoTextStyleSettings& settings = mStyles[style];
        auto* child = new SmartComponent("TutoTextDisplay_" + std::string(kTutoStyleNames[style]) + "_" +
                                         std::to_string(i));
        if (block.style == kTutoStyleImage)
        {
            int height = 0;
            const std::string path = ImagePath(block.text);
            if (path.empty())
                CLOG_AT("gui", LogLevel::Warning, "Tutorials - Image outside ", kImageFolder, ": ", block.text);
            else
            {
                child->SetImagePath("bg-image", path, true);
                const juce::Image image = child->GetImage("bg-image");
                if (image.isValid() && image.getWidth() > 0)
                    height = static_cast<int>(static_cast<double>(image.getHeight()) * width / image.getWidth());
            }
            child->setBounds(0, y, width, height);
            y += height;
        }
        else
        {
            const juce::Font font = settings.font.withPointHeight(scale * settings.fontSize);
            const std::string text = settings.uppercase
                                         ? juce::String::fromUTF8(block.text.c_str()).toUpperCase().toStdString()
                                         : block.text;
            const int height = static_cast<int>(
                MeasureTutoTextHeight(text, font, static_cast<float>(width), kJustified));
            child->setBounds(0, y, width, height);
            TextDrawable& drawable = child->TextElement();
            child->SetText(block.text);
            drawable.SetFont(settings.font);
            drawable.SetFontSize(scale * settings.fontSize);
            drawable.SetJustification(kJustified);
            drawable.SetLayoutMode(TextDrawable::MultiLine);
            drawable.SetTextColour(settings.colour);
            if (settings.uppercase)
                drawable.SetTextCase(TextDrawable::UpperCase);
            y += height + static_cast<int>(scale * settings.textY);
        }
        addAndMakeVisible(child);
        AddNamedChild(child);
    }
    SetHeight(y);
}
} // namespace JuceVelmoraLib
