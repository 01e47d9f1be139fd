#pragma once

// A text box bound to one parameter: a data parameter holding a text or a 32-bit number, or a discrete
// parameter shown as its index plus an offset in decimal or hexadecimal. One edit by the user is one host
// gesture. A data text ends at its first zero byte, is cut at a character boundary and is shown as valid
// UTF-8.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class TextBoxControlled : public TextBox, public DeclarativeUI::IViewControlled
{
public:
    TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~TextBoxControlled() override;

    // Throws CException for a parameter that is neither data nor discrete, or discrete without "dec" or "hex".
    static TextBoxControlled* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, const TextBoxAttributes& attributes);

    // The bytes a committed text is stored as, before they are fitted to the data size.
    static std::string EncodeText(const std::string& text, int dataType);
    // The bytes cut to the size (never inside a UTF-8 character for a text) and zero-padded up to it.
    static std::string FitToDataSize(const std::string& bytes, std::size_t size, bool isText);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void OnTextCommitted() override;
    void OnEditingFinished(bool validated) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using TextBox::CreateSlot;

private:
    IParameterController& Controller();

    bool mEditGestureOpen = false;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mTextUpdated;
};
} // namespace JuceVelmoraLib
