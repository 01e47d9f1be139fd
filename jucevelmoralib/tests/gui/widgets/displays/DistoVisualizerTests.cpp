// The drive section's backdrop: the uniforms a frame hands its shader (through a recording sink and an
// injected clock), the colour table clamped to its 14 entries, a real frame on the test display's OpenGL
// context through a test shader that shows "bgcolor", a missing picture drawn without its overlay, and a
// bound level that holds the motion and the frame requests while it reads its floor.
#include "jucevelmoralib/src/widgets/displays/DistoVisualizer.h"

#include "basictools/Resources.h"
#include "testkit/TempDir.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/RepaintCount.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <map>

using JuceVelmoraLib::DistoVisualizer;
namespace gui = testkit::gui;
using namespace juce::gl;

namespace
{
class RecordingSink : public DistoVisualizer::UniformSink
{
public:
    void SetFloat(const char* name, float value) override { mValues[name] = {value}; }
    void SetFloats(const char* name, const float* values, int count) override
    {
        mValues[name].assign(values, values + count);
    }
    std::map<std::string, std::vector<float>> mValues;
};

// Made by its creator from an element, as the product's builder makes it.
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        AddParameter("type", 1).items.assign(21, "t");
        AddParameter("bass", 2);
        AddParameter("mid", 3);
        AddParameter("high", 4);
        AddParameter("drive", 5);
        AddParameter("level", 6);
    }
    ~Rig()
    {
        if (mVisualiser != nullptr)
            mGui.mRoot.removeChildComponent(mVisualiser.get());
    }
    // Throws what the creator throws.
    DistoVisualizer& Make(const std::string& picture = R"( top-image="missing.png")", const std::string& extra = "")
    {
        mText = R"(<disto_visu title="d")" + picture + R"(>
            <multiple_params title="DistoType" param="type"/><multiple_params title="Bass" param="bass"/>
            <multiple_params title="Mid" param="mid"/><multiple_params title="High" param="high"/>
            <multiple_params title="Drive" param="drive"/>)" +
                extra + "</disto_visu>";
        mDocument.parse<0>(mText.data());
        mVisualiser.reset(DistoVisualizer::Create(mDocument.first_node(), "d", mGui.mBuilder.GetContext()));
        mGui.mRoot.addAndMakeVisible(mVisualiser.get());
        mVisualiser->setBounds(0, 0, 100, 50);
        return *mVisualiser;
    }

    std::string mText;
    rapidxml::xml_document<char> mDocument;
    std::unique_ptr<DistoVisualizer> mVisualiser;
};
} // namespace

TEST(DistoVisualizerTests, AFrameHandsTheShaderItsUniforms)
{
    Rig rig;
    DistoVisualizer& visualiser = rig.Make();
    std::int64_t now = 1'000'000'000;
    visualiser.SetClock([&] { return now; });
    rig.Parameter(2).value = 0.5f;
    rig.Parameter(3).value = 0.8f;
    rig.Parameter(5).value = 0.8f;
    rig.Parameter(1).value = 6.5f / 21.0f;
    visualiser.UpdateViewFromModel(1);
    RecordingSink sink;
    DistoVisualizer::SendUniforms(visualiser.NextUniforms(), sink);
    EXPECT_FLOAT_EQ(sink.mValues["bass"][0], 0.75f);
    EXPECT_FLOAT_EQ(sink.mValues["mid"][0], 1.0f);
    EXPECT_FLOAT_EQ(sink.mValues["drive"][0], 0.8f);
    EXPECT_FLOAT_EQ(sink.mValues["width"][0], 100.0f);
    EXPECT_EQ(sink.mValues["bgcolor"], (std::vector<float> {40.0f / 255.0f, 62.0f / 255.0f, 1.0f}));
    const float time = sink.mValues["time"][0];
    now += 250'000'000;
    DistoVisualizer::SendUniforms(visualiser.NextUniforms(), sink);
    EXPECT_FLOAT_EQ(sink.mValues["time"][0] - time, 1.0f);
    // Items past the table show its last entry; a layout restarts the clock and reloads the picture.
    rig.Parameter(1).value = 20.5f / 21.0f;
    visualiser.UpdateViewFromModel(1);
    EXPECT_EQ(visualiser.GetDistortionType(), 13);
    visualiser.setSize(120, 60);
    EXPECT_EQ(visualiser.GetAnimationTime(), 0.0f);
    EXPECT_TRUE(visualiser.NeedsTextureReload());
}

