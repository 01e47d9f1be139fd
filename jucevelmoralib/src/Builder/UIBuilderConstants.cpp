/*
 * Fills the builder's context with named values for the layout: doubles, colours and strings from
 * a constants element, plus macros that describe the session. BuildConstantsAndMacrosNode is the
 * entry. It sets the macros first, then passes the children to BuildConstant, which picks a
 * handler by element name and may read another file that comes back through the same entry.
 * Expressions are evaluated against the context as it stands at that moment, so the order of
 * elements matters. An unknown kind of constant clears mConstantsResult and the build goes on,
 * while a bad name or a wrong number of values throws. CopyNodeWithConstants applies string
 * constants to a copied XML subtree.
 */
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringConstants.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
using xml_tools::NameOf;
using xml_tools::ValueOf;

constexpr std::string_view kBlockIndex = "BLOCK_IDX";

std::int64_t NowNanoseconds()
{
    // steady_clock never runs backwards, so the difference between two calls cannot turn negative
    // when the system time is changed in between.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The text comes from the element alone, with no style to fall back on. No context is passed, so
// constant names in it are still unresolved and the caller must evaluate or substitute them.
std::string RequiredValue(const UIBuilder::Node* element)
{
    return XMLUtils::GetRequiredAttribute("value", element, nullptr, "");
}
} // namespace

void UIBuilder::ResetLayoutVariables()
{
    // Plain assignment overwrites whatever an earlier build left under these names, and it defines
    // them, so expressions read before any layout find zero.
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        mContext.mDoubleConstants[name] = 0.0;
}

void UIBuilder::DefineMacros()
{
    // The instruments the preset browser was opened with, for the main GUI only.
    auto* instruments = mPresetManager != nullptr && mContext.mBuilderIndex == 0
                            ? dynamic_cast<PresetBrowserController*>(mPresetManager->FindPresetBrowserController())
                            : nullptr;
    // Without a model neither INSTRUMENTS_NB nor VARIATIONS_NB is touched here, so a slot builder
    // gets no value for them from this method.
    if (PresetBrowserModel* model = instruments != nullptr ? instruments->FindModel() : nullptr)
    {
        const std::vector<std::string>& keys = model->GetInstrumentKeys();
        // One more than the number of keys: three instruments give 4.0, and an empty list gives
        // 1.0.
        mContext.mDoubleConstants["INSTRUMENTS_NB"] = static_cast<double>(keys.size() + 1);
        // Stays zero if a key cannot be read, so VARIATIONS_NB is still defined and the build goes
        // on after the log line.
        double variations = 0.0;
        try
        {
            variations = static_cast<double>(CountVariationSlots(keys));
        }
        catch (const std::exception& e)
        {
            CLOG_AT("gui", LogLevel::Error, "[UIBuilder] Unreadable instrument key: ", e.what());
        }
        mContext.mDoubleConstants["VARIATIONS_NB"] = variations;
    }
    // The double serves expressions and the flag serves code. Both come from mHosted and must stay
    // in step.
    mContext.mDoubleConstants["__HOSTED__"] = mHosted ? 1.0 : 0.0;
    mContext.mHostedMode = mHosted;
    mContext.mDoubleConstants["SOUND_DESIGN_MODE"] = mPresetManager != nullptr &&
                                                             mPresetManager->IsSoundDesignModeActive()
                                                         ? 1.0
                                                         : 0.0;
    // The browser's views need a browser controller whose database is open.
    auto* browser = mPresetManager != nullptr
                        ? dynamic_cast<PresetBrowserController*>(mPresetManager->FindPresetBrowserController())
                        : nullptr;
    const bool browserOpen = browser != nullptr && browser->GetFilterDatabase() != nullptr;
    mContext.mDoubleConstants["PRESET_BROWSER"] = browserOpen ? 1.0 : 0.0;
    std::string productName;
    mContext.AddStringConstant("PRODUCT_NAME", GetProductName(productName), true);
}

