/*
 * Pins the saturation curves to fixed values. rationalTanh hard-limits at ±1 from an input of 3
 * and has unit slope at zero, and saturate selects between it and std::tanh. The tape and tube
 * drive curves are checked at points across their range, with continuity where driveShape changes
 * slope at 0.5.
 */
#include "dsp/SaturationCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vyxdsp;

TEST (SaturationCurves, RationalTanhReachesOneAtThreeAndHolds)
{
    EXPECT_EQ (rationalTanh (3.0f), 1.0f);
    EXPECT_EQ (rationalTanh (5.0f), 1.0f);
    EXPECT_EQ (rationalTanh (-7.0f), -1.0f);
    // 0.4658 is slightly above std::tanh (0.5), about 0.4621, so the curve is held to its own
    // value, not to tanh's.
    EXPECT_NEAR (rationalTanh (0.5f), 0.4658f, 1.0e-4f);
    EXPECT_EQ (rationalTanh (0.0f), 0.0f);

    // Slope 1 at zero: small signals pass at unity gain.
    EXPECT_NEAR (rationalTanh (1.0e-3f) / 1.0e-3f, 1.0f, 1.0e-6f);
}

TEST (SaturationCurves, SelectorPicksTheCurve)
{
    EXPECT_EQ (saturate (5.0f, true), 1.0f);
    EXPECT_NEAR (saturate (5.0f, false), 0.99991f, 1.0e-5f);
    EXPECT_EQ (saturate (0.7f, false), std::tanh (0.7f));
    EXPECT_EQ (driveSaturate (0.1f, 1.0f, true), rationalTanh (1.1f));
}

TEST (SaturationCurves, DriveCurves)
{
    struct Case { float v; float tape; float tube; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.25f, 0.24f, 0.1625f },
        { 0.5f, 0.48f, 0.325f },
        { 0.7f, 1.0f, 0.7150f }, // tape clamped
        { 1.0f, 1.0f, 1.0f },    // tube: 1.3 clamped
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (tapeDriveCurve (c.v), c.tape, 1.0e-6f) << c.v;
        EXPECT_NEAR (tubeDriveCurve (c.v), c.tube, 1.0e-6f) << c.v;
    }
    // Continuous where the shape changes slope.
    EXPECT_NEAR (driveShape (0.5f - 1.0e-6f), driveShape (0.5f), 1.0e-5f);
}
} // namespace
