/*
 * Designs the biquad coefficient objects for the tone, tube, tape and output filters, and decides
 * when to redesign them. prepare allocates one object per filter, gives each a neutral design and
 * hands them to both stage-state sets and the output low-pass; later designs only rewrite those
 * objects. update checks each value against its last designed one and returns a bit mask of
 * redesigned groups. beginBlock and designWithinBlock redo ramping groups slice by slice,
 * recording each design so the next update treats it as current.
 */
#include "dsp/VoicingFilters.h"

#include "dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using Array = juce::dsp::IIR::ArrayCoefficients<float>;
using vyxdsp::capBelowNyquist;
using vyxdsp::decibelsToGain;

constexpr float shelfQ = 0.707f;

bool hasMoved (float last, float now, float threshold) noexcept
{
    // A non-finite value on either side counts as moved, so the NaN baselines set in prepare force
    // the first design.
    return ! std::isfinite (last) || ! std::isfinite (now) || std::abs (now - last) > threshold;
}

// Frequencies are capped below Nyquist for every design: at low rates a shelf or peak above
// it is unstable.
void lowShelf (VoicingFilters::Coefficients& c, float fs, float hz, float q, float db)
{
    // Assigns into the existing object rather than making a new one, so the object handed out in
    // prepare is the one that changes.
    c = Array::makeLowShelf ((double) fs, capBelowNyquist (hz, fs), q, decibelsToGain (db));
}

void highShelf (VoicingFilters::Coefficients& c, float fs, float hz, float q, float db)
{
    c = Array::makeHighShelf ((double) fs, capBelowNyquist (hz, fs), q, decibelsToGain (db));
}

void peak (VoicingFilters::Coefficients& c, float fs, float hz, float q, float db)
{
    c = Array::makePeakFilter ((double) fs, capBelowNyquist (hz, fs), q, decibelsToGain (db));
}

float outputLowPassHz (float fs) noexcept
{
    // 44.1 kHz gives 20 kHz, and 32 kHz gives 15.68 kHz, just under Nyquist.
    return std::min (0.49f * fs, 20000.0f);
}

VoicingFilters::Coefficients::Ptr makeObject()
{
    // Allocates a biquad-sized object. prepare writes every design below before handing any of
    // them out.
    return new VoicingFilters::Coefficients (Array::makeLowPass (48000.0, 1000.0f, shelfQ));
}
} // namespace

void VoicingFilters::prepare (double sampleRate, StageStateSet& live, StageStateSet& crossfade, IirPair& outputLowPass)
{
    const auto fs = (float) sampleRate;

    // Objects are only created here, since creating them allocates. Everything after prepare
    // rewrites them in place.
    for (auto* object : { &toneLowShelfCoefficients, &toneHighShelfCoefficients, &tonePresenceCoefficients,
                          &tubePreCoefficients, &tubePostCoefficients, &tapeLowPeakCoefficients,
                          &tapePreEmphasisCoefficients, &tapeDeEmphasisCoefficients, &tapeHighPassCoefficients,
                          &tapeHighShelf4kCoefficients, &tapeHighShelf10kCoefficients, &tapeMidPeakCoefficients,
                          &tapePresenceDipCoefficients, &headBumpCoefficients, &outputLowPassCoefficients })
        *object = makeObject();

    // Neutral starting designs; the first update redesigns all but the head bump.
    lowShelf (*toneLowShelfCoefficients, fs, 100.0f, shelfQ, 0.0f);
    highShelf (*toneHighShelfCoefficients, fs, 3000.0f, shelfQ, 0.0f);
    peak (*tonePresenceCoefficients, fs, 1500.0f, shelfQ, 0.0f);
    peak (*tubePreCoefficients, fs, 1500.0f, shelfQ, 0.0f);
    peak (*tubePostCoefficients, fs, 5500.0f, 3.0f, 0.0f);
    peak (*tapeLowPeakCoefficients, fs, 50.0f, 1.0f, 0.0f);
    highShelf (*tapePreEmphasisCoefficients, fs, 9500.0f, shelfQ, 2.0f);
    highShelf (*tapeDeEmphasisCoefficients, fs, 9500.0f, shelfQ, -2.0f);
    *tapeHighPassCoefficients = Array::makeHighPass (sampleRate, capBelowNyquist (700.0f, fs), shelfQ);
    highShelf (*tapeHighShelf4kCoefficients, fs, 4000.0f, shelfQ, 0.0f);
    highShelf (*tapeHighShelf10kCoefficients, fs, 10000.0f, shelfQ, 0.0f);
    peak (*tapeMidPeakCoefficients, fs, 752.0f, 0.5f, 0.0f);
    peak (*tapePresenceDipCoefficients, fs, 5500.0f, 3.0f, 0.0f);
    // The head bump is designed only here. The tape model scales its effect by the tape amount
    // instead.
    peak (*headBumpCoefficients, fs, 80.0f, 0.3f, 6.0f);
    *outputLowPassCoefficients = Array::makeLowPass (sampleRate, outputLowPassHz (fs), shelfQ);

    // Both sets get the same objects, so one design serves the live and crossfade sets alike.
    for (auto* set : { &live, &crossfade })
    {
        set->toneLowShelf.setCoefficients (toneLowShelfCoefficients);
        set->toneHighShelf.setCoefficients (toneHighShelfCoefficients);
        set->tonePresence.setCoefficients (tonePresenceCoefficients);
        set->tubePre.setCoefficients (tubePreCoefficients);
        set->tubePost.setCoefficients (tubePostCoefficients);
        set->tapeLowPeak.setCoefficients (tapeLowPeakCoefficients);
        set->tapePreEmphasis.setCoefficients (tapePreEmphasisCoefficients);
        set->tapeDeEmphasis.setCoefficients (tapeDeEmphasisCoefficients);
        set->tapeHighPass.setCoefficients (tapeHighPassCoefficients);
        set->tapeHighShelf4k.setCoefficients (tapeHighShelf4kCoefficients);
        set->tapeHighShelf10k.setCoefficients (tapeHighShelf10kCoefficients);
        set->tapeMidPeak.setCoefficients (tapeMidPeakCoefficients);
        set->tapePresenceDip.setCoefficients (tapePresenceDipCoefficients);
        set->tapeHeadBump.setCoefficients (headBumpCoefficients);
    }
    outputLowPass.setCoefficients (outputLowPassCoefficients);

    // A rate of 0 and NaN values make the first update redesign every group.
    lastDesignSampleRate = 0.0f;
    lastDesignTone = lastDesignTapeDrive = lastDesignTape = lastDesignTube = std::numeric_limits<float>::quiet_NaN();
}