// Calls can nest, because an included file may hold constants of its own. The return value speaks
// for this element alone, while mConstantsResult carries a failure on to the enclosing call. If
// the included constants fail, the inner call returns false and leaves the flag false, so the
// outer call returns false too.
bool UIBuilder::BuildConstantsAndMacrosNode(const Node* element, bool withMacros)
{
    const std::int64_t start = NowNanoseconds();
    if (withMacros)
    {
        ResetLayoutVariables();
        DefineMacros();
    }
    // Saved before the reset below. Without it, a good nested element would wipe out a failure its
    // parent had already met.
    const bool outerResult = mConstantsResult;
    mConstantsResult = true;
    // A null element counts as success: the macros are set, and nothing else is built.
    if (element != nullptr)
        UIBuilderUtils::BuildArrayNode(
            element, mContext, [this](const Node* child) { BuildConstant(child); }, 0);
    const bool result = mConstantsResult;
    mConstantsResult = outerResult && result;
    // Nanoseconds become whole microseconds, rounded down: 2,700 ns adds 2.
    mConstantsTime += (NowNanoseconds() - start) / 1000;
    return result;
}

void UIBuilder::BuildConstant(const Node* element)
{
    const std::string_view kind = NameOf(*element);
    // Handled before the name is read, because an include carries a filename and needs no name.
    if (kind == "xmlfile")
    {
        ReadIncludedResolutionsFile(element);
        return;
    }
    const std::string name = XMLUtils::GetRequiredAttribute("name", element, nullptr, "");
    // The empty test must come first, as it guards name[0]. "2X" and "-X" are refused, "X2"
    // passes.
    if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
        THROW_CEXCEPTION("Constants can't begin with a '-' or a number: " + name);
    const auto* ignoreAttribute = XMLUtils::FindAttribute("ignore-if-exists", element, nullptr);
    // Only the exact text "1" switches this on. __SKIN__ has it regardless of the attribute.
    const bool ignoreIfExists = name == "__SKIN__" || (ignoreAttribute != nullptr && ValueOf(*ignoreAttribute) == "1");

    if (kind == "double")
    {
        // With a param attribute the child elements supply the value, and no value attribute is
        // needed. Otherwise the expression sees the doubles defined so far, so a constant must
        // come after those it uses.
        const double value = XMLUtils::FindAttribute("param", element, nullptr) != nullptr
                                 ? ReadParamDependentDouble(element, name)
                                 : ArithmeticExpression::Evaluate(RequiredValue(element), mContext.mDoubleConstants);
        mContext.AddDoubleConstant(name, value, ignoreIfExists);
    }
    else if (kind == "color")
        mContext.AddColourConstant(name, mContext.ParseColour(RequiredValue(element)), ignoreIfExists);
    else if (kind == "string")
        BuildStringConstant(element, name, ignoreIfExists);
    else
    {
        // The remaining children are still built; the cleared flag is what makes the enclosing
        // call return false.
        CLOG_AT("gui", LogLevel::Error, "[XML] Constants Node not existing ", kind, " title = ", name);
        mConstantsResult = false;
    }
}

