/*
 * Resets, clears or copies the state that one tube/tape run works on: resetFilters for the
 * fourteen filter pairs, and clearScalars and copyScalarsFrom for the envelope, loss, drift and
 * compressor scalars.
 */
#include "dsp/StageStateSet.h"

void StageStateSet::resetFilters()
{
    for (auto* pair : { &toneLowShelf, &toneHighShelf, &tonePresence, &tubePre, &tubePost, &tapeLowPeak,
                        &tapePreEmphasis, &tapeDeEmphasis, &tapeHighPass, &tapeHighShelf4k, &tapeHighShelf10k,
                        &tapeMidPeak, &tapePresenceDip, &tapeHeadBump })
        pair->reset();
}

void StageStateSet::clearScalars() noexcept
{
    for (int c = 0; c < 2; ++c)
        tapeEnvelope[c] = hfLossState[c] = 0.0f;
    driftWalk = driftValue = 0.0f;
    compEnvelope = compGainReductionDb = compDcPrevIn = compDcPrevOut = 0.0f;
}

// Copies exactly the scalars that clearScalars zeroes, so a set that takes over the other's
// scalars continues from them rather than from rest.
void StageStateSet::copyScalarsFrom (const StageStateSet& other) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        tapeEnvelope[c] = other.tapeEnvelope[c];
        hfLossState[c] = other.hfLossState[c];
    }
    driftWalk = other.driftWalk;
    driftValue = other.driftValue;
    compEnvelope = other.compEnvelope;
    compGainReductionDb = other.compGainReductionDb;
    compDcPrevIn = other.compDcPrevIn;
    compDcPrevOut = other.compDcPrevOut;
}
