#pragma once

// Actions that turn an index into a typed value from a table written in the GUI description (a text, a
// colour, a gradient, a number or a pair of numbers) and send it through the signal of their type. The index
// comes through a slot, as a constant sent once the output is connected, or from a discrete parameter, which
// an index can also set.

#include "jucevelmoralib/src/DeclarativeUI/Converters.h"
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
enum DiscreteConverterType : std::int32_t
{
    kConverterString = 0,
    kConverterColor = 1,
    kConverterInt = 2,
    kConverterDouble = 3,
    kConverterStringInt = 4,
    kConverterIntInt = 5,
    kConverterIntIntInt = 6,
    kConverterDoubleDouble = 7,
    kConverterGradient = 8,
};

struct DiscreteConverterChild
{
    std::string mString;
    // A colour as AARRGGBB, or a gradient's colour text.
    std::string mStyleString;
    std::int32_t mInt1 = 0;
    std::int32_t mInt2 = 0;
    std::int32_t mInt3 = 0;
    double mDouble1 = 0.0;
    double mDouble2 = 0.0;
    // A placeholder: its index converts to nothing.
    bool mIgnore = false;
};

class DiscreteSignalConverter : public DeclarativeUI::Signals,
                                public DeclarativeUI::Slots,
                                public DeclarativeUI::ISmartComponentListener,
                                public DeclarativeUI::IDiscreteConverterConnections
{
public:
    // Builds the converter of the element name ("discrete_signal_converter", "discrete_constant_converter" or
    // "discrete_param_converter") and connects its input and output; configuration errors throw CException.
    static std::unique_ptr<DiscreteSignalConverter> Create(const rapidxml::xml_node<char>* element,
                                                           const std::string& tag, const std::string& title,
                                                           DeclarativeUI::SShared& context);
    // Reads "type" and the "child" table; errors name the element tag.
    static void GetTypeAndChildrenInfo(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context,
                                       const std::string& tag, const std::string& title, DiscreteConverterType& type,
                                       std::vector<DiscreteConverterChild>& children);
    // The signal name of a type; a type outside the table throws CException.
    static std::string GetSignalName(std::int32_t type, const std::string& tag = "discrete_signal_converter");

    DiscreteSignalConverter(const std::string& name, DiscreteConverterType type,
                            std::vector<DiscreteConverterChild> children);
    ~DiscreteSignalConverter() override;

    // The nine signal names, made on first request whatever the type.
    bool CreateSignal(const std::string& name) override;
    bool ConnectSignal(DeclarativeUI::Signals& source, const std::string& signalName) override;
    bool ConnectSlot(DeclarativeUI::Slots& target, const std::string& slotText) override;

    void Convert(std::int32_t index);

    DiscreteConverterType GetType() const { return mType; }
    const std::vector<DiscreteConverterChild>& GetChildren() const { return mChildren; }
    bool IsEnabled() const { return mEnabled; }

protected:
    std::vector<DiscreteConverterChild> mChildren;

private:
    template <class Signature>
    DeclarativeUI::Signal<Signature>* FindSignal(const std::string& name) const;

    // One signal object per name, of the name's signature; kept when the name is asked for again.
    struct HeldSignal
    {
        virtual ~HeldSignal() = default;
    };
    template <class Signature>
    struct HeldSignalOf : HeldSignal
    {
        std::unique_ptr<DeclarativeUI::Signal<Signature>> mSignal;
    };

    DiscreteConverterType mType;
    bool mEnabled = true;
    std::map<std::string, std::unique_ptr<HeldSignal>> mSignals;
};

// Sends its constant's value once its output is connected.
class DiscreteConstantConverter : public DiscreteSignalConverter
{
public:
    DiscreteConstantConverter(const std::string& name, DiscreteConverterType type,
                              std::vector<DiscreteConverterChild> children);
    bool ConnectSlot(DeclarativeUI::Slots& target, const std::string& slotText) override;

    std::int32_t mConstant = -1;
};

// Converts the value of a discrete parameter whenever it changes, and sets it from an index.
class DiscreteParamConverter : public DeclarativeUI::IViewControlled, public DiscreteSignalConverter
{
public:
    DiscreteParamConverter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           std::int32_t paramId, DiscreteConverterType type,
                           std::vector<DiscreteConverterChild> children);
    ~DiscreteParamConverter() override;

    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onAllGUILoaded() override;

    void SetParamValue(std::int32_t index);
    void ConvertAndSignalParam();

    bool mSignalOnParamChanged = true;

private:
    std::int32_t mParamId;
};
} // namespace JuceVelmoraLib