void UIBuilder::BuildStringConstant(const Node* element, const std::string& name, bool ignoreIfExists)
{
    if (!mContext.mDollarSyntax)
    {
        // Without the dollar syntax a name may not contain BLOCK_IDX nor be part of it: both
        // "MY_BLOCK_IDX" and "IDX" throw. With the dollar syntax only the exact name is refused,
        // so "IDX" passes. An empty name would match here, but BuildConstant has already rejected
        // it.
        if (name.find(kBlockIndex) != std::string::npos || kBlockIndex.find(name) != std::string_view::npos)
            THROW_CEXCEPTION("Constant " + name + " conflicts with macro BLOCK_IDX reserved by ParamBlockSelector.");
    }
    else if (name == kBlockIndex)
        THROW_CEXCEPTION("Constant BLOCK_IDX is reserved by ParamBlockSelector.");

    if (name == "__SKIN__")
    {
        if (mSkins.empty())
        {
            CLOG_AT("gui", LogLevel::Notice,
                    "[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it.");
            return;
        }
        // A skin that is already chosen wins over the default in the XML, which is then not even
        // checked.
        if (!mContext.mSkinName.empty())
            return;
        const std::string value = mContext.BasicShared::SubstituteConstants(RequiredValue(element));
        mContext.mSkinName = value;
        mContext.AddStringConstant("__SKIN__", value, true);
        const bool listed = std::any_of(mSkins.begin(), mSkins.end(),
                                        [&value](const SkinRecord& skin) { return skin.mName == value; });
        if (!listed)
            THROW_CEXCEPTION("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (" + value + ")");
        if (mContext.mBuilderIndex == 0 && mPresetManager != nullptr)
        {
            std::string stored;
            // Written only when no value is stored yet, so the default never replaces an earlier
            // choice.
            if (!mPresetManager->FindSlotValue("__SKIN__", stored, 0))
                mPresetManager->SetSlotValue("__SKIN__", value, true, 0);
        }
        return;
    }
    if (name == "__SIZE__")
    {
        // The first __SIZE__ counts and later ones are ignored. No string constant is added for
        // it; its text lives in mSizeParamText.
        if (mSizeParamText.has_value())
            return;
        std::int32_t paramId = -1;
        std::unique_ptr<IParameterController> controller = RequireParam(element, paramId);
        mContext.mResolutionParamId = paramId;
        // Read before the move below, which may leave the local pointer empty.
        mSizeParamText = controller->GetValueText();
        if (mSizeParamController == nullptr)
            mSizeParamController = std::move(controller);
        return;
    }
    std::string value;
    if (XMLUtils::FindAttribute("param", element, nullptr) != nullptr)
        value = mContext.BasicShared::SubstituteConstants(ReadParamDependentString(element, name));
    else
        value = mContext.SubstituteConstants(RequiredValue(element));
    mContext.AddStringConstant(name, value, ignoreIfExists);
}

// Unlike a plain value, the parameter's name may also come from the element's predefined style.
std::int32_t UIBuilder::ReadParamAttribute(const Node* element, const std::string& attributeName)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(mContext, attributeName, element,
                                                                  mContext.GetPredefinedStyleNode(element), "");
    return ResolveParamId("param", mContext, name, false);
}

std::unique_ptr<IParameterController> UIBuilder::CreateParamController(std::int32_t, SmartComponent*, IViewControlled*)
{
    // With this implementation in effect, RequireParam throws for each parameter it is asked for,
    // so param-dependent constants need one that returns a controller.
    return nullptr;
}

void UIBuilder::RebindParamController(IParameterController&, std::int32_t, IViewControlled*) {}

// Never returns null. The caller owns the controller, and paramId is already set when the missing
// controller makes it throw.
std::unique_ptr<IParameterController> UIBuilder::RequireParam(const Node* element, std::int32_t& paramId)
{
    paramId = ReadParamAttribute(element, "param");
    std::unique_ptr<IParameterController> controller = CreateParamController(paramId, nullptr, nullptr);
    if (controller == nullptr)
        THROW_CEXCEPTION("No parameter controller for param " +
                         XMLUtils::GetRequiredAttribute("param", element, nullptr, ""));
    return controller;
}

// Makes the controller on first use if __SIZE__ left none. The builder keeps ownership, and the
// result is null while the id is -1 or creation fails.
IParameterController* UIBuilder::SizeParamController()
{
    if (mSizeParamController == nullptr && mContext.mResolutionParamId != -1)
        mSizeParamController = CreateParamController(mContext.mResolutionParamId, nullptr, nullptr);
    return mSizeParamController.get();
}

