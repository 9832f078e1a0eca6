#pragma once

#include "dsp/OutputMeterFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class CindervaleVYXAudioProcessor;

// The output level meter: two columns of nine round LEDs (left column channel 0, right column
// channel 1, LED 0 at the bottom). Every 16 ms it reads the output meter feed without a lock,
// treats a feed that has stopped moving as silence, lets the shown level fall at a fixed rate
// and eases each LED toward its brightness; it repaints only when an LED visibly moved.
class LEDBar : public juce::Component,
               public juce::Timer
{
public:
    static constexpr int numLeds = 9;

    // Reads the processor's feed and its current number of output channels; the processor
    // must outlive the bar.
    explicit LEDBar (CindervaleVYXAudioProcessor& processor);

    // Reads a feed on its own, for a fixed channel count (1 drives both columns from channel 0).
    LEDBar (const OutputMeterFeed& feed, int numOutputChannels);

    ~LEDBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // One meter tick: reads the feed, updates the levels and brightnesses and repaints when
    // needed. Never allocates or locks.
    void timerCallback() override;

    // The tick without the repaint; returns whether some LED moved by more than repaintEpsilon.
    bool updateFromFeed() noexcept;

    // Eases the nine brightnesses of one column toward the targets for a displayed level;
    // returns whether any of them changed by more than repaintEpsilon.
    bool updateLedBrightness (float levelDb, float (&brightness)[numLeds]) const noexcept;

    // The brightness an LED eases toward at a displayed level.
    float targetBrightness (int led, float levelDb) const noexcept;

    void resetLevels() noexcept;

    float getBrightness (int column, int led) const noexcept;
    float getDisplayedLevelDb (int column) const noexcept { return column == 0 ? levelDbLeft : levelDbRight; }
    int getStaleTicks() const noexcept { return staleTicks; }
    juce::Rectangle<float> getLedBounds (int column, int led) const noexcept;

    const juce::Colour lowColour { 0xFFFFFFFF };
    const juce::Colour midColour { 0xFFF15A29 };
    const juce::Colour topColour { 0xFFBE1E2D };
    static constexpr juce::uint32 unlitArgb = 0xE64C4C4C;

    static constexpr float thresholdsDb[numLeds] { -50.0f, -40.0f, -30.0f, -24.0f, -18.0f, -12.0f, -7.0f, -3.0f, -0.5f };
    static constexpr float fallPerTickDb = 1.3125f;
    static constexpr float attack = 0.45f;
    static constexpr float release = 0.15f;
    static constexpr float partialFloor = 0.08f;
    static constexpr float partialMin = 0.1f;
    static constexpr float partialMax = 0.92f;
    static constexpr float snapEpsilon = 0.002f;
    static constexpr float repaintEpsilon = 0.003f;

    // A feed whose block counter has not moved for this many ticks reads as silence.
    static constexpr int staleTicksToSilence = 6;

private:
    int currentOutputChannels() const noexcept;
    void layoutLeds() noexcept;

    const OutputMeterFeed& feed;
    const juce::AudioProcessor* processor = nullptr;
    int fixedOutputChannels = 2;

    bool layoutValid = false;
    juce::Rectangle<float> ledBoundsLeft[numLeds];
    juce::Rectangle<float> ledBoundsRight[numLeds];
    float brightnessLeft[numLeds] {};
    float brightnessRight[numLeds] {};
    int32_t lastBlockCount = 0;
    int staleTicks = 0;
    float levelDbLeft = OutputMeterFeed::silenceDb;
    float levelDbRight = OutputMeterFeed::silenceDb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDBar)
};
