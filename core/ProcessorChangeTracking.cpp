#include "core/CindervaleVYXAudioProcessor.h"
#include "core/MillisecondDeadline.h"

#include <algorithm>
#include <cmath>

// The live A/B slot is modified while any tracked parameter differs from the slot's baseline.
// parameterChanged keeps the slot's mask and flag current from whatever thread sets a
// parameter, using atomics only; the poller then recomputes the slot under stateLock on the
// message thread, which corrects any interleaving of concurrent callbacks.

namespace
{
bool isOneOf (const juce::String& id, std::initializer_list<const char*> ids) noexcept
{
    for (const auto* candidate : ids)
        if (id == candidate)
            return true;
    return false;
}
} // namespace

//==============================================================================
double CindervaleVYXAudioProcessor::roundToStep (double value, double step) noexcept
{
    if (! std::isfinite (value) || ! std::isfinite (step) || step <= 0.0)
        return value;
    return std::round (value / step) * step;
}

float CindervaleVYXAudioProcessor::quantiseForTracking (const juce::String& parameterID, float normalised) const noexcept
{
    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);

    const auto* parameter = valueTreeState.getParameter (parameterID);
    if (parameter == nullptr)
        return clamped;

    double step = 0.0;
    if (isOneOf (parameterID, { ParamIDs::toneTilt, ParamIDs::globalMix, ParamIDs::outLowCutFreq, ParamIDs::outHighCutFreq }))
        step = 1.0;
    else if (isOneOf (parameterID, { ParamIDs::tubeMix, ParamIDs::tapeMix }))
        step = 0.0001;
    else
        return clamped;

    const auto& range = parameter->getNormalisableRange();
    const auto rounded = roundToStep (static_cast<double> (range.convertFrom0to1 (clamped)), step);
    const auto plain = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), rounded);
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (static_cast<float> (plain)));
}

// std::nearbyint rounds halves to even in the default rounding mode.
double CindervaleVYXAudioProcessor::trackingKey (const juce::String& parameterID, double plainValue) noexcept
{
    const auto v = plainValue;

    if (isOneOf (parameterID, { ParamIDs::tubeMix, ParamIDs::tapeMix }))
        return std::nearbyint (v * 100.0 * 100.0) / 100.0;

    if (isOneOf (parameterID, { ParamIDs::toneTilt, ParamIDs::globalMix, ParamIDs::clipMode, ParamIDs::trafoOn }))
        return std::nearbyint (v);

    // Every value in a filter's Off zone is the same setting as the Off sentinel.
    if (parameterID == ParamIDs::outLowCutFreq)
        return snapHpfValue (static_cast<float> (v)) <= hpfOffValue ? static_cast<double> (hpfOffValue) : std::nearbyint (v);

    if (parameterID == ParamIDs::outHighCutFreq)
        return snapLpfValue (static_cast<float> (v)) >= lpfOffValue ? static_cast<double> (lpfOffValue) : std::nearbyint (v);

    return std::nearbyint (v * 100.0) / 100.0;
}

bool CindervaleVYXAudioProcessor::trackedValuesEqual (const juce::String& parameterID, float a, float b) const noexcept
{
    const auto* parameter = valueTreeState.getParameter (parameterID);
    if (parameter == nullptr)
        return std::abs (a - b) <= 0.000001f;

    const auto& range = parameter->getNormalisableRange();
    return trackingKey (parameterID, static_cast<double> (range.convertFrom0to1 (a)))
        == trackingKey (parameterID, static_cast<double> (range.convertFrom0to1 (b)));
}

bool CindervaleVYXAudioProcessor::trackedValueMatchesBaseline (int slot, int index) const noexcept
{
    return trackedValueMatchesBaseline (slot, index, trackedParameters[index]->getValue());
}

bool CindervaleVYXAudioProcessor::trackedValueMatchesBaseline (int slot, int index, float normalised) const noexcept
{
    const auto& id = trackedParameterIds[index];
    const auto current = quantiseForTracking (id, normalised);
    const auto baseline = quantiseForTracking (id, slotBaseline[slot][(size_t) index].load (std::memory_order_relaxed));
    return trackedValuesEqual (id, current, baseline);
}

