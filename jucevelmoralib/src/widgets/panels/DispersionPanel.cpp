/*
 * Keeps a row of bipolar sliders in step with one of several float-array parameters, and moves
 * those arrays to and from text files. Parameter ids are laid out by position: the selector, one
 * array per selector item, then optionally one LED parameter per voice. A slider change goes
 * through SetValue to WriteSliders, which stores the values of the whole row at once. A model
 * change comes back through UpdateViewFromModel, with mUpdating raised so that the sliders do not
 * write what they are just being shown. Export and import ask for a file, then use ExportText or
 * ImportText in the callback.
 */
#include "jucevelmoralib/src/widgets/panels/DispersionPanel.h"
#include "basictools/InputFile.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"
#include "jucevelmoralib/src/widgets/misc/Led.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <sstream>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kLocation = "Velmora::JuceVelmoraLib::DispersionPanel::DispersionPanel";

// Null data gives an empty list, and a trailing part of a float is dropped: 10 bytes give 2
// values. The bytes are copied with memcpy because the source pointer need not be aligned for
// float.
std::vector<float> FloatsOf(const void* data, std::size_t length)
{
    std::vector<float> values(data != nullptr ? length / sizeof(float) : 0);
    // An empty vector may return a null pointer from data(), which memcpy must not be given even
    // for zero bytes.
    if (!values.empty())
        std::memcpy(values.data(), data, values.size() * sizeof(float));
    return values;
}

std::unique_ptr<Button> MakeButton(const std::string& name, const std::string& text)
{
    auto button = std::make_unique<Button>(name, false);
    button->SetText(text);
    button->SetBgColour(juce::Colour(0xFF000000u));
    button->SetTextColour(juce::Colour(0xFFFFFFFFu));
    button->setVisible(true);
    return button;
}
} // namespace

// ---- DispersionSlider ----

DispersionSlider::DispersionSlider(const std::string& name, DispersionPanel* panel)
    : IUncontrolledSlider(name), mPanel(panel)
{
    mBipolar = true;
    mOrientation = 1;
    mFillColour = juce::Colour(0xFF555555u);
    SetBgColour(juce::Colour(0xFF000000u));
    SetTextColour(juce::Colour(0xFFFFFFFFu));
    TextElement().SetFontSize(25.0f);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    SetValue(0.0f);
}

// The reset to the centre goes through SetValue, so it is also written to the selected parameter.
void DispersionSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    Guarded("mouseDoubleClick", [&] { SetValue(0.0f); });
}

void DispersionSlider::SetValue(float value)
{
    // The finite test comes first because std::clamp would hand NaN straight back. 1.7 becomes 1,
    // -3 becomes -1, and NaN or infinity becomes 0.
    mValue = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    SetText(DispersionPanel::FormatValue(mValue));
    repaint();
    // UpdateViewFromModel raises mUpdating while it loads. Without this test the first slider
    // loaded would write the parameter with the old values of the other sliders still in it.
    if (mPanel != nullptr && !mPanel->mUpdating)
        mPanel->WriteSliders();
}

// ---- DispersionPanel ----

