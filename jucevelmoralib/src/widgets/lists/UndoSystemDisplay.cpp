/*
 * Shows an undo history in two forms, as undo and redo buttons with tooltips and as a list of
 * history positions. Both reach the history through a getter built from the context and register
 * with it as listeners. OnUndoHistoryChanged rebuilds what is shown from the history's current
 * state, while clicks go the other way and call Undo, Redo or GoTo. Neither widget refreshes
 * itself after such a call; that is left to the listener callback. Without a history both can
 * still be created, but they have nothing to show or change.
 */
#include "jucevelmoralib/src/widgets/lists/UndoSystemDisplay.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <utility>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// The getter over one history, which lives as long as the controller that owns it.
class HistoryGetter : public IUndoSystemGetter
{
public:
    explicit HistoryGetter(IUndoSystem& history) : mHistory(history) {}
    void AddUndoListener(IUndoSystem::Listener* listener) override { mHistory.AddListener(listener); }
    void RemoveUndoListener(IUndoSystem::Listener* listener) override { mHistory.RemoveListener(listener); }
    IUndoSystem* GetUndoSystem() override { return &mHistory; }

private:
    // Not owned. The widgets' destructors unregister through this reference, so the history has to
    // outlive them.
    IUndoSystem& mHistory;
};

void LogHookFailure(const std::string& name, const char* what)
{
    CLOG("gui", LogLevel::Error, "Undo history ", name, ": ", what);
}
} // namespace

// Returns null when the context has no controller generator or the generator has no history. Both
// widgets accept a null getter and test for it before use.
std::unique_ptr<IUndoSystemGetter> MakeUndoSystemGetter(DeclarativeUI::SShared& context)
{
    IUndoSystem* history = context.mParamControllerGenerator != nullptr
                               ? context.mParamControllerGenerator->GetUndoSystem()
                               : nullptr;
    if (history == nullptr)
        return nullptr;
    return std::make_unique<HistoryGetter>(*history);
}

// ---- The buttons ----

UndoSystemDisplay::UndoSystemDisplay(const std::string& name, std::unique_ptr<IUndoSystemGetter> undoSystem)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mUndoSystem(std::move(undoSystem))
{
}

// Registration happens in UpdateAfterChildrenLoading, not in the constructor, so mRegistered tells
// whether there is anything to undo for a display destroyed before that.
UndoSystemDisplay::~UndoSystemDisplay()
{
    if (mUndoSystem != nullptr && mRegistered)
        mUndoSystem->RemoveUndoListener(this);
}

// The caller takes ownership of the returned pointer. Until release the unique_ptr holds the
// display, so an exception while reading attributes does not leak it.
UndoSystemDisplay* UndoSystemDisplay::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context)
{
    auto display = std::make_unique<UndoSystemDisplay>(name, MakeUndoSystemGetter(context));
    if (display->mUndoSystem == nullptr)
        CLOG("gui", LogLevel::Warning, "undosystemdisplay ", name, ": no undo history to show");
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const int maxLength = XMLUtils::GetOptionalAttributeWithMax<int>("tooltip-max-length", element, style, 150,
                                                                     context.mDoubleConstants, 2147483647);
    // A negative length is raised to 0 before the cast; -1 would otherwise become a huge unsigned
    // limit.
    display->SetMaxLength(static_cast<std::uint64_t>(std::max(0, maxLength)));
    return display.release();
}

// Sets the limit and the shorter length at which longer text is cut before mEllipsis is added. A
// limit of 150 cuts at 147. The cut never falls below 3, so a limit of 4 gives 3 and not 1, and
// limits under 3 do not wrap around in the subtraction.
void UndoSystemDisplay::SetMaxLength(std::uint64_t maxLength)
{
    mMaxLength = maxLength;
    mCutLength = std::max<std::uint64_t>(3, maxLength >= 3 ? maxLength - 3 : 0);
}

// Lengths are counted in bytes, not characters. Text must be shorter than the limit to stay whole:
// with a limit of 150, 149 bytes are returned unchanged, while 150 bytes are cut to 147 and given
// the ellipsis.
std::string UndoSystemDisplay::Shorten(const std::string& text) const
{
    if (text.size() < mMaxLength)
        return text;
    size_t cut = std::min<std::uint64_t>(mCutLength, text.size());
    // Never inside a multi-byte character: back over continuation bytes to the start of the cut one.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
            --cut;
    // If a two-byte character occupies bytes 146 and 147 and the cut is 147, the loop has moved
    // the cut to 146, so the character is dropped whole and the result remains valid UTF-8.
    return text.substr(0, cut) + mEllipsis;
}

