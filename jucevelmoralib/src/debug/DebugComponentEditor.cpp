// The mover and the parameter editor of the debug tool.

#include "jucevelmoralib/src/debug/DebugComponentEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace JuceVelmoraLib::Debug
{
using DeclarativeUI::SmartComponent;

namespace
{
constexpr int kFieldHeight = 40;
constexpr int kMinFieldWidth = 350;

// Clamps a coordinate so that a span of the size stays within the extent, never below 0.
int ClampInto(int position, int size, int extent)
{
    return std::max(0, std::min(position, extent - size));
}
} // namespace

// ---- DebugComponentEditor ----

DebugComponentEditor::DebugComponentEditor(const std::string& name)
    : ISmartComponentListener(name), SmartComponent(name)
{
}

DebugComponentEditor::~DebugComponentEditor()
{
    if (mComponent != nullptr)
        mComponent->RemoveListener(this);
    mComponent = nullptr;
}

void DebugComponentEditor::SetComponent(SmartComponent* component)
{
    if (component != nullptr)
    {
        mComponent = component;
        mComponent->AddListener(this);
    }
    else
    {
        if (mComponent != nullptr)
            mComponent->RemoveListener(this);
        mComponent = nullptr;
    }
    RefreshFields();
}

ComponentAttributeEditor* DebugComponentEditor::FindField(const std::string& name) const
{
    for (const auto& field : mFields)
        if (field->GetNameUtf8() == name)
            return field.get();
    return nullptr;
}

int DebugComponentEditor::EvaluateField(const std::string& name) const
{
    const ComponentAttributeEditor* field = FindField(name);
    if (field == nullptr)
        return 0;
    const std::string text = field->GetFieldText();
    if (text.empty())
        return 0;
    const double value = ArithmeticExpression::Evaluate(text);
    // The truncation must land inside int: NaN, infinities and huge values are refused.
    if (!std::isfinite(value) || value <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        value >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        THROW_CEXCEPTION("Field " + name + " value " + text + " is not a finite integer");
    return static_cast<int>(value);
}

void DebugComponentEditor::Forget()
{
    mComponent = nullptr;
    RefreshFields();
}

void DebugComponentEditor::onComponentBeingDeleted(SmartComponent* component)
{
    if (component == mComponent)
        Forget();
}

ComponentAttributeEditor& DebugComponentEditor::AddField(const std::string& name)
{
    mFields.push_back(std::make_unique<ComponentAttributeEditor>(name));
    ComponentAttributeEditor& field = *mFields.back();
    field.setSize(kMinFieldWidth, kFieldHeight);
    addAndMakeVisible(field);
    return field;
}

void DebugComponentEditor::LayoutRows(SmartComponent& title, bool showFields)
{
    title.setBounds(25, 0, getWidth(), 50);
    int y = 50;
    for (const auto& field : mFields)
    {
        field->setBounds(50, y, std::max(field->getWidth(), kMinFieldWidth), kFieldHeight);
        y += field->getHeight();
        if (showFields)
            addAndMakeVisible(*field);
    }
}

// ---- SmartComponentMover ----

SmartComponentMover::SmartComponentMover(const std::string& name) : DebugComponentEditor(name), mTitle(name + "_title")
{
    SetUpDebugTitle(mTitle, *this, "Component Mover");
    for (const char* field : {"title", "x", "y", "w", "h"})
        AddField(field).GetTextEditor().addListener(this);
}

SmartComponentMover::~SmartComponentMover()
{
    for (const auto& field : mFields)
        field->GetTextEditor().removeListener(this);
    SetComponent(nullptr);
}

void SmartComponentMover::onMouseDown(SmartComponent*, const juce::MouseEvent& e)
{
    if (mComponent == nullptr)
        return;
    if (e.mods.isShiftDown())
    {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        mOriginX = mComponent->getX();
        mOriginY = mComponent->getY();
    }
    else
    {
        // Without the focus wish the toolkit hands the focus on.
        setWantsKeyboardFocus(false);
        grabKeyboardFocus();
    }
    RefreshFields();
}

void SmartComponentMover::onMouseDrag(SmartComponent*, const juce::MouseEvent& e)
{
    MoveByDrag(e);
}

void SmartComponentMover::MoveByDrag(const juce::MouseEvent& e)
{
    if (mComponent == nullptr || !e.mods.isShiftDown())
        return;
    if (dynamic_cast<SmartComponent*>(mComponent->getParentComponent()) != nullptr)
    {
        const juce::Point<float> offset = e.position - e.mouseDownPosition;
        MoveClamped(mOriginX + juce::roundToInt(offset.x), mOriginY + juce::roundToInt(offset.y));
    }
    RefreshFields();
}

void SmartComponentMover::MoveClamped(int x, int y)
{
    auto* parent = dynamic_cast<SmartComponent*>(mComponent->getParentComponent());
    if (parent == nullptr)
        return;
    const int newX = ClampInto(x, mComponent->getWidth(), parent->getWidth());
    const int newY = ClampInto(y, mComponent->getHeight(), parent->getHeight());
    mComponent->setTopLeftPosition(newX, newY);
    const juce::Rectangle<int> bounds = mComponent->getBounds();
    parent->SetChildRelativeBounds(mComponent, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

void SmartComponentMover::RefreshFields()
{
    const auto set = [this](const char* name, const std::string& text) {
        if (ComponentAttributeEditor* field = FindField(name))
            field->SetFieldText(text);
    };
    if (mComponent == nullptr)
    {
        for (const char* name : {"title", "x", "y", "w", "h"})
            set(name, "");
        return;
    }
    set("title", mComponent->GetNameUtf8());
    set("x", std::to_string(mComponent->getX()));
    set("y", std::to_string(mComponent->getY()));
    set("w", std::to_string(mComponent->getWidth()));
    set("h", std::to_string(mComponent->getHeight()));
}

bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    try
    {
        if (mComponent == nullptr || mComponent->getParentComponent() == nullptr)
            return false;
        int dx = 0;
        int dy = 0;
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::upKey)
            dy = -1;
        else if (code == juce::KeyPress::downKey)
            dy = 1;
        else if (code == juce::KeyPress::leftKey)
            dx = -1;
        else if (code == juce::KeyPress::rightKey)
            dx = 1;
        else
            return false;
        MoveClamped(mComponent->getX() + dx, mComponent->getY() + dy);
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Component Mover key press failed: ", e.what());
        return false;
    }
}

void SmartComponentMover::LayoutChildren()
{
    LayoutRows(mTitle, false);
}

void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor&)
{
    ApplyFields();
}

void SmartComponentMover::ApplyFields()
{
    if (mComponent == nullptr)
        return;
    try
    {
        const int x = EvaluateField("x");
        const int y = EvaluateField("y");
        const int w = EvaluateField("w");
        const int h = EvaluateField("h");
        mComponent->setBounds(x, y, w, h);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Component Mover: bounds of ", mComponent->GetNameUtf8(),
             " left unchanged: ", e.what());
    }
}

