/*
 * Turns parameter changes into what envelope pages show, and keeps the polyphony setting within
 * the room unison leaves. Each Create reads an XML element, gathers its parameter ids in a fixed
 * order and hands them to a constructor that throws on a wrong count. From then on
 * UpdateViewFromModel receives the id of a changed parameter, works out its role from its position
 * in that list, and shows, hides or disables accordingly. The three page actions replay their
 * parameters in onAllGUILoaded, so the first display matches the model. They hold components as
 * plain pointers and listen to them, so that a deleted component's slot becomes null.
 */
#include "jucevelmoralib/src/actions/EnvelopePanels.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// The order of the result matters: the constructors give each id a role by its position, so a
// single "param" comes before the listed ones.
std::vector<std::int32_t> ListedIds(const Node* element, const std::string& title, SShared& context)
{
    const ParametersAttributes record(element, title, context);
    std::vector<std::int32_t> ids;
    // mParamId is taken only when the attribute is written; otherwise an element with just a list
    // would gain an extra first id, shifting the roles and failing the count checks in the
    // constructors.
    if (element->first_attribute("param") != nullptr)
        ids.push_back(record.mParamId);
    ids.insert(ids.end(), record.mParamIds.begin(), record.mParamIds.end());
    return ids;
}

// The leading base-10 integer after blanks; empty when the text does not start with one in the int range.
std::optional<int> LeadingInteger(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    // std::from_chars accepts a minus sign but not a plus sign, so a plus is dropped first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error covers both text without digits and a number too large for int. Characters after
    // the number are ignored, so "4 voices" gives 4.
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// Returns -1 for an unlisted id and the first position when an id is listed twice.
int PositionOf(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

// After a change of paramId, the id of the parameter whose value picks what an envelope page shows, or -1:
// the selector (the first parameter) makes its envelope current and picks that envelope's parameter (its own
// at index 0); an envelope's parameter picks only while that envelope is current.
std::int32_t PickedParameter(IViewControlled& view, std::int32_t paramId, int envelopeCount, int& currentEnvelope,
                             const char* who, const std::string& name)
{
    // Position 0 is the selector and position n belongs to envelope n - 1. With ids 10, 11, 12, 13
    // and three envelopes, selector item 2 sets currentEnvelope to 1 and returns 12. A later
    // change of 12 is at position 2, and 2 - 1 matches, so it is returned; a change of 13 gives
    // -1.
    std::vector<std::int32_t> ids;
    for (const auto& entry : view.GetEntries())
        ids.push_back(entry.mParamId);
    const int position = PositionOf(ids, paramId);
    if (position < 0)
        return -1;
    int picked = position;
    if (position == 0)
    {
        // The selector's item index serves directly as a position in ids. Item 0 therefore picks
        // the selector itself and leaves currentEnvelope at -1, which no envelope parameter
        // matches until another item is selected.
        const int selected = view.GetParamController(paramId).GetItemIndex();
        // The cast turns a negative index into a huge one, so this also refuses negative items.
        // The check comes before the assignment, so a refused selection leaves the current
        // envelope unchanged.
        if (selected > envelopeCount || static_cast<size_t>(selected) >= ids.size())
        {
            CLOG("gui", LogLevel::Error, who, " ", name, ": envelope ", selected, " beyond the ", envelopeCount,
                 " envelopes");
            return -1;
        }
        currentEnvelope = selected - 1;
        picked = selected;
    }
    else if (position > envelopeCount || position - 1 != currentEnvelope)
        return -1;
    return ids[static_cast<size_t>(picked)];
}
} // namespace

// ---- Envelope panels ----

std::unique_ptr<MsegPanelManager> MsegPanelManager::Create(const Node* element, const std::string& title,
                                                           SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const int count = XMLUtils::GetOptionalAttributeWithMax<int>("nb-envs", element, style, 0, context.mDoubleConstants,
                                                                 1 << 20);
    auto manager = std::make_unique<MsegPanelManager>(title, context.mParamControllerGenerator,
                                                      ListedIds(element, title, context), count);
    // Document order gives children their meaning: the first panel and first presets belong to
    // state 0, the second ones to state 1. Children with other names are skipped.
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string kind(child->name(), child->name_size());
        if (kind != "panel" && kind != "presets")
            continue;
        const std::string name = XMLUtils::GetRequiredStringAttribute(context, "name", child, nullptr, "");
        SmartComponent* component = context.mRootComponent != nullptr ? context.mRootComponent->FindChild(name, true)
                                                                      : nullptr;
        if (component == nullptr)
            THROW_CEXCEPTION("[Mseg Panel Manager] Component " + name + " does not exist.");
        // The limit of two is counted separately for panels and presets, and tested before the
        // component is stored and listened to.
        if ((kind == "panel" ? manager->mPanels.size() : manager->mPresets.size()) >= 2)
            THROW_CEXCEPTION("[Mseg Panel Manager] Too many " + kind + " children");
        if (kind == "panel")
            manager->AddPanel(component);
        else
            manager->AddPresets(component);
    }
    return manager;
}

