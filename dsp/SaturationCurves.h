#pragma once

#include <algorithm>
#include <cmath>

// The saturation curves shared by the tube, tape, transformer and drift stages, and the drive
// curves that map a 0..1 amount onto the saturators.
namespace vyxdsp
{
// A rational approximation of tanh that reaches exactly +-1 at |x| = 3 and stays there.
inline float rationalTanh (float x) noexcept
{
    const auto c = std::clamp (x, -3.0f, 3.0f);
    const auto c2 = c * c;
    return c * (27.0f + c2) / (27.0f + 9.0f * c2);
}

inline float saturate (float x, bool tanh27) noexcept
{
    return tanh27 ? rationalTanh (x) : std::tanh (x);
}

inline float driveSaturate (float x, float drive, bool tanh27) noexcept
{
    return saturate ((10.0f * drive + 1.0f) * x, tanh27);
}

// Gentle below half way, steeper above; continuous at 0.5.
inline float driveShape (float v) noexcept
{
    return v < 0.5f ? 0.5f * v : 1.5f * (v - 0.5f) + 0.25f;
}

inline float tapeDriveCurve (float v) noexcept
{
    return std::clamp (1.92f * driveShape (v), 0.0f, 1.0f);
}

inline float tubeDriveCurve (float v) noexcept
{
    return std::clamp (1.3f * driveShape (v), 0.0f, 1.0f);
}
} // namespace vyxdsp
