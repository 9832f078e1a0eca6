/*
 * Holds the shipped factory presets with every value kept as the exact text stored in the file.
 * The builders turn a row into a preset file's text: an XML header, a blank line, and one PARAM
 * line per ID in the sorted order from parameterTreeOrder, each ending in CRLF. The four
 * parameters that no row carries get fixed texts. A result can therefore be compared with the text
 * of a written file character for character.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace vyxtest
{
// The factory presets as they ship, value texts exactly as stored.
struct FactoryPresetRow
{
    // Only identifies the row; presetFileText never writes it into the file.
    const char* name;
    // The values stay as text because parsing and printing again would not keep the spelling:
    // "Default" stores "0.00" where other rows store "0.0", and some rows store
    // "-5.364418029785156e-7".
    const char* inputGain;
    const char* outputGain;
    const char* trafoOn;
    const char* outLowCutFreq;
    const char* outHighCutFreq;
    const char* toneTilt;
    const char* tubeMix;
    const char* tapeMix;
};

// Sorted by name, which puts "Default" at index 3, the index that presetTextWithTubeMix uses.
inline constexpr FactoryPresetRow factoryPresetRows[] = {
    { "Bass Huge Low End", "0.0", "0.0", "0.0", "0.0", "20001.0", "25.60999870300293", "32.77000045776367", "11.59000015258789" },
    { "Bass Mr Crunchy", "-5.364418029785156e-7", "-5.290000438690186", "0.0", "0.0", "20001.0", "33.09999847412109", "66.69999694824219", "75.31999969482422" },
    { "Bass Presence", "-5.364418029785156e-7", "-1.190000534057617", "0.0", "0.0", "20001.0", "77.26999664306641", "18.15999984741211", "22.10999870300293" },
    { "Default", "0.00", "0.00", "1.0", "0.0", "20001.0", "50.0", "0.00", "0.00" },
    { "Drums Big Rooms", "0.0", "0.0", "0.0", "0.0", "20001.0", "19.61999893188477", "25.82999992370605", "27.51000022888184" },
    { "Drums Bigger Kick", "0.0", "0.0", "1.0", "0.0", "20001.0", "25.80999946594238", "14.42999935150146", "13.21000003814697" },
    { "Drums Crunchy Rooms", "0.0", "-0.06000053510069847", "1.0", "85.0262451171875", "5887.57275390625", "63.16999816894531", "84.43999481201172", "27.51000022888184" },
    { "Drums Rounder Snare", "0.0", "0.0", "1.0", "77.77062225341797", "14358.4697265625", "42.43000030517578", "17.77999877929688", "82.66999816894531" },
    { "Drums Silky Overheads", "0.0", "0.0", "1.0", "228.0663146972656", "20001.0", "80.65000152587891", "18.93000030517578", "16.10999870300293" },
    { "FX Old Radio", "0.0", "-2.580000400543213", "1.0", "1035.511474609375", "2032.497192382812", "50.0", "55.28999710083008", "46.79999923706055" },
    { "Guitars Bright Push", "0.0", "-5.364418029785156e-7", "0.0", "50.47890090942383", "9000.0009765625", "70.09999847412109", "10.0", "5.0" },
    { "Guitars Warm Tone", "0.0", "-5.364418029785156e-7", "1.0", "50.47890090942383", "8000.00146484375", "39.64999771118164", "10.0", "10.0" },
    { "Loops Bigger Tone", "-5.364418029785156e-7", "-5.364418029785156e-7", "1.0", "0.0", "20001.0", "25.0", "10.0", "10.0" },
    { "Loops Crunchy Presence", "-5.364418029785156e-7", "-5.364418029785156e-7", "1.0", "0.0", "20001.0", "70.0", "20.0", "20.0" },
    { "Loops Warm It Up", "-5.364418029785156e-7", "-5.000000476837158", "0.0", "0.0", "8104.91943359375", "0.0", "10.0", "10.0" },
    { "My Preset", "-5.364418029785156e-7", "-5.364418029785156e-7", "0.0", "0.0", "20001.0", "50.0", "0.0", "0.0" },
    { "Vox Analog Crunch", "0.0", "-6.37000036239624", "1.0", "0.0", "20001.0", "50.0", "65.52999877929688", "61.72999954223633" },
    { "Vox Presence", "0.0", "-5.364418029785156e-7", "1.0", "0.0", "11555.2666015625", "58.47999954223633", "11.63999938964844", "11.84999942779541" },
    { "Vox Tube Saturation", "0.0", "-5.364418029785156e-7", "1.0", "120.3276519775391", "4291.64453125", "58.47999954223633", "100.0", "0.0" },
};

// The text of a preset file as the plug-in writes one: header, blank line, two-space indent,
// CRLF after every line.
inline juce::String presetFileText (const juce::StringPairArray& idValuePairs, const juce::StringArray& order)
{
    // The root element carries the filterOffSentinelsVersion attribute, and the blank line after
    // the header is a second CRLF.
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                       "<VYXParamsV3_RESET filterOffSentinelsVersion=\"1\">\r\n");
    // One PARAM per ID, in the given order; an ID that is absent from the pairs is written with an
    // empty value.
    for (const auto& id : order)
        text << "  <PARAM id=\"" << id << "\" value=\"" << idValuePairs[id] << "\"/>\r\n";
    // With the twelve tree IDs the text holds sixteen CRLFs: the header, the blank line, the root
    // tag, twelve PARAMs and the closing tag.
    return text + "</VYXParamsV3_RESET>\r\n";
}

// The parameter tree holds its PARAMs sorted by ID.
inline juce::StringArray parameterTreeOrder()
{
    // These twelve IDs are exactly the keys that factoryPresetValues sets, so every PARAM gets a
    // value.
    return { "bypassOn", "clipMode", "globalMix", "inputGain", "outHighCutFreq", "outLowCutFreq",
             "outputGain", "tapeMix", "tonePost", "toneTilt", "trafoOn", "tubeMix" };
}

inline juce::StringPairArray factoryPresetValues (const FactoryPresetRow& row)
{
    juce::StringPairArray values;
    // bypassOn, globalMix, clipMode and tonePost are the same in every factory preset, so they are
    // set here rather than taken from the row.
    values.set ("bypassOn", "0.0");
    values.set ("inputGain", row.inputGain);
    values.set ("outputGain", row.outputGain);
    values.set ("trafoOn", row.trafoOn);
    values.set ("outLowCutFreq", row.outLowCutFreq);
    values.set ("outHighCutFreq", row.outHighCutFreq);
    values.set ("globalMix", "100.0");
    values.set ("clipMode", "1.0");
    values.set ("tonePost", "0.0");
    values.set ("toneTilt", row.toneTilt);
    values.set ("tubeMix", row.tubeMix);
    values.set ("tapeMix", row.tapeMix);
    return values;
}

inline juce::String factoryPresetText (const FactoryPresetRow& row)
{
    // Turns the row's values, in parameter-tree order, into a file's text.
    return presetFileText (factoryPresetValues (row), parameterTreeOrder());
}

// The "Default" factory preset with another tubeMix, so that a load tells which file it read.
inline juce::String presetTextWithTubeMix (int tubeMix)
{
    // Index 3 is the "Default" row.
    auto values = factoryPresetValues (factoryPresetRows[3]);
    // The value 35 is written as "35.0", replacing the row's "0.00".
    values.set ("tubeMix", juce::String (tubeMix) + ".0");
    return presetFileText (values, parameterTreeOrder());
}
} // namespace vyxtest
