#include "jucevelmoralib/src/Tutorials/TutoListComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/graphics/TextDrawable.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <algorithm>
#include <memory>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
constexpr int kLeft = juce::Justification::centredLeft;

void ApplyStyle(SmartComponent& item, const TutoTextStyleSettings& style, float scale)
{
    TextDrawable& text = item.TextElement();
    text.SetFont(style.font);
    text.SetFontSize(style.fontSize * scale);
    text.SetTextColour(style.colour);
    text.SetJustification(kLeft);
    text.SetTextCase(style.uppercase ? TextDrawable::UpperCase : TextDrawable::AsWritten);
}

int ItemHeight(const std::string& text, const TutoTextStyleSettings& style, float scale, float unscaledWidth)
{
    const std::string shown = style.uppercase ? juce::String::fromUTF8(text.c_str()).toUpperCase().toStdString() : text;
    return static_cast<int>(MeasureTutoTextHeight(shown, style.font.withHeight(style.fontSize), unscaledWidth,
                                                  juce::Justification::topLeft) *
                            scale);
}
} // namespace

TutoListComponent* TutoListComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    auto panel = std::make_unique<TutoListComponent>(name);
    panel->mStyles = ReadTutoTextStyles(element, context, true);
    return panel.release();
}

TutoListComponent::TutoListComponent(const std::string& name) : SmartComponent(name), ISmartComponentListener(name) {}

TutoListComponent::~TutoListComponent()
{
    for (SmartComponent* button : {mClose.getComponent(), mNext.getComponent(), mPrevious.getComponent()})
        if (button != nullptr)
            button->RemoveListener(this);
    for (Category& category : mCategories)
        for (auto& button : category.buttons)
            button->RemoveListener(this);
    mMainTitle.reset();
    mCategories.clear();
}

void TutoListComponent::InitAfterAllGUILoaded(BasicShared& shared)
{
    auto* builderContext = dynamic_cast<DeclarativeUI::SShared*>(&shared);
    if (builderContext == nullptr)
        return;
    DeclarativeUI::SShared& context = *builderContext;
    const auto found = context.mActions.find("Tutorial");
    mEngine = found != context.mActions.end() ? dynamic_cast<TutorialAction*>(found->second) : nullptr;
    if (mEngine == nullptr)
    {
        CLOG_AT("gui", LogLevel::Warning, "Tutorial not found");
        return;
    }
    mTextBox = context.GetRequiredComponent("tuto_TextBox", "gui-tuto.xml", "");
    const auto part = [this](const char* name, const char* message) {
        SmartComponent* child = mTextBox->FindChild(name, true);
        if (child == nullptr)
            THROW_CEXCEPTION(message);
        return child;
    };
    mStepLabel = part("tuto_TextBox_Steps", "tuto_TextBox_Steps in gui-tuto.xml not found .");
    mClose = part("tuto_TextBox_Close", "mTuto_TextBox_Close in gui-tuto.xml not found .");
    mNext = part("tuto_TextBox_Next", "mTuto_TextBox_Next in gui-tuto.xml not found .");
    mPrevious = part("tuto_TextBox_Prev", "mTuto_TextBox_Prev in gui-tuto.xml not found .");
    for (SmartComponent* button : {mClose.getComponent(), mNext.getComponent(), mPrevious.getComponent()})
        button->AddListener(this);
    mNextText = mNext->GetText();
}

void TutoListComponent::Retire(std::unique_ptr<SmartComponent> component)
{
    if (component == nullptr)
        return;
    component->RemoveListener(this);
    component->setVisible(false);
    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent(component.get());
    std::shared_ptr<SmartComponent> held(std::move(component));
    juce::MessageManager::callAsync([held] {});
}

void TutoListComponent::SetCategory(const std::string& category, const std::vector<std::string>& names)
{
    if (mEngine == nullptr)
        return;
    auto entry = std::find_if(mCategories.begin(), mCategories.end(),
                              [&](const Category& c) { return c.header->GetNameUtf8() == category; });
    if (entry == mCategories.end())
    {
        mCategories.push_back({std::make_unique<SmartComponent>(category), {}});
        entry = std::prev(mCategories.end());
    }
    else
    {
        for (auto& button : entry->buttons)
            Retire(std::move(button));
        entry->buttons.clear();
    }
    if (mEngine->HasCategories())
    {
        entry->header->SetText(category);
        entry->header->TextElement().SetJustification(kLeft);
        addAndMakeVisible(entry->header.get());
    }
    if (category != TutorialAction::kRoutingHelpCategory)
    {
        for (const std::string& name : names)
            AddTutorialButton(*entry, name);
        return;
    }
    // Routing help offers only the tutorial of the current host, else the one for unknown hosts.
    const std::string& host = mEngine->GetRoutingHelpName();
    if (std::find(names.begin(), names.end(), host) != names.end())
        AddTutorialButton(*entry, host);
    else if (std::find(names.begin(), names.end(), TutorialAction::kUnknownHost) != names.end())
        AddTutorialButton(*entry, TutorialAction::kUnknownHost);
    else
    {
        Retire(std::move(entry->header));
        mCategories.erase(entry);
    }
}