int VoicingFilters::update (float fs, float tone, float tapeDrive, float tape, float tube) noexcept
{
    // Changes within a threshold leave the design alone. For example, tone moving from 50 to 50.01
    // redesigns nothing.
    const auto rateMoved = hasMoved (lastDesignSampleRate, fs, 0.5f);
    const auto toneMoved = hasMoved (lastDesignTone, tone, 0.02f);
    const auto tapeDriveMoved = hasMoved (lastDesignTapeDrive, tapeDrive, 0.0002f);
    const auto tapeMoved = hasMoved (lastDesignTape, tape, 0.0001f);
    const auto tubeMoved = hasMoved (lastDesignTube, tube, 0.0005f);

    // When nothing passes its threshold, the baselines are kept. Slow movement then adds up until
    // it crosses.
    if (! (rateMoved || toneMoved || tapeDriveMoved || tapeMoved || tubeMoved))
        return noGroup;

    // Once any value moves, every baseline takes its current value, including those of groups not
    // redesigned below.
    lastDesignSampleRate = fs;
    lastDesignTone = tone;
    lastDesignTapeDrive = tapeDrive;
    lastDesignTape = tape;
    lastDesignTube = tube;

    int redesigned = noGroup;

    if (rateMoved || toneMoved)
    {
        designTone (fs, tone);
        redesigned |= toneGroup;
    }

    if (rateMoved || tubeMoved)
    {
        designTube (fs, tube);
        redesigned |= tubeGroup;
    }

    // The output low-pass and the tape high-pass depend only on the rate.
    if (rateMoved)
    {
        *outputLowPassCoefficients = Array::makeLowPass ((double) fs, outputLowPassHz (fs), shelfQ);
        *tapeHighPassCoefficients = Array::makeHighPass ((double) fs, capBelowNyquist (700.0f, fs), shelfQ);
        redesigned |= rateGroup;
    }

    // Tape amount and tape drive share one group, so either one moving redesigns all seven tape
    // filters.
    if (rateMoved || tapeDriveMoved || tapeMoved)
    {
        designTape (fs, tapeDrive, tape);
        redesigned |= tapeGroup;
    }

    return redesigned;
}

void VoicingFilters::designTone (float fs, float tone) noexcept
{
    // Tone 0 boosts the lows by 24 dB, and tone 25 by 12 dB. Above 50 the highs rise by up to 12
    // dB and the presence by up to 7.5 dB (tone 75 gives 6 dB and 3.75 dB). At 50 all three are
    // flat.
    lowShelf (*toneLowShelfCoefficients, fs, 100.0f, shelfQ, tone < 50.0f ? (50.0f - tone) * 24.0f / 50.0f : 0.0f);
    highShelf (*toneHighShelfCoefficients, fs, 3000.0f, shelfQ, tone > 50.0f ? (tone - 50.0f) * 12.0f / 50.0f : 0.0f);
    peak (*tonePresenceCoefficients, fs, 1500.0f, shelfQ, 7.5f * std::clamp ((tone - 50.0f) / 50.0f, 0.0f, 1.0f));
}