TEST(DistoVisualizerTests, ThePictureIsRequired)
{
    Rig rig;
    try
    {
        rig.Make("");
        ADD_FAILURE() << "made without a picture";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("Attribute (top-image) required not defined"), std::string::npos)
            << e.what();
    }
}

TEST(DistoVisualizerTests, WithoutAContextItPaintsTheTypesColour)
{
    Rig rig;
    DistoVisualizer& visualiser = rig.Make();
    rig.Parameter(1).value = 5.5f / 21.0f;
    visualiser.UpdateViewFromModel(1);
    const juce::Image image = gui::PaintComponent(visualiser);
    // Entry 5 at the waves' mean shade.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 50.0f, 25.0f), juce::Colour(22, 140, 91)))
        << gui::PixelAt(image, 50.0f, 25.0f).toDisplayString(true);
}

namespace
{
// A resources folder of its own: a "Plasma" that shows bgcolor, and the real texture program.
void WriteTestShaders(testkit::TempDir& resources)
{
    resources.Write("shaders/Plasma/vertex.glsl",
                    "#version 120\nvoid main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n");
    resources.Write("shaders/Plasma/fragment.glsl",
                    "#version 120\nuniform float bgcolor[3];\n"
                    "void main() { gl_FragColor = vec4(bgcolor[0], bgcolor[1], bgcolor[2], 1.0); }\n");
    std::filesystem::create_directories(resources.Path() / "shaders/common/Texture");
    for (const char* file : {"vertex.glsl", "fragment.glsl"})
        std::filesystem::copy_file(std::filesystem::path(ZORVEK_RESOURCES_DIR) / "shaders/common/Texture" / file,
                                   resources.Path() / "shaders/common/Texture" / file);
}
} // namespace

TEST(DistoVisualizerTests, AFrameOnARealContextShowsTheTableColour)
{
    testkit::TempDir resources;
    WriteTestShaders(resources);
    Rig rig;
    DistoVisualizer& visualiser = rig.Make();
    rig.Parameter(1).value = 20.5f / 21.0f;
    visualiser.UpdateViewFromModel(1);
    visualiser.setSize(64, 64);
    Velmora::Resources::GetInstance()->SetResourcesFolder(resources.Path().string());
    gui::GLRenderProbe probe(64, 64);
    JuceVelmoraLib::ScaleContext context;
    visualiser.SetScaleContext(&context);
    // The picture is missing: frames are drawn without its overlay.
    const juce::Image frame = probe.RenderOrFail([&] {
        visualiser.PaintOpenGL();
        visualiser.PaintOpenGL();
        visualiser.OpenGLContextClosing();
        context.mShaders.clear();
    });
    visualiser.SetScaleContext(nullptr);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(frame, 32.0f, 32.0f), juce::Colour(15, 160, 99), 3))
        << gui::PixelAt(frame, 32.0f, 32.0f).toDisplayString(true);
}

TEST(DistoVisualizerTests, ALevelAtItsFloorHoldsTheMotionAndAsksForNoFrames)
{
    testkit::TempDir resources;
    WriteTestShaders(resources);
    Rig rig;
    DistoVisualizer& visualiser = rig.Make(R"( top-image="missing.png")",
                                           R"(<multiple_params title="Level" param="level"/>)");
    std::int64_t now = 1'000'000'000;
    visualiser.SetClock([&] { return now; });
    visualiser.setSize(64, 64);
    Velmora::Resources::GetInstance()->SetResourcesFolder(resources.Path().string());
    gui::GLRenderProbe probe(64, 64);
    JuceVelmoraLib::ScaleContext context;
    visualiser.SetScaleContext(&context);
    struct Seen
    {
        float time;
        std::int64_t requests;
    };
    std::vector<Seen> seen;
    // Frames as a view draws them for other components, 100 ms apart: the level changes between some of them.
    const auto frames = [&](int count) {
        probe.RenderOrFail([&] {
            for (int i = 0; i < count; ++i)
            {
                now += 100'000'000;
                visualiser.PaintOpenGL();
                seen.push_back({visualiser.GetAnimationTime(), visualiser.GetFrameRequests()});
            }
        });
    };
    const auto setLevel = [&](float value) {
        rig.Parameter(6).value = value;
        visualiser.UpdateViewFromModel(6);
    };
    EXPECT_FALSE(visualiser.IsAnimating());
    frames(5);
    EXPECT_EQ(seen.back().time, 0.0f);
    EXPECT_EQ(seen.back().requests, 0);

    // Sound after a silent second: one request to start, one per frame, and the clock counts from the sound on.
    now += 1'000'000'000;
    setLevel(0.3f);
    EXPECT_EQ(visualiser.GetFrameRequests(), 1);
    frames(3);
    EXPECT_FLOAT_EQ(seen.back().time, 3 * 0.4f);
    EXPECT_EQ(seen.back().requests, 4);
    // A louder reading asks for no extra frame: the frames themselves go on.
    setLevel(0.5f);
    EXPECT_EQ(visualiser.GetFrameRequests(), 4);

    // Back at the floor: the picture stands still and no frame is asked for.
    setLevel(0.0f);
    seen.clear();
    frames(4);
    for (const Seen& s : seen)
    {
        EXPECT_FLOAT_EQ(s.time, 3 * 0.4f);
        EXPECT_EQ(s.requests, 4);
    }
    probe.RenderOrFail([&] {
        visualiser.OpenGLContextClosing();
        context.mShaders.clear();
    });
    visualiser.SetScaleContext(nullptr);
}