juce::Colour TutoListComponent::BackgroundColour() const
{
    return Background().GetColour();
}

void TutoListComponent::AddTutorialButton(Category& category, const std::string& name)
{
    auto button = std::make_unique<Button>(name, false);
    Tutorial tutorial;
    tutorial.name = name;
    button->SetText(TutorialAction::GetTutoTitleFromName(tutorial));
    button->AddListener(this);
    button->setVisible(true);
    button->SetToggledColour(BackgroundColour());
    button->SetUntoggledBackgroundColour(BackgroundColour());
    button->mAlphaHitTest = false;
    button->TextElement().SetJustification(kLeft);
    addAndMakeVisible(button.get());
    category.buttons.push_back(std::move(button));
}

void TutoListComponent::LayoutChildren()
{
    UpdateLayout();
}

void TutoListComponent::UpdateLayout()
{
    if (mEngine == nullptr)
        return;
    float scale = GetScaleFactor();
    if (!(scale > 0.0f))
    {
        CLOG_AT("gui", LogLevel::Warning, "Tutorials - scale factor ", scale, " taken as 1 in ", GetNameUtf8());
        scale = 1.0f;
    }
    const int width = getWidth();
    const float unscaledWidth = static_cast<float>(width) / scale;
    const TutoTextStyleSettings& title = mStyles[kTutoStyleMainTitle];
    const TutoTextStyleSettings& header = mStyles[kTutoStyleHeader];
    const TutoTextStyleSettings& body = mStyles[kTutoStyleBody];

    Retire(std::move(mMainTitle));
    mMainTitle = std::make_unique<SmartComponent>(mEngine->GetDefaultTutoName());
    mMainTitle->SetText(mEngine->GetDefaultTutoName());
    ApplyStyle(*mMainTitle, title, scale);
    addAndMakeVisible(mMainTitle.get());
    const int titleHeight = ItemHeight(mEngine->GetDefaultTutoName(), title, scale, unscaledWidth);
    mMainTitle->setBounds(static_cast<int>(scale * title.textX), 0, width, titleHeight);
    int y = titleHeight + static_cast<int>(scale * title.textY);

    for (Category& category : mCategories)
    {
        if (mEngine->HasCategories() && category.header != nullptr)
        {
            const int h = ItemHeight(category.header->GetText(), header, scale, unscaledWidth);
            ApplyStyle(*category.header, header, scale);
            category.header->setBounds(static_cast<int>(scale * header.textX), y, width, h);
            y += static_cast<int>(scale * header.textY) + h;
        }
        for (auto& button : category.buttons)
        {
            const int h = ItemHeight(button->GetText(), body, scale, unscaledWidth);
            ApplyStyle(*button, body, scale);
            button->mInactiveTextColour = body.colour;
            button->mActiveTextColour = body.colour.withAlpha(static_cast<juce::uint8>(204));
            button->mHoverTextColour = body.colour.withAlpha(static_cast<juce::uint8>(204));
            button->mTextColoursSet = true;
            button->ApplyTextColourForState(button->GetToggleState());
            button->setBounds(static_cast<int>(scale * body.textX), y, width, h);
            y += static_cast<int>(scale * body.textY) + h;
        }
        y += static_cast<int>(2.0f * scale * header.textY);
    }
    SetHeight(std::max(1, y));
}

void TutoListComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mEngine == nullptr || component == nullptr)
        return;
    TutorialAction* engine = mEngine;
    juce::Component::SafePointer<SmartComponent> clicked(component);
    const bool isTutorial = std::any_of(mCategories.begin(), mCategories.end(), [&](const Category& c) {
        return std::any_of(c.buttons.begin(), c.buttons.end(), [&](const auto& b) { return b.get() == component; });
    });
    if (isTutorial)
    {
        const std::string name = component->GetNameUtf8();
        engine->RunGuarded("LaunchTutoFromName", [&] {
            engine->LaunchTutoFromName(name);
            return true;
        });
        return;
    }
    if (component == mClose.getComponent())
        engine->RunGuarded("CloseTuto", [&] { return engine->CloseTuto(); });
    else if (component == mNext.getComponent())
        engine->RunGuarded("ChangeStep", [&] { return engine->ChangeStep(1); });
    else if (component == mPrevious.getComponent())
        engine->RunGuarded("ChangeStep", [&] { return engine->ChangeStep(0); });
}

void TutoListComponent::onComponentBeingDeleted(SmartComponent* component)
{
    for (auto* reference : {&mClose, &mNext, &mPrevious})
        if (reference->getComponent() == component)
            *reference = nullptr;
}
} // namespace JuceVelmoraLib
