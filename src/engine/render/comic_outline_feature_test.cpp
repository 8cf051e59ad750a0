/*
 * Runs the outline feature through a real render pipeline, with a recording context standing in
 * for the graphics device, then inspects pass counts, recorded commands and material values. The
 * fixture gives each test a new pipeline, feature and context. Whole frames go through one helper
 * that collects the passes for a camera and executes them in turn, so queueing and drawing are
 * exercised together.
 */
#include "engine/render/comic_outline_feature.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Quorvane::Pellowick::Rendering {
namespace {

using namespace Engine;

// Keeps the name of each buffer executed but only the commands of the latest one. The pool is a
// public member so that tests can count the buffers not yet returned.
class RecordingContext final : public IRenderContext {
public:
    void ExecuteCommandBuffer(const CommandBuffer& buffer) override {
        // Throws before anything is recorded, so a failed run leaves Names and Commands as they
        // were.
        if (Fail) {
            throw std::runtime_error("device lost");
        }
        Names.push_back(buffer.Name());
        // Copied, because the pass gives the buffer back to the pool soon after this call returns.
        Commands = buffer.Commands();
    }
    CommandBufferPool& CommandBuffers() override { return Pool; }

    CommandBufferPool Pool;
    std::vector<std::string> Names;
    std::vector<CommandBuffer::Command> Commands;
    bool Fail = false;
};

RenderingData CameraFrame(CameraKind kind, bool overlay = false) {
    RenderingData data;
    data.CameraInfo.Kind = kind;
    data.CameraInfo.IsOverlay = overlay;
    return data;
}

class ComicOutlineFeatureTest : public ::testing::Test {
protected:
    RenderPipeline _pipeline;
    // Declared after the pipeline because its initialiser uses it: the pipeline registers the
    // shader and takes ownership of the feature. The downcast holds because the object added is a
    // ComicOutlineFeature.
    ComicOutlineFeature& _feature = static_cast<ComicOutlineFeature&>(_pipeline.AddFeature(
        std::make_unique<ComicOutlineFeature>(_pipeline.Shaders().Register(ComicOutlineFeature::ShaderName))));
    RecordingContext _context;

    void RunFrame(const RenderingData& data) {
        for (ScriptableRenderPass* pass : _pipeline.CollectPasses(data)) {
            pass->Execute(_context, data);
        }
    }
};

TEST_F(ComicOutlineFeatureTest, PassDrawsTheMaterialOverTheCameraColourBeforeTransparents) {
    auto passes = _pipeline.CollectPasses(CameraFrame(CameraKind::Game));
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0]->Event(), RenderPassEvent::BeforeRenderingTransparents);
    // Pins the number as well as the name, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(passes[0]->Event()), 450);
    EXPECT_TRUE(HasInput(passes[0]->Inputs(), PassInput::Depth));
    EXPECT_TRUE(HasInput(passes[0]->Inputs(), PassInput::Normal));

    RunFrame(CameraFrame(CameraKind::Game));
    ASSERT_EQ(_context.Names, std::vector<std::string>{"Comic fine outlines"});
    // ASSERT, since the checks below index both entries.
    ASSERT_EQ(_context.Commands.size(), 2u);
    EXPECT_EQ(_context.Commands[0].Type, CommandBuffer::Command::Kind::SetRenderTarget);
    EXPECT_EQ(_context.Commands[0].Target, RenderTarget::CameraColor);
    EXPECT_FALSE(_context.Commands[0].Clear);
    EXPECT_EQ(_context.Commands[1].Type, CommandBuffer::Command::Kind::DrawFullScreen);
    EXPECT_EQ(_context.Commands[1].DrawMaterial, _feature.OutlineMaterial());
    EXPECT_EQ(_context.Commands[1].ShaderPass, 0);
    EXPECT_EQ(_context.Pool.Outstanding(), 0u);

    const Material& material = *_feature.OutlineMaterial();
    // The expected numbers are the header's defaults. Edge settings pack width, depth threshold
    // and normal threshold in x, y, z; the fade packs start and end in x and y; the rest is zero.
    EXPECT_EQ(material.GetColor("_InkColor"), Vec4(0.1f, 0.12f, 0.16f, 0.72f));
    EXPECT_EQ(material.GetVector("_EdgeSettings"), Vec4(1.1f, 0.025f, 0.65f, 0.0f));
    EXPECT_EQ(material.GetVector("_Fade"), Vec4(8.0f, 24.0f, 0.0f, 0.0f));
}