void VoicingFilters::designTube (float fs, float tube) noexcept
{
    // Tube 1 gives +4 dB at 1.5 kHz before the saturator and -2 dB at 5.5 kHz after it.
    const auto u = std::clamp (tube, 0.0f, 1.0f);
    peak (*tubePreCoefficients, fs, 1500.0f, shelfQ, 4.0f * u);
    peak (*tubePostCoefficients, fs, 5500.0f, 3.0f, -2.0f * u);
}

void VoicingFilters::designTape (float fs, float tapeDrive, float tape) noexcept
{
    // a reaches 1 at tape 0.5, so the low peak, 4 kHz shelf and mid peak stop growing half-way.
    // The 10 kHz cut and the dip keep growing with t. Tape 0.25 gives +2, +2 and +1 dB against -1
    // and -0.5 dB.
    const auto a = std::clamp (2.0f * tape, 0.0f, 1.0f);
    const auto t = std::clamp (tape, 0.0f, 1.0f);
    peak (*tapeLowPeakCoefficients, fs, 50.0f, 1.0f, 4.0f * a);
    // The emphasis boost exceeds the de-emphasis cut by 0.5 dB at every drive.
    highShelf (*tapePreEmphasisCoefficients, fs, 9500.0f, shelfQ, 2.0f * tapeDrive + 1.5f);
    // Drive 0.5 gives +2.5 dB before the saturator and -2 dB after it.
    highShelf (*tapeDeEmphasisCoefficients, fs, 9500.0f, shelfQ, -(2.0f * tapeDrive + 1.0f));
    highShelf (*tapeHighShelf4kCoefficients, fs, 4000.0f, shelfQ, 4.0f * a);
    highShelf (*tapeHighShelf10kCoefficients, fs, 10000.0f, shelfQ, -4.0f * t);
    peak (*tapeMidPeakCoefficients, fs, 752.0f, 0.5f, 2.0f * a);
    peak (*tapePresenceDipCoefficients, fs, 5500.0f, 3.0f, -2.0f * t);
}

//==============================================================================
void VoicingFilters::beginBlock (const juce::SmoothedValue<float>& tone, const juce::SmoothedValue<float>& tube,
                                 const juce::SmoothedValue<float>& tape, const juce::SmoothedValue<float>& tapeDrive) noexcept
{
    // These are copies, so designWithinBlock can advance them without disturbing the block's own
    // smoothers.
    toneAtBlockStart = tone;
    tubeAtBlockStart = tube;
    tapeAtBlockStart = tape;
    tapeDriveAtBlockStart = tapeDrive;

    // Only groups whose smoother ramps at block start are redone within the block. Tape and tape
    // drive count as one group.
    movingGroups = noGroup;
    if (tone.isSmoothing())
        movingGroups |= toneGroup;
    if (tube.isSmoothing())
        movingGroups |= tubeGroup;
    if (tape.isSmoothing() || tapeDrive.isSmoothing())
        movingGroups |= tapeGroup;
}

void VoicingFilters::designWithinBlock (float fs, int start, int blockLength) noexcept
{
    // Each value is taken from the block-start copy advanced in one step, exactly as the
    // block's own smoother is advanced, so the block's last design is the one update() makes
    // from the smoother's current value. A value that has stopped moving is not designed again,
    // except at the block's start, where the other run of a crossfade may have left other designs.
    const auto valueAt = [blockLength] (juce::SmoothedValue<float> smoother, int offset) {
        // skip returns the value after the step. Offsets past the block end are held at the block
        // length.
        return smoother.skip (std::min (offset, blockLength));
    };

    if ((movingGroups & toneGroup) != 0)
    {
        // Tone is designed for the end of every slice.
        const auto tone = valueAt (toneAtBlockStart, start + toneRedesignInterval);
        if (start == 0 || tone != toneInBlock)
        {
            // Recording this as the last design keeps the next update from redoing it.
            toneInBlock = lastDesignTone = tone;
            designTone (fs, tone);
        }
    }

    // Tube and tape are redone only at slice starts that are multiples of
    // tubeTapeRedesignInterval, each for the end of that longer span.
    if (start % tubeTapeRedesignInterval != 0)
        return;

    if ((movingGroups & tubeGroup) != 0)
    {
        const auto tube = valueAt (tubeAtBlockStart, start + tubeTapeRedesignInterval);
        if (start == 0 || tube != tubeInBlock)
        {
            tubeInBlock = lastDesignTube = tube;
            designTube (fs, tube);
        }
    }

    if ((movingGroups & tapeGroup) != 0)
    {
        const auto tape = valueAt (tapeAtBlockStart, start + tubeTapeRedesignInterval);
        const auto tapeDrive = valueAt (tapeDriveAtBlockStart, start + tubeTapeRedesignInterval);
        // A change in either tape value redesigns the whole tape group.
        if (start == 0 || tape != tapeInBlock || tapeDrive != tapeDriveInBlock)
        {
            tapeInBlock = lastDesignTape = tape;
            tapeDriveInBlock = lastDesignTapeDrive = tapeDrive;
            designTape (fs, tapeDrive, tape);
        }
    }
}