MsegPanelManager::MsegPanelManager(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds, int envelopeCount)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mEnvelopeCount(envelopeCount)
{
    // One selector plus one state per envelope. The sum is done in long long so that adding 1
    // cannot overflow an int.
    if (static_cast<long long>(paramIds.size()) != static_cast<long long>(envelopeCount) + 1)
        THROW_CEXCEPTION("[Envelope Panel Manager] Wrong number of parameters, expected : " +
                         std::to_string(static_cast<long long>(envelopeCount) + 1) +
                         ", actual : " + std::to_string(paramIds.size()));
}

// The panel must not be null and is not owned. Listening to it is what lets
// onComponentBeingDeleted clear the stored pointer.
void MsegPanelManager::AddPanel(SmartComponent* panel)
{
    mPanels.push_back(panel);
    panel->AddListener(this);
}

void MsegPanelManager::AddPresets(SmartComponent* presets)
{
    mPresets.push_back(presets);
    presets->AddListener(this);
}

void MsegPanelManager::onComponentBeingDeleted(SmartComponent* component)
{
    // The slot is nulled rather than erased: the index is the state a component stands for, and
    // ShowState does nothing unless there are exactly two panel slots.
    std::replace(mPanels.begin(), mPanels.end(), component, static_cast<SmartComponent*>(nullptr));
    std::replace(mPresets.begin(), mPresets.end(), component, static_cast<SmartComponent*>(nullptr));
}

void MsegPanelManager::UpdateViewFromModel(std::int32_t paramId)
{
    // Exceptions, such as those from a parameter lookup, end in the log here, so they do not
    // travel into the code that reported the change.
    try
    {
        const std::int32_t picked = PickedParameter(*this, paramId, mEnvelopeCount, mCurrentEnvelope,
                                                    "[Mseg Panel Manager]", GetListenerName());
        // The value is reduced to two states: anything above 0 shows the second panel, otherwise
        // the first. A result of -1 means the change does not concern the visible envelope, so the
        // view stays as it is.
        if (picked != -1)
            ShowState(GetParamController(picked).GetValue() > 0.0f ? 1 : 0);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[Mseg Panel Manager] ", GetListenerName(), ": ", e.what());
    }
}

void MsegPanelManager::onAllGUILoaded()
{
    // Acting as if the selector had changed is enough, because that sets the current envelope and
    // then reads that envelope's own state.
    if (!GetEntries().empty())
        UpdateViewFromModel(GetEntries().front().mParamId);
}

void MsegPanelManager::ShowState(int state)
{
    // Null slots still count, so once one panel has been deleted the other keeps being shown and
    // hidden.
    if (mPanels.size() != 2)
        return;
    for (size_t i = 0; i < 2; ++i)
    {
        const bool shown = static_cast<int>(i) == state;
        // Presets are optional: a missing one is replaced by null, and the null test below also
        // covers deleted components.
        for (SmartComponent* component : {mPanels[i], i < mPresets.size() ? mPresets[i] : nullptr})
            if (component != nullptr)
            {
                if (shown)
                    component->Show();
                else
                    component->Hide();
            }
    }
    mShownState = state;
}

// ---- Envelope panel switchers ----