TEST_F(ComicOutlineFeatureTest, OnlyGameAndSceneViewCamerasThatAreNotOverlaysGetThePass) {
    struct Case {
        CameraKind Kind;
        bool Overlay;
        std::size_t Passes;
    };
    // The overlay cases use the two kinds that otherwise get a pass, so their 0 can only come from
    // the overlay flag.
    for (const Case& c : {Case{CameraKind::Game, false, 1}, Case{CameraKind::SceneView, false, 1},
                          Case{CameraKind::Game, true, 0}, Case{CameraKind::SceneView, true, 0},
                          Case{CameraKind::Preview, false, 0}, Case{CameraKind::Reflection, false, 0}}) {
        EXPECT_EQ(_pipeline.CollectPasses(CameraFrame(c.Kind, c.Overlay)).size(), c.Passes)
            << static_cast<int>(c.Kind) << " overlay " << c.Overlay;
    }
}

TEST_F(ComicOutlineFeatureTest, SettingsChangedBetweenFramesReachTheNextFrameWithTheSameMaterial) {
    RunFrame(CameraFrame(CameraKind::Game));
    // Held to compare identity later: the second frame must write into this material and not build
    // another, so holders of the pointer see the new values.
    auto material = _feature.OutlineMaterial();
    _feature.SetWidth(2.0f);
    _feature.SetFadeStart(30.0f);
    _feature.SetFadeEnd(10.0f);  // shorter than the start: sent as start + 0.1
    _feature.SetColor({1, 0, 0, 1});
    RunFrame(CameraFrame(CameraKind::Game));
    EXPECT_EQ(_feature.OutlineMaterial(), material);
    EXPECT_EQ(material->GetVector("_EdgeSettings")->x, 2.0f);
    EXPECT_EQ(material->GetVector("_Fade"), Vec4(30.0f, 30.1f, 0.0f, 0.0f));
    EXPECT_EQ(material->GetColor("_InkColor"), Vec4(1, 0, 0, 1));
}

TEST_F(ComicOutlineFeatureTest, WithoutAShaderOrAfterDisposeNoPassIsAdded) {
    _feature.SetShader(nullptr);
    EXPECT_EQ(_feature.OutlineMaterial(), nullptr);
    EXPECT_TRUE(_pipeline.CollectPasses(CameraFrame(CameraKind::Game)).empty());

    // Setting a shader again rebuilds material and pass without adding the feature anew. The count
    // of 1 proves the feature works again, so the empty result further down is due to Dispose
    // alone.
    _feature.SetShader(_pipeline.Shaders().Find(ComicOutlineFeature::ShaderName));
    EXPECT_EQ(_pipeline.CollectPasses(CameraFrame(CameraKind::Game)).size(), 1u);
    _feature.Dispose();
    EXPECT_EQ(_feature.Pass(), nullptr);
    EXPECT_TRUE(_pipeline.CollectPasses(CameraFrame(CameraKind::Game)).empty());
}

TEST_F(ComicOutlineFeatureTest, TheBufferReturnsToThePoolWhenExecutionFails) {
    _context.Fail = true;
    EXPECT_THROW(RunFrame(CameraFrame(CameraKind::Game)), std::runtime_error);
    // Zero here shows that the pass returned its buffer before the exception left it; the same
    // check after a successful frame covers the normal path.
    EXPECT_EQ(_context.Pool.Outstanding(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Rendering