void UndoSystemDisplay::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mUndoSystem != nullptr)
    {
        mUndoSystem->AddUndoListener(this);
        mRegistered = true;
    }
    mUndoButton = dynamic_cast<Button*>(FindChild("Undo", false));
    mRedoButton = dynamic_cast<Button*>(FindChild("Redo", false));
    mHistoryButton = dynamic_cast<Button*>(FindChild("ShowHistory", false));
    const std::pair<const char*, Button*> children[] = {
        {"Undo", mUndoButton}, {"Redo", mRedoButton}, {"ShowHistory", mHistoryButton}};
    // A missing button is logged and left null, and the others still work; later code tests each
    // pointer before using it.
    for (const auto& [childName, button] : children)
        if (button != nullptr)
            button->AddListener(this);
        else
            CLOG("gui", LogLevel::Warning, "undosystemdisplay ", GetNameUtf8(), ": no button child named ", childName,
                 ", skipped");
    // Sets the enabled states and tooltips for the first time, which needs the button pointers
    // found above.
    OnUndoHistoryChanged();
}

// Handles the undo and redo buttons; a click on the history button leaves clicked null and
// returns. The button is held by a SafePointer because changing the history may lead to its
// deletion.
void UndoSystemDisplay::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        IUndoSystem* history = mUndoSystem != nullptr ? mUndoSystem->GetUndoSystem() : nullptr;
        if (history == nullptr || component == nullptr)
            return;
        const juce::Component::SafePointer<Button> clicked(
            component == mUndoButton ? mUndoButton : (component == mRedoButton ? mRedoButton : nullptr));
        if (clicked == nullptr)
            return;
        if (clicked == mUndoButton)
            history->Undo();
        else
            history->Redo();
        // Switches the toggle off again so that the button does not stay pressed after its single
        // action.
        if (clicked != nullptr)
            clicked->SetToggleState(false);
    }
    catch (const std::exception& e)
    {
        LogHookFailure(GetNameUtf8(), e.what());
    }
}

// Refreshes on hover as well, which picks up changes that come without a history callback, such as
// a new value of mTooltipOnlyParamName.
void UndoSystemDisplay::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && (component == mUndoButton || component == mRedoButton || component == mHistoryButton))
        OnUndoHistoryChanged();
}

void UndoSystemDisplay::OnUndoHistoryChanged()
{
    try
    {
        IUndoSystem* history = mUndoSystem != nullptr ? mUndoSystem->GetUndoSystem() : nullptr;
        if (history == nullptr)
            return;
        const bool canUndo = history->CanUndo();
        const bool canRedo = history->CanRedo();
        // The entry at the current index is the one Undo names, and the next is the one Redo
        // names: at index 3 the tooltips quote descriptions 3 and 4. A negative index is raised to
        // 0, since the cast to size_t would make it enormous.
        const auto cur = static_cast<size_t>(std::max(0, history->GetCurrentIndex()));
        if (mUndoButton != nullptr)
        {
            mUndoButton->setEnabled(canUndo);
            const bool plain = !canUndo || mUndoButton->mTooltipOnlyParamName;
            // The description is fetched just when there is something to undo and the button is
            // not set to show the plain word. Shorten gets the finished text, so the word and
            // quotes count towards the limit and a long description loses its closing quote.
            mUndoButton->mTooltipText = Shorten(plain ? std::string("Undo")
                                                      : "Undo \"" + history->GetDescription(cur) + "\"");
        }
        if (mRedoButton != nullptr)
        {
            mRedoButton->setEnabled(canRedo);
            const bool plain = !canRedo || mRedoButton->mTooltipOnlyParamName;
            mRedoButton->mTooltipText = Shorten(plain ? std::string("Redo")
                                                      : "Redo \"" + history->GetDescription(cur + 1) + "\"");
        }
    }
    catch (const std::exception& e)
    {
        LogHookFailure(GetNameUtf8(), e.what());
    }
}

// ---- The list ----

UndoSystemDisplayList::UndoSystemDisplayList(const std::string& name, const ResultListStyle& style,
                                             std::unique_ptr<IUndoSystemGetter> undoSystem)
    : ResultList(name, style, nullptr, ""), mUndoSystem(std::move(undoSystem))
{
    // The list serves as its own row model. The base constructor is given null, and the pointer is
    // set here.
    mRowModel = this;
    if (mUndoSystem != nullptr)
        mUndoSystem->AddUndoListener(this);
    ResultListColumn column;
    column.mWidthFraction = 1.0f;
    column.mInsetFraction = 0.005f;
    column.mJustification = 33;
    mColumns.push_back(column);
    mExtraRows = 0;
    mMarqueeEnabled = true;
}