TEST(DistoVisualizerTests, OnlyAnotherTypeRepaintsIt)
{
    Rig rig;
    DistoVisualizer& visualiser = rig.Make();
    gui::RepaintCount& repaints = gui::CountRepaints(visualiser);
    // Items 5 and 5.4 of 21 name the same type, 19 and 20 both show the table's last entry.
    const struct
    {
        float item;
        int repaints;
    } cases[] = {{5.0f, 1}, {5.4f, 1}, {6.0f, 2}, {19.0f, 3}, {20.0f, 3}, {6.0f, 4}};
    for (const auto& c : cases)
    {
        rig.Parameter(1).value = (c.item + 0.5f) / 21.0f;
        visualiser.UpdateViewFromModel(1);
        EXPECT_EQ(repaints.Count(), c.repaints) << c.item;
    }
    EXPECT_EQ(visualiser.GetDistortionType(), 6);
}

TEST(DistoVisualizerTests, ItsTextureGoesOnItsOwnContextWhileAnotherIsCurrent)
{
    testkit::TempDir resources;
    WriteTestShaders(resources);
    const std::string picture = (resources.Path() / "top.png").string();
    {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), juce::Colours::white.withAlpha(0.5f));
        juce::FileOutputStream out {juce::File(picture)};
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    Rig rig;
    DistoVisualizer& visualiser = rig.Make(R"( top-image=")" + picture + R"(")");
    visualiser.setSize(64, 64);
    Velmora::Resources::GetInstance()->SetResourcesFolder(resources.Path().string());
    JuceVelmoraLib::ScaleContext context;
    visualiser.SetScaleContext(&context);
    gui::GLRenderProbe owner(64, 64);
    gui::GLRenderProbe other(64, 64);
    GLuint texture = 0;
    owner.RenderOrFail([&] {
        visualiser.PaintOpenGL();
        texture = visualiser.GetTextureId();
        context.mShaders.clear();
    });
    ASSERT_NE(texture, 0u);

    // The other context closes while it renders: the texture is deleted on its own, and the frame goes on.
    juce::OpenGLContext* rendering = nullptr;
    juce::OpenGLContext* afterwards = nullptr;
    const juce::Image frame = other.RenderOrFail([&] {
        rendering = juce::OpenGLContext::getCurrentContext();
        visualiser.OpenGLContextClosing();
        afterwards = juce::OpenGLContext::getCurrentContext();
        glUseProgram(0);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(64.0f, 0.0f);
        glVertex2f(64.0f, 64.0f);
        glVertex2f(0.0f, 64.0f);
        glEnd();
    });
    EXPECT_NE(rendering, nullptr);
    EXPECT_EQ(afterwards, rendering);
    EXPECT_EQ(gui::PixelAt(frame, 32.0f, 32.0f), juce::Colour(0xFFFF0000u)) << "drawn on the context it renders";
    EXPECT_EQ(visualiser.GetTextureId(), 0u);
    EXPECT_TRUE(visualiser.NeedsTextureReload());

    GLboolean stillThere = GL_TRUE;
    owner.RenderOrFail([&] { stillThere = glIsTexture(texture); });
    EXPECT_EQ(stillThere, GL_FALSE);
    visualiser.SetScaleContext(nullptr);
}