std::unique_ptr<EnvelopePanelManager> EnvelopePanelManager::Create(const Node* element, const std::string& title,
                                                                   SShared& context)
{
    const auto* countText = element->first_attribute("nb-env");
    // A missing attribute, or text that does not start with an int, counts as 0 envelopes; the
    // constructor then accepts the selector alone.
    const int count = countText == nullptr
                          ? 0
                          : LeadingInteger(std::string_view(countText->value(), countText->value_size())).value_or(0);
    auto manager = std::make_unique<EnvelopePanelManager>(title, context.mParamControllerGenerator,
                                                          ListedIds(element, title, context), count);
    // The position among the "panel" children becomes the index that ShowPanel compares with, so
    // reordering them in the XML changes which choice shows which panel.
    for (const Node* child = element->first_node("panel"); child != nullptr; child = child->next_sibling("panel"))
    {
        const std::string name = XMLUtils::GetRequiredAttribute("name", child, nullptr, "");
        SmartComponent* component = context.mRootComponent != nullptr ? context.mRootComponent->FindChild(name, true)
                                                                      : nullptr;
        if (component == nullptr)
            THROW_CEXCEPTION("[Env Panel Manager] Component " + name + " does not exist.");
        if (manager->mPanels.size() >= 3)
            THROW_CEXCEPTION("[Envelope Panel Manager] Trying to have more than 3 panels.");
        manager->AddPanel(component);
    }
    return manager;
}

EnvelopePanelManager::EnvelopePanelManager(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<std::int32_t>& paramIds, int envelopeCount)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mNbEnv(envelopeCount)
{
    if (static_cast<long long>(paramIds.size()) != static_cast<long long>(envelopeCount) + 1)
        THROW_CEXCEPTION("[Envelope Panel Manager] Wrong number of parameters, expected : " +
                         std::to_string(static_cast<long long>(envelopeCount) + 1) +
                         ", actual : " + std::to_string(paramIds.size()));
}

void EnvelopePanelManager::AddPanel(SmartComponent* panel)
{
    mPanels.push_back(panel);
    panel->AddListener(this);
}

void EnvelopePanelManager::onComponentBeingDeleted(SmartComponent* component)
{
    // Keeping a null slot preserves both the panel indices and the size of three that ShowPanel
    // requires.
    std::replace(mPanels.begin(), mPanels.end(), component, static_cast<SmartComponent*>(nullptr));
}

void EnvelopePanelManager::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        const std::int32_t picked = PickedParameter(*this, paramId, mNbEnv, mCurrentEnv, "[Envelope Panel Manager]",
                                                    GetListenerName());
        // The picked parameter's item index is the panel number, counted from 0. When the selector
        // stands at item 0 it picks itself, so its own index 0 shows the first panel.
        if (picked != -1)
            ShowPanel(GetParamController(picked).GetItemIndex());
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[Envelope Panel Manager] ", GetListenerName(), ": ", e.what());
    }
}

void EnvelopePanelManager::onAllGUILoaded()
{
    // Replaying the selector also brings in the panel choice of the envelope it selects.
    if (!GetEntries().empty())
        UpdateViewFromModel(GetEntries().front().mParamId);
}

void EnvelopePanelManager::ShowPanel(int k)
{
    if (mPanels.size() != 3)
        return;
    // Panels other than k are hidden in the same pass, so a k outside 0 to 2 hides all three.
    for (size_t i = 0; i < mPanels.size(); ++i)
        if (mPanels[i] != nullptr)
        {
            if (static_cast<int>(i) == k)
                mPanels[i]->Show();
            else
                mPanels[i]->Hide();
        }
    mCurrentPanel = k;
}

std::unique_ptr<EnvelopeTabbedGroup> EnvelopeTabbedGroup::Create(const Node* element, const std::string& title,
                                                                 SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    // Synced is the default, and it makes the constructor expect a second parameter, the sync
    // switch.
    const bool synced = XMLUtils::GetOptionalBoolAttribute("synced-param", element, style, true,
                                                           context.mDoubleConstants);
    auto group = std::make_unique<EnvelopeTabbedGroup>(title, context.mParamControllerGenerator,
                                                       ListedIds(element, title, context), synced);
    // Reading stops after four components, and further "envelope" children are ignored without an
    // error. The first two are plain tabs, the third is the free variant of tab 2 and the fourth
    // its synced variant.
    for (const Node* child = element->first_node("envelope"); child != nullptr && group->mTabs.size() < 4;
         child = child->next_sibling("envelope"))
    {
        const std::string name = XMLUtils::GetRequiredStringAttribute(context, "component", child, nullptr, "");
        SmartComponent* component = context.mRootComponent != nullptr ? context.mRootComponent->FindChild(name, true)
                                                                      : nullptr;
        if (component == nullptr)
            THROW_CEXCEPTION("[EnvTabbedGroup] Component " + name + " does not exist.");
        group->AddTab(component);
    }
    return group;
}