// The constructor registers whenever there is a getter, so a null test is enough here and no flag
// is needed.
UndoSystemDisplayList::~UndoSystemDisplayList()
{
    if (mUndoSystem != nullptr)
        mUndoSystem->RemoveUndoListener(this);
}

UndoSystemDisplayList* UndoSystemDisplayList::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    ResultListStyle style;
    ResultListStyle::InitFromXML(style, element, name, context);
    auto list = std::make_unique<UndoSystemDisplayList>(name, style, MakeUndoSystemGetter(context));
    if (list->mUndoSystem == nullptr)
        CLOG("gui", LogLevel::Warning, "undosystemdisplaylist ", name, ": no undo history to show");
    // Fills the rows from the existing history; otherwise the list would stay empty until the next
    // change.
    list->OnUndoHistoryChanged();
    const rapidxml::xml_attribute<char>* gradient = XMLUtils::FindAttribute("text-gradient", element,
                                                                            context.GetPredefinedStyleNode(element));
    // The gradient is on when neither the element nor its predefined style has the attribute.
    list->mTextGradient = gradient == nullptr ||
                          xml_tools::AttributeToBool(gradient, name, context.mDoubleConstants, context.mStringConstants,
                                                     context.mDollarSyntax);
    return list.release();
}

void UndoSystemDisplayList::OnRowsChanged()
{
    // The old hovered index may point at a different row or past the end, so it is cleared before
    // layout. Layout comes before the repaint and the event, so those who receive the event find
    // the new rows in place.
    mHoveredRow = -1;
    mUpdatingRows = true;
    LayoutChildren();
    mUpdatingRows = false;
    repaint();
    EmitListChanged();
}

void UndoSystemDisplayList::OnUndoHistoryChanged()
{
    try
    {
        IUndoSystem* history = mUndoSystem != nullptr ? mUndoSystem->GetUndoSystem() : nullptr;
        if (history == nullptr)
            return;
        const std::int32_t cur = history->GetCurrentIndex();
        const size_t n = history->GetSize();
        // There is one row more than GetSize, for positions 0 to n: a size of 3 gives rows 0 to 3.
        // A row's number is its history index, and NotifySelectionChanged relies on that when it
        // calls GoTo.
        mRows.resize(n + 1);
        for (size_t k = 0; k <= n; ++k)
            mRows[k].mName = history->GetDescription(k);
        // The selection is written directly. Going through NotifySelectionChanged would call GoTo
        // and send the change back to the history it came from.
        mSelectedRows.assign(1, cur);
        OnRowsChanged();
        // Scrolls so that two earlier rows stay visible above the current one: index 7 puts row 5
        // at the top, and indexes 0 to 2 put row 0 there.
        if (ZoomableComponent* container = GetScrollContainer())
            container->GetViewport().setViewPosition(0, GetRowY(std::max(0, cur - 2)));
    }
    catch (const std::exception& e)
    {
        LogHookFailure(GetNameUtf8(), e.what());
    }
}

// Selecting a single row moves the history to that position; an empty, multiple or negative
// selection reaches the base class alone. The rows are copied first because a refresh during these
// calls reassigns mSelectedRows, which the argument may refer to.
void UndoSystemDisplayList::NotifySelectionChanged(const std::vector<std::int32_t>& rows)
{
    const std::vector<std::int32_t> selection(rows);
    ResultList::NotifySelectionChanged(selection);
    if (selection.size() != 1 || mUndoSystem == nullptr || selection.front() < 0)
        return;
    if (IUndoSystem* history = mUndoSystem->GetUndoSystem())
        history->GoTo(static_cast<std::uint32_t>(selection.front()));
}

void UndoSystemDisplayList::CustomizeRowColours(juce::Colour& textColour, juce::Colour&, std::int32_t row)
{
    if (!mTextGradient)
        return;
    const std::int32_t count = GetRowCount();
    // A single row has no spread: it is drawn at full brightness.
    const float factor = count > 1 ? static_cast<float>(row) / static_cast<float>(count - 1) * 0.4f + 0.6f : 1.0f;
    const float brightness = count > 1 ? std::min(1.0f, factor * textColour.getBrightness()) : 1.0f;
    textColour = juce::Colour::fromHSV(textColour.getHue(), textColour.getSaturation(), brightness,
                                       textColour.getFloatAlpha());
}
} // namespace JuceVelmoraLib