DispersionPanel::DispersionPanel(const std::string& name, int voices, const std::vector<std::int32_t>& ids,
                                 const std::vector<std::string>& titles,
                                 DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, ids.empty() ? std::vector<std::int32_t> {-1} : ids, this),
      ISmartComponentListener(name + "_Listener"), mVoices(std::max(0, voices)), mIds(ids), mTitles(titles)
{
    // The order of the tests matters: front() is reached only on a non-empty list, and the first
    // controller is asked whether it is discrete only once it is known to exist.
    if (titles.empty() || titles.front() != kSelectionTitle || ids.empty() || ids.front() == -1 ||
        GetEntries().front().mController == nullptr || !GetParamControllerAt(0).IsDiscrete())
        throw Velmora::CException("[DispersionPanel] Dispersion panel must define a discrete parameter named "
                                  "Dispersion_ParameterSelection",
                                  kLocation, 0);
    mItemCount = GetParamControllerAt(0).GetItemCount();
    // One id for the selector plus one per selector item. With 3 items and 8 voices the list must
    // hold 4 ids, or 12 when the voices also have LEDs.
    const size_t plain = static_cast<size_t>(mItemCount) + 1;
    if (ids.size() != plain && ids.size() != plain + static_cast<size_t>(mVoices))
        throw Velmora::CException(
            "[DispersionPanel] Dispersion panel must define as many parameter as the number of discrete value of "
            "Dispersion_ParameterSelection + 1. It can also defines nb-voices extra parameters for voice led feedbacks",
            kLocation, 0);

    mSelector = std::make_unique<Combobox>(name + "_ParameterSelection", generator, ids.front());
    mSelector->SetTextColour(juce::Colour(0xFFFFFFFFu));
    mSelector->TextElement().SetFontSize(30.0f);
    mSelector->setVisible(true);
    mReset = MakeButton(name + "_ResetButton", "RST");
    mExport = MakeButton(name + "_ExportButton", "EXP");
    mImport = MakeButton(name + "_ImportButton", "IMP");
    // One listener serves the three buttons, and onSmartComponentClicked tells them apart by
    // pointer. The destructor has to undo this registration.
    for (Button* button : {mReset.get(), mExport.get(), mImport.get()})
        button->AddListener(this);
    for (int i = 0; i < mVoices; ++i)
    {
        auto slider = std::make_unique<DispersionSlider>("Dispersion_Voice_" + std::to_string(i), this);
        slider->setVisible(true);
        mSliders.push_back(std::move(slider));
    }
    // LED ids follow the dispersion ids, so with 3 items voice 0 uses ids[4]. With zero voices
    // both accepted sizes are the same and the loop adds nothing.
    if (ids.size() == plain + static_cast<size_t>(mVoices))
        for (int i = 0; i < mVoices; ++i)
        {
            auto led = std::make_unique<Led>(name + "_VoiceLed_" + std::to_string(i), generator,
                                             ids[plain + static_cast<size_t>(i)]);
            led->SetBgColour(juce::Colour(0xFF000000u));
            led->Foreground().SetColour(juce::Colour(0xFFFF0000u));
            led->setVisible(true);
            mLeds.push_back(std::move(led));
        }
}

DispersionPanel::~DispersionPanel()
{
    // Members are destroyed after this body, so the buttons still exist here and can drop their
    // pointer to the panel.
    for (Button* button : {mReset.get(), mExport.get(), mImport.get()})
        if (button != nullptr)
            button->RemoveListener(this);
    // The children leave the component tree before the unique_ptr members delete them.
    removeAllChildren();
}

// Takes ids, titles and generator from the element's parameter attributes and the voice count from
// nb-voices. The result is a plain new pointer, so the caller takes ownership. An exception thrown
// by the constructor for an unsuitable parameter list passes through.
DispersionPanel* DispersionPanel::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const int voices = XMLUtils::GetRequiredAttributeWithMax<int>("nb-voices", element, nullptr, name,
                                                                  std::numeric_limits<int>::max());
    return new DispersionPanel(name, voices, record.mParamIds, record.mParamNames, record.mGenerator);
}

void DispersionPanel::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // addAndMakeVisible does not take ownership; the unique_ptr members keep it. The layout runs
    // last, when the children are attached.
    for (juce::Component* child :
         std::initializer_list<juce::Component*> {mSelector.get(), mReset.get(), mExport.get(), mImport.get()})
        addAndMakeVisible(child);
    for (auto& slider : mSliders)
        addAndMakeVisible(slider.get());
    for (auto& led : mLeds)
        addAndMakeVisible(led.get());
    LayoutChildren();
}

void DispersionPanel::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float z = GetScaleFactor();
    // Positions are given in unscaled units, then multiplied by the scale factor and rounded to
    // whole pixels: x 320 at factor 1.5 becomes 480.
    const auto place = [z](juce::Component* child, int x, int y, int w, int h) {
        if (child != nullptr)
            child->setBounds(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                                    static_cast<float>(h))
                                 .transformedBy(juce::AffineTransform::scale(z))
                                 .toNearestInt());
    };
    place(mSelector.get(), 0, 0, 300, 75);
    place(mReset.get(), 0, 120, 100, 70);
    place(mExport.get(), 100, 120, 100, 70);
    place(mImport.get(), 200, 120, 100, 70);
    // Each voice has a column of 90 units holding a bar of 70, which leaves a gap of 20, so voice
    // 2 starts at 500. The LED loop uses the same x to put each LED under its bar.
    for (size_t i = 0; i < mSliders.size(); ++i)
        place(mSliders[i].get(), 320 + 90 * static_cast<int>(i), 0, 70, 100);
    for (size_t i = 0; i < mLeds.size(); ++i)
        place(mLeds[i].get(), 320 + 90 * static_cast<int>(i), 120, 70, 70);
}

