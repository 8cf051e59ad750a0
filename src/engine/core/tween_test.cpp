/*
 * Steps the engine by chosen frame times and compares the values and events that tweens, links,
 * loops and sequences produce, then checks the easing curves. Most tweens come from one fixture
 * helper that writes a shared value and logs each write, so a test that starts a second case
 * clears the log first. Quarter and half second steps have exact binary values, which allows many
 * results to be compared without a tolerance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using Testing::EngineTest;

class TweenTest : public EngineTest {
protected:
    float _value = 0.0f;
    // Gets one entry per setter call, so it shows the path of a tween and how often it wrote.
    std::vector<float> _seen;

    // The start is whatever _value holds when the tween first advances, so set it before stepping.
    // The linear ease makes expected values plain proportions of the time.
    Tween Track(float end, double duration) {
        return _engine.Tweens()
            .To([this] { return _value; },
                [this](float v) {
                    _value = v;
                    _seen.push_back(v);
                },
                end, duration)
            .SetEase(Ease::Linear);
    }
};

TEST_F(TweenTest, ValueTweenIsDeterministicUnderTheSteppedClock) {
    _value = 2.0f;
    std::vector<std::string> events;
    Tween tween =
        Track(4.0f, 1.0).OnComplete([&] { events.push_back("complete"); }).OnKill([&] { events.push_back("kill"); });
    StepFrames(5, 0.25);
    // From 2 to 4 in 1 s, each 0.25 s frame adds 0.5.
    EXPECT_EQ(_seen, (std::vector<float>{2.5f, 3.0f, 3.5f, 4.0f}));  // the fifth frame finds it ended
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "kill"}));
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(_engine.Tweens().ActiveCount(), 0u);

    // Tenths of a second add up to the duration within rounding.
    _seen.clear();
    // Starts from 4, where the first tween left the value. Ten additions of 0.1 fall just short of
    // 1 in double arithmetic, yet the tenth frame must land exactly on the end.
    Track(1.0f, 1.0);
    StepFrames(10, 0.1);
    EXPECT_EQ(_seen.size(), 10u);
    EXPECT_EQ(_seen.back(), 1.0f);
}

TEST_F(TweenTest, TimeScaleAppliesUnlessUnscaled) {
    float unscaledValue = 0.0f;
    Track(1.0f, 1.0);
    _engine.Tweens().FromTo(0.0f, 1.0f, 1.0, [&](float v) { unscaledValue = v; }).SetEase(Ease::Linear).SetUnscaled();
    float slowValue = 0.0f;
    _engine.Tweens().FromTo(0.0f, 1.0f, 1.0, [&](float v) { slowValue = v; }).SetEase(Ease::Linear).SetTimeScale(0.5);

    // At scale 0 the scaled delta is 0, so only the unscaled tween moves: 2 * 0.25 = 0.5.
    _engine.Time().SetTimeScale(0.0);
    StepFrames(2, 0.25);
    EXPECT_FLOAT_EQ(_value, 0.0f);
    EXPECT_FLOAT_EQ(unscaledValue, 0.5f);
    _engine.Time().SetTimeScale(2.0);
    _engine.Step(0.25);
    // The frame is worth 0.25 * 2 = 0.5 s of scaled time. The slow tween halves that to 0.25, and
    // the unscaled one goes from 0.5 to 0.75.
    EXPECT_FLOAT_EQ(_value, 0.5f);
    EXPECT_FLOAT_EQ(slowValue, 0.25f);
    EXPECT_FLOAT_EQ(unscaledValue, 0.75f);

    bool called = false;
    _engine.Tweens().DelayedCall(0.5, [&] { called = true; });
    _engine.Step(0.2);  // 0.4 s of scaled time
    EXPECT_FALSE(called);
    // Another 0.05 * 2 = 0.1 s brings the scaled time to the 0.5 s delay.
    _engine.Step(0.05);
    EXPECT_TRUE(called);
}

TEST_F(TweenTest, LinkedTweensStopWithTheirObject) {
    SceneObject& panel = _engine.CreateObject("panel");
    SceneObject& box = _engine.CreateObject("box");
    std::vector<std::string> events;
    Tween onPanel =
        Track(1.0f, 1.0).SetLink(panel, LinkBehaviour::KillOnDisable).OnKill([&] { events.push_back("panel"); });
    Tween move = _engine.Tweens().LocalMove(box.GetTransform(), {0.0f, 0.0f, 10.0f}, 1.0).SetEase(Ease::Linear);
    bool delayedRan = false;
    _engine.Tweens().DelayedCall(0.5, [&] { delayedRan = true; }).SetLink(box);

    _engine.Step(0.25);
    EXPECT_FLOAT_EQ(box.GetTransform().LocalPosition().z, 2.5f);
    panel.SetActive(false);
    box.DestroyImmediate();
    _engine.Step(0.25);
    // By now the delayed call would have reached 0.75 s, past its 0.5 s, had the link not ended
    // it.
    _engine.Step(0.25);
    EXPECT_FALSE(onPanel.IsActive());
    EXPECT_FALSE(onPanel.IsComplete());
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(delayedRan);
    // A single entry shows that a broken link ends the tween where it stands, without a jump to 1.
    EXPECT_EQ(_seen, (std::vector<float>{0.25f}));
    EXPECT_EQ(events, (std::vector<std::string>{"panel"}));
    move.Kill(true);  // the target is gone: nothing is touched

    SceneObject& lamp = _engine.CreateObject("lamp");
    Track(1.0f, 1.0).SetLink(lamp);
    Track(1.0f, 1.0).SetLink(lamp);
    // No frame has run since the two were made, so the value of 1 can come only from the
    // completing jump.
    EXPECT_EQ(_engine.Tweens().KillLinked(lamp, true), 2u);
    EXPECT_EQ(_value, 1.0f);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    Track(1.0f, 1.0).SetLoops(2, LoopType::Yoyo);
    StepFrames(5, 0.5);
    // The second loop runs backwards and ends at the start value. Both loops are over after 2 s,
    // so the fifth frame writes nothing.
    EXPECT_EQ(_seen, (std::vector<float>{0.5f, 1.0f, 0.5f, 0.0f}));

    _seen.clear();
    _value = 0.0f;
    Tween forever = Track(1.0f, 1.0).SetLoops(-1, LoopType::Restart);
    StepFrames(3, 0.75);
    // The times 0.75, 1.5 and 2.25 s fall at 0.75, 0.5 and 0.25 of their loops. A restart inside a
    // frame writes only the final value.
    EXPECT_EQ(_seen, (std::vector<float>{0.75f, 0.5f, 0.25f}));
    EXPECT_TRUE(forever.IsActive());
    forever.Kill(true);  // a tween without end cannot complete
    EXPECT_FALSE(forever.IsComplete());
    EXPECT_THROW(Track(1.0f, 1.0).SetLoops(0), Foundation::ArgumentOutOfRangeError);
}

TEST_F(TweenTest, SequencesPlaceTweensIntervalsAndCallbacksOnOneTimeline) {
    std::vector<std::string> trace;
    float a = 0.0f;
    float b = 0.0f;
    // The name is captured by value because the parameter is gone when the callback runs; the
    // trace outlives the sequence's steps and is shared.
    auto log = [&](const char* name) { return [&trace, name] { trace.push_back(name); }; };
    auto tweenA = _engine.Tweens().FromTo(0.0f, 1.0f, 1.0, [&](float v) { a = v; }).SetEase(Ease::Linear);
    auto tweenB = _engine.Tweens().FromTo(0.0f, 2.0f, 0.5, [&](float v) { b = v; }).SetEase(Ease::Linear);
    Sequence sequence = _engine.Tweens().CreateSequence();
    // Both tweens begin at 0 and the longer one ends at 1. The interval extends the timeline to
    // 1.5, where the last callback sits.
    sequence.AppendCallback(log("start")).Append(tweenA).Join(tweenB).AppendInterval(0.5).AppendCallback(log("end"));
    // An insert at a fixed time inside the timeline does not lengthen it.
    sequence.InsertCallback(0.75, log("at 0.75"));
    sequence.OnComplete(log("complete"));
    EXPECT_DOUBLE_EQ(sequence.Duration(), 1.5);
    EXPECT_THROW(sequence.Append(tweenA), Foundation::InvalidOperationError);  // already placed

    struct Frame {
        float A;
        float B;
        std::vector<std::string> Trace;
    };
    // One row per 0.25 s frame. The second tween covers 2 in 0.5 s, so it reads 1 after one frame
    // and stays at 2 from the second.
    const std::vector<Frame> expected = {
        {0.25f, 1.0f, {"start"}},
        {0.5f, 2.0f, {"start"}},
        {0.75f, 2.0f, {"start", "at 0.75"}},
        {1.0f, 2.0f, {"start", "at 0.75"}},
        {1.0f, 2.0f, {"start", "at 0.75"}},
        {1.0f, 2.0f, {"start", "at 0.75", "end", "complete"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        _engine.Step(0.25);
        EXPECT_FLOAT_EQ(a, expected[i].A) << "frame " << i;
        EXPECT_FLOAT_EQ(b, expected[i].B) << "frame " << i;
        EXPECT_EQ(trace, expected[i].Trace) << "frame " << i;
    }
    EXPECT_THROW(sequence.AppendInterval(1.0), Foundation::InvalidOperationError);
}

TEST_F(TweenTest, SequenceLoopsRewindTheirTweens) {
    int starts = 0;
    Sequence sequence = _engine.Tweens().CreateSequence();
    // SetLoops returns a plain Tween, so it must come last in the chain; it still acts on the
    // state that `sequence` holds.
    sequence.AppendCallback([&] { ++starts; }).Append(Track(1.0f, 1.0)).SetLoops(2);
    // The second frame goes from 0.75 to 1.5 s and writes three values: 1 to end the loop, 0 for
    // the rewind and 0.5. The third passes the end at 2 s and writes 1.
    StepFrames(3, 0.75);
    // The loop boundary finishes the first loop, rewinds to the start value, then goes on.
    EXPECT_EQ(_seen, (std::vector<float>{0.75f, 1.0f, 0.0f, 0.5f, 1.0f}));
    // The callback at time 0 runs again in the second loop.
    EXPECT_EQ(starts, 2);
    EXPECT_FLOAT_EQ(_value, 1.0f);
    EXPECT_TRUE(sequence.IsComplete());
}

TEST(Easing, CurvesEndWhereTheyShouldAndBackOvershoots) {
    for (Ease ease :
         {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad,
          Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InBack, Ease::OutBack, Ease::InOutBack}) {
        EXPECT_DOUBLE_EQ(Evaluate(ease, 0.0), 0.0);
        EXPECT_DOUBLE_EQ(Evaluate(ease, 1.0), 1.0);
        // Input outside 0 to 1 is clamped, so a late frame cannot carry a value past its end.
        EXPECT_DOUBLE_EQ(Evaluate(ease, -1.0), 0.0);
        EXPECT_DOUBLE_EQ(Evaluate(ease, 2.0), 1.0);
    }
    // The back curves leave the range 0 to 1 between their ends, so setters must accept values
    // beyond start and end.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8), 1.0);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2), 0.0);
    EXPECT_DOUBLE_EQ(Evaluate(Ease::InOutSine, 0.5), 0.5);
    // The quadratic ease-out gives 1 - (1 - 0.5)^2 = 0.75.
    EXPECT_DOUBLE_EQ(Evaluate(Ease::OutQuad, 0.5), 0.75);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
