/*
 * Checks the easing curves through the single function that evaluates them, in four ways: exact
 * values at and beyond both ends, known values at inner points, the symmetry that ties related
 * curves together, and refusal of an unknown type. The symmetry test compares curves only with
 * each other, so the table of known values is what fixes their actual shape.
 */
#include "engine/Easing.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <utility>

namespace lumi::engine {
namespace {

// Written out by hand, so a new curve is covered by the end and clamping checks only once it is
// added here.
constexpr EaseType kAll[] = {
    EaseType::Linear,     EaseType::InQuad,       EaseType::OutQuad,   EaseType::InOutQuad, EaseType::InCubic,
    EaseType::OutCubic,   EaseType::InOutCubic,   EaseType::InQuart,   EaseType::OutQuart,  EaseType::InOutQuart,
    EaseType::InSine,     EaseType::OutSine,      EaseType::InOutSine, EaseType::InExpo,    EaseType::OutExpo,
    EaseType::InOutExpo,  EaseType::InBack,       EaseType::OutBack,   EaseType::InOutBack, EaseType::InElastic,
    EaseType::OutElastic, EaseType::InOutElastic, EaseType::InBounce,  EaseType::OutBounce, EaseType::InOutBounce,
};

TEST(EasingTest, EveryCurveStartsAtZeroEndsAtOneAndClampsItsInput) {
    for (EaseType type : kAll) {
        SCOPED_TRACE(static_cast<int>(type));
        // Compared exactly, with no tolerance. An exponential curve needs care here: 2^(10t - 10)
        // gives 2^-10 at t = 0, not zero.
        EXPECT_EQ(Easing::Evaluate(type, 0.0f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(type, 1.0f), 1.0f);
        EXPECT_EQ(Easing::Evaluate(type, -3.0f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(type, 7.0f), 1.0f);
        // NaN fails every ordered comparison, so a plain test for t below 0 or above 1 would let
        // it through. It has to come out as the start of the curve.
        EXPECT_EQ(Easing::Evaluate(type, std::numeric_limits<float>::quiet_NaN()), 0.0f);
        EXPECT_EQ(Easing::Evaluate(type, std::numeric_limits<float>::infinity()), 1.0f);
    }
}

TEST(EasingTest, MidpointsMatchTheCurves) {
    struct Case {
        EaseType type;
        float t;
        float expected;
    };
    // Each value can be worked by hand: InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and InExpo at 0.5
    // is 2^-5 = 0.03125. Back and Elastic leave the range 0 to 1 on the way, so only the input may
    // be clamped, not the result. OutBounce has two points because 0.5 and 0.9 lie in different
    // arcs of the bounce.
    const Case cases[] = {
        {EaseType::Linear, 0.3f, 0.3f},          {EaseType::InQuad, 0.5f, 0.25f},
        {EaseType::OutQuad, 0.5f, 0.75f},        {EaseType::InOutQuad, 0.25f, 0.125f},
        {EaseType::InOutQuad, 0.75f, 0.875f},    {EaseType::InCubic, 0.5f, 0.125f},
        {EaseType::OutCubic, 0.5f, 0.875f},      {EaseType::InQuart, 0.5f, 0.0625f},
        {EaseType::OutQuart, 0.5f, 0.9375f},     {EaseType::InSine, 0.5f, 0.2928932f},
        {EaseType::OutSine, 0.5f, 0.7071068f},   {EaseType::InExpo, 0.5f, 0.03125f},
        {EaseType::OutExpo, 0.5f, 0.96875f},     {EaseType::InOutExpo, 0.25f, 0.015625f},
        {EaseType::InBack, 0.5f, -0.0876975f},   {EaseType::OutBack, 0.5f, 1.0876975f},
        {EaseType::InElastic, 0.5f, -0.015625f}, {EaseType::OutElastic, 0.5f, 1.015625f},
        {EaseType::OutBounce, 0.5f, 0.765625f},  {EaseType::InBounce, 0.5f, 0.234375f},
        {EaseType::OutBounce, 0.9f, 0.988125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_NEAR(Easing::Evaluate(c.type, c.t), c.expected, 1e-5f) << "t = " << c.t;
    }
}

TEST(EasingTest, OutMirrorsInAndInOutPassesTheMiddle) {
    const std::pair<EaseType, EaseType> pairs[] = {
        {EaseType::InQuad, EaseType::OutQuad},       {EaseType::InCubic, EaseType::OutCubic},
        {EaseType::InQuart, EaseType::OutQuart},     {EaseType::InSine, EaseType::OutSine},
        {EaseType::InExpo, EaseType::OutExpo},       {EaseType::InBack, EaseType::OutBack},
        {EaseType::InElastic, EaseType::OutElastic}, {EaseType::InBounce, EaseType::OutBounce},
    };
    for (const auto& [in, out] : pairs) {
        SCOPED_TRACE(static_cast<int>(in));
        // Out is In turned about the centre: OutQuad at 0.25 is 1 - 0.75^2 = 0.4375. The tolerance
        // below absorbs the rounding that builds up in t.
        for (float t = 0.05f; t < 1.0f; t += 0.1f)
            EXPECT_NEAR(Easing::Evaluate(out, t), 1.0f - Easing::Evaluate(in, 1.0f - t), 1e-5f) << "t = " << t;
    }
    for (EaseType type : {EaseType::InOutQuad, EaseType::InOutCubic, EaseType::InOutQuart, EaseType::InOutSine,
                          EaseType::InOutExpo, EaseType::InOutBack, EaseType::InOutElastic, EaseType::InOutBounce}) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_NEAR(Easing::Evaluate(type, 0.5f), 0.5f, 1e-5f);
        // The same symmetry within a single curve: InOutQuad gives 0.08 at 0.2 and 0.92 at 0.8.
        EXPECT_NEAR(Easing::Evaluate(type, 0.2f), 1.0f - Easing::Evaluate(type, 0.8f), 1e-5f);
    }
}

TEST(EasingTest, UnknownTypeIsRefused) {
    EXPECT_THROW(Easing::Evaluate(static_cast<EaseType>(999), 0.5f), std::invalid_argument);
}

}  // namespace
}  // namespace lumi::engine