EnvelopeTabbedGroup::EnvelopeTabbedGroup(const std::string& name, IParameterControllerGenerator* generator,
                                         const std::vector<std::int32_t>& paramIds, bool synced)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mHasSyncParam(synced)
{
    // The tab parameter comes first and the sync switch second; UpdateViewFromModel relies on that
    // order.
    const size_t expected = synced ? 2 : 1;
    if (paramIds.size() != expected)
        THROW_CEXCEPTION("[Envelope tabbed group] Wrong number of parameters, expected : " + std::to_string(expected) +
                         ", actual : " + std::to_string(paramIds.size()));
}

void EnvelopeTabbedGroup::AddTab(SmartComponent* tab)
{
    mTabs.push_back(tab);
    tab->AddListener(this);
}

void EnvelopeTabbedGroup::onComponentBeingDeleted(SmartComponent* component)
{
    // Nulling keeps the other tabs at their indices, which ShowTab and the sync logic address by
    // number.
    std::replace(mTabs.begin(), mTabs.end(), component, static_cast<SmartComponent*>(nullptr));
}

void EnvelopeTabbedGroup::ShowTab(size_t i, bool shown)
{
    // Missing and deleted tabs are skipped, so callers can address up to four slots whatever
    // number was configured.
    if (i >= mTabs.size() || mTabs[i] == nullptr)
        return;
    if (shown)
        mTabs[i]->Show();
    else
        mTabs[i]->Hide();
}

void EnvelopeTabbedGroup::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        const auto& entries = GetEntries();
        if (!entries.empty() && paramId == entries[0].mParamId)
        {
            const int tab = GetParamController(paramId).GetItemIndex();
            // In synced mode item 2 stands for two slots. With sync on, slots 0, 1 and 2 are
            // hidden, slot 3 is shown and mCurrentTab becomes 3; with sync off, slot 2 is shown
            // instead. Items above 2 leave the view and mCurrentTab untouched.
            if (mHasSyncParam && tab >= 2)
            {
                if (tab != 2)
                    return;
                ShowTab(0, false);
                ShowTab(1, false);
                ShowTab(2, !mSyncOn);
                ShowTab(3, mSyncOn);
                mCurrentTab = mSyncOn ? 3 : 2;
                return;
            }
            // In synced mode tab is below 2 here, so running through four slots hides both
            // variants of the third tab. Without sync only three slots take part.
            for (size_t i = 0; i < (mHasSyncParam ? 4u : 3u); ++i)
                ShowTab(i, static_cast<int>(i) == tab);
            mCurrentTab = tab;
            return;
        }
        if (mHasSyncParam && entries.size() > 1 && paramId == entries[1].mParamId)
        {
            mSyncOn = GetParamController(paramId).GetValue() >= 0.5f;
            // Either variant's slot number, 2 or 3, means the third tab is in view, so the two are
            // swapped at once. On the first two tabs only mSyncOn is stored, and it is used when
            // item 2 is next selected.
            if (mCurrentTab >= 2)
            {
                ShowTab(2, !mSyncOn);
                ShowTab(3, mSyncOn);
            }
        }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[EnvTabbedGroup] ", GetListenerName(), ": ", e.what());
    }
}

void EnvelopeTabbedGroup::onAllGUILoaded()
{
    // The sync switch goes first because handling the tab parameter reads mSyncOn to choose
    // between slots 2 and 3.
    const auto& entries = GetEntries();
    if (mHasSyncParam && entries.size() > 1)
        UpdateViewFromModel(entries[1].mParamId);
    if (!entries.empty())
        UpdateViewFromModel(entries[0].mParamId);
}

// ---- Unison polyphony constraint ----