//==============================================================================
void CindervaleVYXAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    const auto now = juce::Time::getMillisecondCounter();
    auto until = ignoreChangesUntilMs.load();
    // A passed deadline is forgotten, so it cannot come round again when the counter wraps.
    if (until != 0 && ! MillisecondDeadline::isAhead (now, until))
        ignoreChangesUntilMs.compare_exchange_strong (until, 0);

    if (! MillisecondDeadline::isAhead (now, until))
    {
        int index = -1;
        for (int i = 0; i < numTrackedParameters && index < 0; ++i)
            if (trackedParameterIds[i] == parameterID)
                index = i;

        const auto live = liveSlot();
        if (index >= 0 && trackedParameters[index] != nullptr && slotHasBaseline[live].load (std::memory_order_relaxed))
        {
            const auto equal = trackedValueMatchesBaseline (live, index);
            const auto bit = 1u << index;

            auto mask = slotModifiedMask[live].load();
            auto newMask = mask;
            do
                newMask = equal ? (mask & ~bit) : (mask | bit);
            while (! slotModifiedMask[live].compare_exchange_weak (mask, newMask));

            const auto dirty = newMask != 0;
            if (slotDirty[live].exchange (dirty) != dirty)
                markChangePending();
        }
    }

    // Even an ignored change asks for a recompute, which also repairs a mask that two
    // concurrent callbacks left out of step with the flag.
    dirtyRecomputePending.store (true);
    poller.raise();
}

void CindervaleVYXAudioProcessor::recomputeSlotDirty (int slot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    if (! slotHasBaseline[slot].load (std::memory_order_relaxed))
    {
        slotDirty[slot] = false;
        slotModifiedMask[slot] = 0;
        return;
    }

    uint32_t bits = 0;
    for (int i = 0; i < numTrackedParameters; ++i)
        if (trackedParameters[i] != nullptr && ! trackedValueMatchesBaseline (slot, i))
            bits |= 1u << i;

    slotModifiedMask[slot].store (bits);

    const auto dirty = bits != 0;
    if (slotDirty[slot].exchange (dirty) != dirty)
        markChangePending();
}

void CindervaleVYXAudioProcessor::takeSlotBaseline (int slot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    holdOffChanges (200);

    for (int i = 0; i < numTrackedParameters; ++i)
    {
        const auto* parameter = trackedParameters[i];
        const auto value = parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getValue()) : 0.0f;
        slotBaseline[slot][(size_t) i].store (value, std::memory_order_relaxed);
    }

    slotHasBaseline[slot].store (true, std::memory_order_relaxed);
    slotDirty[slot] = false;
    slotModifiedMask[slot] = 0;

    clearChangeHoldOff();
}

void CindervaleVYXAudioProcessor::ensureSlotBaseline (int slot)
{
    const juce::ScopedLock lock (stateLock);
    slot = clampSlot (slot);

    if (! slotHasBaseline[slot].load (std::memory_order_relaxed))
        takeSlotBaseline (slot);
}

//==============================================================================
void CindervaleVYXAudioProcessor::holdOffChanges (int milliseconds) noexcept
{
    // A later deadline that is still ahead is kept; the comparisons hold across the counter's wrap.
    const auto now = juce::Time::getMillisecondCounter();
    MillisecondDeadline::raise (ignoreChangesUntilMs, now, MillisecondDeadline::after (now, milliseconds));
}

void CindervaleVYXAudioProcessor::clearChangeHoldOff() noexcept
{
    ignoreChangesUntilMs.store (0);
}

bool CindervaleVYXAudioProcessor::isHoldingOffChanges() const noexcept
{
    return MillisecondDeadline::isAhead (juce::Time::getMillisecondCounter(), ignoreChangesUntilMs.load());
}

void CindervaleVYXAudioProcessor::markChangePending() noexcept
{
    if (! changePending.exchange (true))
        poller.raise();
}

// Runs only from the poller's tick on the message thread; the processor never triggers an
// asynchronous update of its own.
void CindervaleVYXAudioProcessor::handleAsyncUpdate()
{
    if (dirtyRecomputePending.exchange (false))
    {
        const juce::ScopedLock lock (stateLock);
        recomputeSlotDirty (liveSlot());
    }

    if (changePending.exchange (false))
        sendChangeMessage();
}
