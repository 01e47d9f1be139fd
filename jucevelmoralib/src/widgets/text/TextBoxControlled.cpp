/*
 * Keeps a text box and its parameter in step in both directions. A commit turns the typed text
 * into bytes for a data parameter, or into a value from 0 to 1 for a discrete one; a model update
 * reads the parameter back and rebuilds the text. Where allowed, the first commit opens a host
 * gesture that later commits share until editing ends or the box is destroyed. Calls into other
 * code may delete the box, so the methods hold a SafePointer and stop once it is null.
 */
#include "jucevelmoralib/src/widgets/text/TextBoxControlled.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/Utf8Text.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <utf8.h>

#include <charconv>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
bool IsTextType(int dataType)
{
    return dataType != TextBox::kDec && dataType != TextBox::kHex;
}
} // namespace

TextBoxControlled::TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                                     DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : TextBox(name, attributes), IViewControlled(generator, paramId, this)
{
}

TextBoxControlled::~TextBoxControlled()
{
    // A box destroyed while the user edits closes the host's gesture.
    if (mEditGestureOpen && HasControllers())
        Controller().EndEdit();
}

TextBoxControlled* TextBoxControlled::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, const TextBoxAttributes& attributes)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    // The box stays in a unique_ptr until the end, so the throws below free it; the caller takes
    // over the released pointer.
    auto box = std::make_unique<TextBoxControlled>(name, attributes, record.mGenerator, record.mParamId);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *box, false);
    DeclarativeUI::ApplyParametersAttributes(*box, *box, context.mParamTooltipManager, record);
    IParameterController& pc = box->Controller();
    if (!pc.HasDataDefault())
    {
        if (!pc.IsDiscrete())
            THROW_CEXCEPTION(name + ": TextBox parameter must be data or discrete.");
        if (attributes.mDataType != kDec && attributes.mDataType != kHex)
            THROW_CEXCEPTION(name + ": TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".");
    }
    box->UpdateViewFromModel(box->GetParamIdFromIdx(0));
    return box.release();
}

IParameterController& TextBoxControlled::Controller()
{
    return GetParamController(GetParamIdFromIdx(0));
}

std::string TextBoxControlled::EncodeText(const std::string& text, int dataType)
{
    if (IsTextType(dataType))
        return text;
    const bool hex = dataType == kHex;
    std::uint32_t value = 0;
    switch (ReadUnsigned32(text, hex ? 16 : 10, value))
    {
    case NumberRead::Unreadable:
        CLOG_AT("gui", LogLevel::Error, "the text entered in textbox is non ", hex ? "hexa" : "", "decimal : ", text);
        // FitToDataSize pads this empty result with zeros, so unreadable input ends up stored as
        // the number 0.
        return {};
    case NumberRead::TooBig:
        CLOG("gui", LogLevel::Warning, "the integer entered in textbox is too big : ", text, ".");
        break;
    case NumberRead::Ok: break;
    }
    std::string bytes(4, '\0');
    // Lowest byte first, whatever the machine's byte order: 300 (0x12C) gives 2C 01 00 00, which
    // UpdateViewFromModel puts together again the same way.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

std::string TextBoxControlled::FitToDataSize(const std::string& bytes, std::size_t size, bool isText)
{
    // A number keeps its low bytes when the size is under four: 2C 01 00 00 cut to two bytes is 2C
    // 01 and still reads 300.
    std::string fitted = isText ? Utf8Prefix(bytes, size) : bytes.substr(0, std::min(bytes.size(), size));
    fitted.resize(size, '\0');
    return fitted;
}

void TextBoxControlled::UpdateViewFromModel(std::int32_t)
{
    const SafePointer<SmartComponent> self(this);
    Guarded("UpdateViewFromModel", [&] {
        IParameterController& pc = Controller();
        std::string text;
        if (pc.HasDataDefault())
        {
            std::size_t length = 0;
            const auto* data = static_cast<const char*>(pc.GetData(length));
            if (data == nullptr)
                length = 0;
            if (IsTextType(mDataType))
            {
                // strnlen stops at the first zero byte but also at length, as data that fills its
                // whole size has no terminator.
                const std::string raw(data == nullptr ? "" : data, strnlen(data == nullptr ? "" : data, length));
                utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(text));
            }
            else
            {
                std::uint32_t value = 0;
                for (std::size_t i = 0; i < std::min<std::size_t>(4, length); ++i)
                    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
                text = NumberText(value, mDataType == kHex);
            }
        }
        else
        {
            const int n = pc.GetItemCount();
            int index = 0;
            // With 5 items, 0.5 gives 2.5 and so index 2, while 1.0 gives 5 and needs the clamp to
            // reach the last index, 4.
            if (n > 0)
                index = std::clamp(static_cast<int>(static_cast<float>(n) * pc.GetValue()), 0, n - 1);
            const auto value = static_cast<std::uint32_t>(static_cast<std::int64_t>(index) + mDiscreteOffset);
            text = NumberText(value, mDataType == kHex);
        }
        // Substituted only outside editing, so a user who clears the field does not see the
        // replacement text appear while typing.
        if (text.empty() && mForceEmptyText && !mEditing)
            text = mEmptyText;
        if (text != GetText())
        {
            SmartComponent::SetText(text);
            if (self == nullptr)
                return;
            if (TextElement().GetEllipsize())
                mFullText = text;
            mEditor.setText(juce::String::fromUTF8(GetText().c_str()), false);
            if (mHideEditorIfNotFocused && !mEditing)
            {
                mEditor.setVisible(text.empty());
                SetDrawableTextShown(!text.empty());
            }
            repaint();
        }
        if (mTextUpdated != nullptr)
            (*mTextUpdated)(GetText());
    });
}