const std::vector<int>& UnisonPolyConstrainer::DefaultPolyphonies()
{
    // The values are in ascending order, as ApplyConstraint needs: it takes the first as the
    // smallest and the last as the largest.
    static const std::vector<int> list {1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
    return list;
}

std::unique_ptr<UnisonPolyConstrainer> UnisonPolyConstrainer::Create(const Node* element, const std::string& title,
                                                                     SShared& context)
{
    const bool invert = XMLUtils::GetOptionalBoolAttribute("invert-poly-mode", element, nullptr, false,
                                                           context.mDoubleConstants);
    std::vector<int> polyphonies = DefaultPolyphonies();
    if (const auto* list = element->first_attribute("poly-voices"))
    {
        polyphonies.clear();
        const std::string_view text(list->value(), list->value_size());
        size_t start = 0;
        // For "4,8,16" the pieces start at 0, 2 and 4. The last search finds no comma and is cut
        // to the text's length 6, so start becomes 7 and the loop ends. Empty pieces are dropped,
        // while a piece that does not start with an integer adds a 0.
        while (start <= text.size())
        {
            const size_t comma = std::min(text.find(',', start), text.size());
            const std::string_view item = text.substr(start, comma - start);
            if (!item.empty())
                polyphonies.push_back(LeadingInteger(item).value_or(0));
            start = comma + 1;
        }
        if (polyphonies.empty())
            THROW_CEXCEPTION("[UnisonPolyConstrainer] poly-voices must list at least one value.");
        // ApplyConstraint looks for neighbouring entries around the limit, which works only on an
        // ascending list.
        std::sort(polyphonies.begin(), polyphonies.end());
    }
    return std::make_unique<UnisonPolyConstrainer>(title, context.mParamControllerGenerator,
                                                   ListedIds(element, title, context), std::move(polyphonies), invert);
}

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& name, IParameterControllerGenerator* generator,
                                             const std::vector<std::int32_t>& paramIds, std::vector<int> polyphonies,
                                             bool invertPolyMode)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr), mInvertPolyMode(invertPolyMode),
      mPolyphonies(std::move(polyphonies))
{
    RegisterSignal<void(std::int32_t, std::int32_t)>("DisableItem", &mDisableItem);
    // The roles are set by position: 0 is the poly switch, 1 the unison voices, 2 the polyphony
    // and 3 the second unison switch. The check precedes the access to parameter 1 below.
    if (paramIds.size() != 4)
        THROW_CEXCEPTION("[UnisonPolyConstrainer] needs 4 parameters, " + std::to_string(paramIds.size()) + " given.");
    if (mPolyphonies.empty())
        THROW_CEXCEPTION("[UnisonPolyConstrainer] poly-voices must list at least one value.");
    IParameterController& voices = GetParamControllerAt(1);
    if (!voices.IsDiscrete())
        THROW_CEXCEPTION("[UnisonPolyConstrainer] Unison voices parameter must be discrete.");
    const std::vector<std::string> items = voices.GetItems();
    // The voices parameter's item index is later used as an index into mUnisonList, so there has
    // to be one number per item.
    if (static_cast<int>(items.size()) != voices.GetItemCount())
        THROW_CEXCEPTION("[UnisonPolyConstrainer] Unison voices list must have as many elements as unison voices "
                         "parameters discrete values.");
    // An item may carry text after its number: "2 voices" is stored as 2.
    for (const std::string& item : items)
    {
        const std::optional<int> count = LeadingInteger(item);
        // A count below 1 would divide the polyphony by nothing.
        if (!count || *count < 1)
            THROW_CEXCEPTION("[UnisonPolyConstrainer] Error converting unison voices parameter list to number, "
                             "ensure strings can be cast to integers.");
        mUnisonList.push_back(*count);
    }
}

// The first entry that has a controller answers for all of them; with no controller at all,
// nothing counts as loading.
bool UnisonPolyConstrainer::IsLoading()
{
    for (const auto& entry : GetEntries())
        if (entry.mController != nullptr)
            return entry.mController->IsControllerBusy();
    return false;
}

// Converts a list index to the 0 to 1 range of a parameter value. In the default list of ten,
// index 7 (polyphony 8) gives 7/9, about 0.78. A single entry returns 0, since the divisor would
// be zero.
float UnisonPolyConstrainer::PositionValue(size_t index) const
{
    return mPolyphonies.size() < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(mPolyphonies.size() - 1);
}

