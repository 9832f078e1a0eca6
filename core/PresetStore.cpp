#include "core/PresetStore.h"

PresetStore::PresetStore (juce::AudioProcessorValueTreeState& state, const juce::String& product)
    : valueTreeState (&state), productName (product)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (appData == juce::File())
        return;

    rootFolder = appData.getChildFile ("Morvane").getChildFile (productName).getChildFile ("Presets");
    rootFolder.createDirectory();
    rootFolder.getChildFile ("Factory").createDirectory();
    rootFolder.getChildFile ("User").createDirectory();
}

juce::File PresetStore::resolvePresetFile (const juce::String&) const
{
    return {};
}

bool PresetStore::loadPresetFile (const juce::File&)
{
    return false;
}