// Limits the controller's index to the known items. The inner max holds the upper bound at 0 when
// there are no items, since std::clamp needs a low bound that is not above the high one.
int DispersionPanel::SelectedIndex()
{
    return std::clamp(GetParamControllerAt(0).GetItemIndex(), 0, std::max(0, mItemCount - 1));
}

// The selected array is reloaded whatever paramId says, so a change of the selector itself also
// brings in the newly chosen array. An LED is refreshed only for its own parameter id, or for -1,
// which addresses them all.
void DispersionPanel::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        // The added 1 steps over the selector's own id: item 0 is edited through mIds[1].
        const size_t selected = static_cast<size_t>(SelectedIndex()) + 1;
        // A selection past the dispersion parameters has nothing to show.
        if (selected >= mIds.size() || selected > static_cast<size_t>(mItemCount))
            return;
        std::size_t length = 0;
        const void* data = GetParamController(mIds[selected]).GetData(length);
        const std::vector<float> values = FloatsOf(data, length);
        mUpdating = true;
        // Stops at the shorter of the two lists, so surplus values are ignored and sliders without
        // a stored value keep what they show.
        for (size_t i = 0; i < values.size() && i < mSliders.size(); ++i)
            mSliders[i]->SetValue(values[i]);
        mUpdating = false;
        for (auto& led : mLeds)
            if (paramId == -1 || led->GetEntries().front().mParamId == paramId)
                led->UpdateViewFromModel(paramId);
    });
}

// Runs on slider changes outside a model load. The array is rebuilt from all sliders in voice
// order, whichever one moved, because the parameter holds the voices as one block.
void DispersionPanel::WriteSliders()
{
    const size_t selected = static_cast<size_t>(SelectedIndex()) + 1;
    if (selected >= mIds.size())
        return;
    std::vector<float> values;
    for (const auto& slider : mSliders)
        values.push_back(slider->GetValue());
    SetDataOf(mIds[selected], values.data(), values.size() * sizeof(float), true);
}

void DispersionPanel::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("clicked", [&] {
        if (component == mReset.get())
        {
            // Each SetValue stores the full array, so the parameter is written once per voice and
            // holds only zeros after the last one.
            for (auto& slider : mSliders)
                slider->SetValue(0.0f);
        }
        else if (component == mExport.get())
            ExportValues();
        else if (component == mImport.get())
            ImportValues();
    });
}

// Six fixed decimals, so -0.25 gives -0.250000. std::to_chars ignores the locale, which keeps the
// decimal mark a point; a decimal comma could not be read back by ParseValueList. The longest
// finite float takes 47 characters, so the buffer is large enough.
std::string DispersionPanel::FormatValue(float value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed,
                                      6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.000000");
}

std::string DispersionPanel::ExportText()
{
    std::string text;
    // Starts at 1 because index 0 is the selector. The title written in front is the key by which
    // ImportText finds the parameter again, so a renamed title no longer matches older exports.
    for (size_t i = 1; i <= static_cast<size_t>(mItemCount) && i < mIds.size(); ++i)
    {
        std::size_t length = 0;
        const void* data = GetParamController(mIds[i]).GetData(length);
        text += (i < mTitles.size() ? mTitles[i] : std::string()) + " : ";
        const std::vector<float> values = FloatsOf(data, length);
        for (size_t k = 0; k < values.size(); ++k)
            text += (k == 0 ? "" : ", ") + FormatValue(values[k]);
        text += "\n";
    }
    return text;
}

bool DispersionPanel::WriteExport(const std::string& path, const std::string& text)
{
    if (WriteFileAtomically(path, text))
        return true;
    CLOG("gui", LogLevel::Error, "[DispersionPanel] Export failed, the file is unchanged: " + path);
    return false;
}