namespace
{
// Picks the child whose position equals the parameter's current item. With three items, index 1
// and val texts 10, 20, 30, it reads "20". Each child must have a val, but only the chosen one is
// evaluated.
template <class Value, class Read>
Value ReadParamDependent(const UIBuilder::Node* element, const std::string& constantName, int itemCount, int itemIndex,
                         const Read& read)
{
    // Zero or an empty string, which is also the result if the index matches no child.
    Value value {};
    int children = 0;
    for (const auto* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string text = XMLUtils::GetRequiredAttribute("val", child, nullptr, "");
        if (children == itemIndex)
            value = read(text);
        ++children;
    }
    // Checked after the loop so that the message can give the full count.
    if (children != itemCount)
        THROW_CEXCEPTION("Number of values node of constant " + constantName +
                         " doesn't match with nb of discrete values of param " +
                         XMLUtils::GetRequiredAttribute("param", element, nullptr, "") + " : " +
                         std::to_string(children) + " vs " + std::to_string(itemCount) + " ");
    return value;
}
} // namespace

double UIBuilder::ReadParamDependentDouble(const Node* element, const std::string& constantName)
{
    std::int32_t paramId = -1;
    const std::unique_ptr<IParameterController> info = RequireParam(element, paramId);
    return ReadParamDependent<double>(
        element, constantName, info->GetItemCount(), info->GetItemIndex(),
        [this](const std::string& text) { return ArithmeticExpression::Evaluate(text, mContext.mDoubleConstants); });
}

std::string UIBuilder::ReadParamDependentString(const Node* element, const std::string& constantName)
{
    // The text is returned raw; BuildStringConstant substitutes its constants.
    std::int32_t paramId = -1;
    const std::unique_ptr<IParameterController> info = RequireParam(element, paramId);
    return ReadParamDependent<std::string>(element, constantName, info->GetItemCount(), info->GetItemIndex(),
                                           [](const std::string& text) { return text; });
}

void UIBuilder::ReadIncludedResolutionsFile(const Node* element)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(mContext, "filename", element, nullptr, "");
    ParseIncludedFile(name, [this](const Node* root) {
        // Constants come first so that the resolutions can use them. Passing false keeps the
        // macros and layout variables of the build already under way.
        if (const Node* constants = root->first_node("constants"))
            BuildConstantsAndMacrosNode(constants, false);
        if (const Node* resolutions = root->first_node("resolutions"))
            BuildResolutionsNode(resolutions);
        if (mContext.mBuilderIndex == 0)
            if (const Node* lookAndFeel = root->first_node("lookandfeel"))
                BuildLookAndFeelNode(lookAndFeel, false);
    });
}

// Copies elements and attributes, not text or comments. The given name applies to the top element,
// while its descendants keep theirs.
UIBuilder::Node* UIBuilder::CopyNodeWithConstants(rapidxml::xml_document<char>& document, const std::string& name,
                                                  Node* parent, const Node* source, const BasicShared& constants,
                                                  bool dollarSyntax)
{
    // rapidxml stores pointers, not copies, so each name and value must live in the document's own
    // memory. The substituted value is a local string that dies with its loop pass.
    const auto keep = [&document](std::string_view text) { return UIBuilderUtils::AllocateText(document, text); };
    Node* copy = document.allocate_node(rapidxml::node_element, keep(name), nullptr, name.size());
    parent->append_node(copy);
    for (const auto* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string value = dollarSyntax ? stlutils::ReplaceConstantsLenient(std::string(ValueOf(*attribute)),
                                                                                   constants.mStringConstants)
                                               : stlutils::ResolveConstant(std::string(ValueOf(*attribute)),
                                                                           constants.mStringConstants);
        copy->append_attribute(
            document.allocate_attribute(keep(NameOf(*attribute)), keep(value), attribute->name_size(), value.size()));
    }
    for (const Node* child = source->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            CopyNodeWithConstants(document, std::string(NameOf(*child)), copy, child, constants, dollarSyntax);
    return copy;
}
} // namespace JuceVelmoraLib::DeclarativeUI