void UnisonPolyConstrainer::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        const bool loading = IsLoading();
        IParameterController& controller = GetParamController(paramId);
        int role = -1;
        for (int i = 0; i < 4 && role < 0; ++i)
            if (GetParamIdFromIdx(i) == paramId)
                role = i;
        if (role == 0)
        {
            const float v = controller.GetValue();
            // Inverted, poly is on below 0.5; otherwise it is on for any value above 0.
            mPolyOn = mInvertPolyMode ? !(v >= 0.5f) : v > 0.0f;
            ApplyConstraint(false);
        }
        else if (role == 2)
        {
            const int index = std::clamp(controller.GetItemIndex(), 0, static_cast<int>(mPolyphonies.size()) - 1);
            // A change of the polyphony parameter counts as the user's wish and as the current
            // value. ApplyConstraint may then lower the current value while keeping the wish.
            mUserPolyphony = mCurrentPolyphony = mPolyphonies[static_cast<size_t>(index)];
            mNoUserChoice = false;
            ApplyConstraint(false);
        }
        else if (role == 1 || role == 3)
        {
            if (role == 1)
            {
                const int index = std::clamp(controller.GetItemIndex(), 0, static_cast<int>(mUnisonList.size()) - 1);
                mUnisonVoices = mUnisonList.empty() ? 1 : mUnisonList[static_cast<size_t>(index)];
                // A count of one voice means unison is off. The second switch, role 3, sets
                // mUnisonOn without touching the voice count.
                mUnisonOn = mUnisonVoices != 1;
            }
            else
                mUnisonOn = controller.GetValue() > 0.5f;
            // Turning unison off gives back the polyphony that the constraint had lowered. This is
            // skipped while loading, and until the polyphony parameter has been handled once,
            // since mUserPolyphony is not yet a choice.
            if (!mUnisonOn && !loading && !mNoUserChoice && mUserPolyphony != mCurrentPolyphony)
            {
                mCurrentPolyphony = mUserPolyphony;
                // The search leaves out the last entry because j already points to it, so a value
                // not in the list also ends at the last position.
                size_t j = mPolyphonies.size() - 1;
                for (size_t k = 0; k + 1 < mPolyphonies.size(); ++k)
                    if (mPolyphonies[k] == mUserPolyphony)
                    {
                        j = k;
                        break;
                    }
                SetValueOf(GetParamIdFromIdx(2), PositionValue(j), false);
            }
            // Outside loading, a unison change applies the constraint even when poly is off,
            // because force bypasses both tests in ApplyConstraint. While loading, the call
            // returns without effect.
            ApplyConstraint(!loading);
        }
        else
            ApplyConstraint(false);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[UnisonPolyConstrainer] ", GetListenerName(), ": ", e.what());
    }
}

void UnisonPolyConstrainer::ApplyConstraint(bool force)
{
    if (!force && (IsLoading() || !mPolyOn))
        return;
    // The largest polyphony is shared among the unison voices by integer division. In the default
    // list three voices give 32 / 3 = 10; the last entry not above 10 is 8 at index 7. A polyphony
    // of 16 is then lowered to 8, and entries 8 and 9 (16 and 32) are disabled.
    const int limit = mPolyphonies.back() / std::max(1, mUnisonVoices);
    size_t index = 0;
    int allowed = mPolyphonies.front();
    // With one voice the limit equals the largest entry. The search below needs a larger
    // neighbour, which the last entry lacks, so this case is handled apart.
    if (limit >= mPolyphonies.back())
    {
        index = mPolyphonies.size() - 1;
        allowed = limit;
    }
    else
        for (size_t k = 0; k + 1 < mPolyphonies.size(); ++k)
            if (mPolyphonies[k] <= limit && mPolyphonies[k + 1] > limit)
            {
                index = k;
                allowed = mPolyphonies[k];
                break;
            }
    // A limit below the smallest entry keeps the first entry.
    if (mUnisonOn && mCurrentPolyphony > allowed)
    {
        // The wish is saved before the value is lowered, so that the unison-off branch of
        // UpdateViewFromModel can restore it. This method never raises the polyphony.
        mUserPolyphony = mCurrentPolyphony;
        mCurrentPolyphony = allowed;
        SetValueOf(GetParamIdFromIdx(2), PositionValue(index), false);
    }
    // The signal goes out for every entry, with 0 as well as 1, so entries disabled under an
    // earlier limit become available again. With unison off, all are enabled.
    for (size_t j = 0; j < mPolyphonies.size(); ++j)
        mDisableItem(static_cast<std::int32_t>(j), mUnisonOn && j > index ? 1 : 0);
}
} // namespace JuceVelmoraLib