std::optional<std::vector<float>> DispersionPanel::ParseValueList(const std::string& text)
{
    std::vector<float> values;
    size_t start = 0;
    while (true)
    {
        // The separator is a comma followed by a space. A bare comma stays inside the piece and
        // std::from_chars stops at it, so "0.1,0.2" refuses the whole list.
        const size_t end = text.find(", ", start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        float value = 0.0f;
        const char* first = piece.data();
        const char* last = piece.data() + piece.size();
        // Leading blanks and a plus sign, as the C library reads them; the rest must be the number.
        while (first != last && (*first == ' ' || *first == '\t'))
            ++first;
        if (first != last && *first == '+')
            ++first;
        // std::getline can leave the carriage return of a CRLF file at the end of the line, and
        // the last number would fail the full-match test below.
        while (last != first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r'))
            --last;
        const auto result = std::from_chars(first, last, value);
        // The number must fill the whole piece. An empty piece fails too, so an empty text, or one
        // ending in a separator, gives no list instead of a shorter one. The finite test is needed
        // because std::from_chars also reads "inf" and "nan".
        if (first == last || result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
            return std::nullopt;
        values.push_back(value);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return values;
}

// Lines are matched by title, so their order is free and a parameter without a line keeps its
// values. Each good line is stored at once: a later bad line undoes nothing, and when a title
// occurs twice the last good line wins.
int DispersionPanel::ImportText(const std::string& text)
{
    int applied = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        if (line.size() > kMaxLineLength)
        {
            CLOG("gui", LogLevel::Warning,
                 "[DispersionPanel] Import: line " + std::to_string(number) + " too long, skipped");
            continue;
        }
        // Without a separator the whole line counts as the title and the values are empty, which
        // ParseValueList refuses. The added 3 is the length of the separator.
        const size_t separator = line.find(" : ");
        const std::string name = separator == std::string::npos ? line : line.substr(0, separator);
        const std::string values = separator == std::string::npos ? std::string() : line.substr(separator + 3);
        size_t index = 0;
        while (index < mTitles.size() && mTitles[index] != name)
            ++index;
        // Unknown titles, the selector at index 0 and titles past the dispersion parameters are
        // passed over without a warning. The bound also keeps mIds[index] in range, as the
        // constructor demands at least mItemCount + 1 ids.
        if (index >= mTitles.size() || index == 0 || index > static_cast<size_t>(mItemCount))
            continue;
        const auto parsed = ParseValueList(values);
        // Fewer values than voices are accepted and stored as a shorter array; more than mVoices
        // refuse the line.
        if (!parsed || parsed->size() > static_cast<size_t>(mVoices))
        {
            CLOG("gui", LogLevel::Warning,
                 "[DispersionPanel] Import: line " + std::to_string(number) + " (" + name + ") skipped");
            continue;
        }
        SetDataOf(mIds[index], parsed->data(), parsed->size() * sizeof(float), true);
        ++applied;
    }
    return applied;
}

void DispersionPanel::ExportValues()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Export";
    request.mPattern = "*";
    request.mStart = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    request.mFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                     juce::FileBrowserComponent::warnAboutOverwriting;
    // The callback receives the panel as an argument instead of capturing it. ExportText runs only
    // once a file is chosen, so the file gets the values of that moment, not those of the button
    // click.
    runner->ChooseFiles(
        request, DeclarativeUI::WhileAlive(this, [](DispersionPanel& panel, const std::vector<juce::File>& files) {
            if (files.empty())
                return;
            panel.Guarded("Export",
                          [&] { WriteExport(files.front().getFullPathName().toStdString(), panel.ExportText()); });
        }));
}

void DispersionPanel::ImportValues()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Import";
    request.mPattern = "*";
    request.mStart = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    runner->ChooseFiles(
        request, DeclarativeUI::WhileAlive(this, [](DispersionPanel& panel, const std::vector<juce::File>& files) {
            if (files.empty())
                return;
            panel.Guarded("Import", [&] {
                const std::string path = files.front().getFullPathName().toStdString();
                std::string text;
                std::string why;
                // The file is read completely before a line is applied, so a failed read changes
                // no parameter. The return leaves only the guarded body.
                if (!ReadRegularFile(path, kMaxFileSize, text, why))
                {
                    CLOG("gui", LogLevel::Error, "[DispersionPanel] Can't read " + path + ": " + why);
                    return;
                }
                panel.ImportText(text);
            });
        }));
}
} // namespace JuceVelmoraLib
