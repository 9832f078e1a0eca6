#pragma once

#include "dsp/IirPair.h"

// The state that one run of TubeTapeStage works on. The processor keeps two: the heard one and
// the one used while a change of tone order is crossfaded. Filters in the same position of the
// two sets share one coefficient object.
struct StageStateSet
{
    IirPair toneLowShelf;
    IirPair toneHighShelf;
    IirPair tonePresence;
    IirPair tubePre;
    IirPair tubePost;
    IirPair tapeLowPeak;
    IirPair tapePreEmphasis;
    IirPair tapeDeEmphasis;
    IirPair tapeHighPass;
    IirPair tapeHighShelf4k;
    IirPair tapeHighShelf10k;
    IirPair tapeMidPeak;
    IirPair tapePresenceDip;
    IirPair tapeHeadBump;

    float tapeEnvelope[2] {};
    float hfLossState[2] {};
    float driftWalk = 0.0f;
    float driftValue = 0.0f;
    float compEnvelope = 0.0f;
    float compGainReductionDb = 0.0f;
    float compDcPrevIn = 0.0f;
    float compDcPrevOut = 0.0f;

    // Clears the state of all fourteen filter pairs.
    void resetFilters();

    // Sets every scalar (envelopes, loss states, drift, compressor) to rest.
    void clearScalars() noexcept;

    // Takes over the scalars of another set; the filters are left alone.
    void copyScalarsFrom (const StageStateSet& other) noexcept;
};