void TextBoxControlled::OnTextCommitted()
{
    const SafePointer<SmartComponent> self(this);
    TextBox::OnTextCommitted();
    if (self == nullptr)
        return;
    const std::string text = GetText();
    IParameterController& pc = Controller();
    if (!mEditGestureOpen && mEditGestureAllowed)
    {
        pc.BeginEdit();
        mEditGestureOpen = true;
    }
    if (pc.HasDataDefault())
    {
        const std::string bytes = FitToDataSize(EncodeText(text, mDataType), pc.GetMaxDataSize(),
                                                IsTextType(mDataType));
        pc.SetData(bytes.data(), bytes.size(), true);
        return;
    }
    int typed = 0;
    const bool hex = mDataType == kHex;
    // Skips a hexadecimal prefix, which from_chars does not accept: "0x1F" is read from "1F". A
    // bare "0x" is not skipped and reads as 0.
    const size_t skip = hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
    const auto [end, error] = std::from_chars(text.data() + skip, text.data() + text.size(), typed, hex ? 16 : 10);
    // Trailing characters are tolerated, as end is checked against the start alone: decimal "12ab"
    // gives 12. Input that fails here is replaced by the parameter's current value.
    if (text.empty() || text.size() > 9 || error != std::errc() || end == text.data() + skip)
    {
        UpdateViewFromModel(GetParamIdFromIdx(0));
        return;
    }
    std::int64_t a = static_cast<std::int64_t>(typed) - mDiscreteOffset;
    const int n = pc.GetItemCount();
    bool clamped = false;
    // With 5 items and an offset of 1, typing 9 gives 8, cut to 4 and so 1.0; typing 0 gives -1,
    // which becomes 0.0 below. Both set clamped.
    if (a >= n)
    {
        a = n - 1;
        clamped = true;
    }
    if (a < 0)
        clamped = true;
    // Dividing by n - 1 puts the last index at 1.0; a single item would divide by zero, so it maps
    // to 0.0.
    const float value = n - 1 == 0 ? 0.0f
                                   : static_cast<float>(std::max<std::int64_t>(a, 0)) / static_cast<float>(n - 1);
    SetActiveParamsValue(value, clamped);
}

void TextBoxControlled::OnEditingFinished(bool validated)
{
    const SafePointer<SmartComponent> self(this);
    // If this call destroys the box, the destructor has already closed the gesture.
    TextBox::OnEditingFinished(validated);
    if (self == nullptr)
        return;
    if (mEditGestureOpen)
    {
        Controller().EndEdit();
        mEditGestureOpen = false;
    }
}

bool TextBoxControlled::CreateSignal(const std::string& name)
{
    if (name == "TextUpdated")
    {
        // Built on the first request and reused later; until then UpdateViewFromModel has nothing
        // to emit.
        if (mTextUpdated == nullptr)
            mTextUpdated = std::make_unique<DeclarativeUI::Signal<void(const std::string&)>>();
        RegisterSignal<void(const std::string&)>(name, mTextUpdated.get());
        return true;
    }
    return TextBox::CreateSignal(name);
}
} // namespace JuceVelmoraLib