// ---- SmartComponentParamEditor ----

SmartComponentParamEditor::SmartComponentParamEditor(const std::string& name)
    : DebugComponentEditor(name), mTitle(name + "_title")
{
    SetUpDebugTitle(mTitle, *this, "Param Editor");
    AddField("param");
    AddField("val");
    AddField("display_name").GetTextEditor().addListener(this);
}

SmartComponentParamEditor::~SmartComponentParamEditor()
{
    if (ComponentAttributeEditor* field = FindField("display_name"))
        field->GetTextEditor().removeListener(this);
    SetComponent(nullptr);
}

void SmartComponentParamEditor::RefreshFields()
{
    std::string name;
    std::string value;
    std::string display;
    auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(mComponent);
    if (view != nullptr && view->HasControllers())
    {
        try
        {
            const std::int32_t id = view->GetCurrentParamId();
            std::string found = view->GetParamName(id);
            const auto remembered = mDisplayNames.find(found);
            std::string shown = remembered != mDisplayNames.end() ? remembered->second : view->GetParamDisplayName(id);
            std::ostringstream stream;
            stream.imbue(std::locale::classic());
            stream.setf(std::ios::fixed);
            stream.precision(4);
            stream << view->GetParamController(id).GetValue();
            name = std::move(found);
            display = std::move(shown);
            value = stream.str();
            mCurrentParamName = name;
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "Param Editor: parameter of ", mComponent->GetNameUtf8(),
                 " not readable: ", e.what());
            name.clear();
            value.clear();
            display.clear();
        }
    }
    if (ComponentAttributeEditor* field = FindField("param"))
        field->SetFieldText(name);
    if (ComponentAttributeEditor* field = FindField("val"))
        field->SetFieldText(value);
    if (ComponentAttributeEditor* field = FindField("display_name"))
        field->SetFieldText(display);
}

void SmartComponentParamEditor::LayoutChildren()
{
    LayoutRows(mTitle, true);
}

void SmartComponentParamEditor::textEditorReturnKeyPressed(juce::TextEditor&)
{
    StoreDisplayName();
}

void SmartComponentParamEditor::textEditorFocusLost(juce::TextEditor&)
{
    StoreDisplayName();
}

void SmartComponentParamEditor::StoreDisplayName()
{
    if (mComponent == nullptr || mCurrentParamName.empty())
        return;
    if (ComponentAttributeEditor* field = FindField("display_name"))
        mDisplayNames.emplace(mCurrentParamName, field->GetFieldText());
}
} // namespace JuceVelmoraLib::Debug
