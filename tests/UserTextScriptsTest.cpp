#include "core/CindervaleVYXAudioProcessor.h"
#include "editor/CindervaleVYXAudioProcessorEditor.h"
#include "support/DesktopWindow.h"
#include "support/EditorInternals.h"
#include "support/EditorMenus.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Screenshots.h"
#include "ui/EmbeddedFonts.h"
#include "ui/MorDialogs.h"
#include "ui/PresetCalloutContent.h"
#include "ui/SystemFallbackTypeface.h"

#include <gtest/gtest.h>

#include <cmath>

// After gtest: X11 defines macros (None) that clash with its names.
#include "support/XServer.h"

// Preset names are the user's own text, in any script. The test setup installs Debian's Noto
// faces (Greek, Hebrew, Arabic, Korean, Chinese, Japanese) and DejaVu (emoji), none of which the
// embedded typefaces have.
namespace
{
using vyxtest::differingShare;
using vyxtest::runMessageLoopUntil;

juce::Image drawn (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::RGB, 360, 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

// Two texts of one script, as long as each other: drawn as empty boxes, they look the same.
struct ScriptPair
{
    const char* script;
    const char* first;
    const char* second;
};

const ScriptPair scriptPairs[] = {
    { "Greek", "αβγδ", "ζηθι" },
    { "Korean", "가나다라", "마바사아" },
    { "Chinese", "温暖低音", "明亮高音" },
    { "Japanese", "あたたかい", "つめたいね" },
    { "Hebrew", "שלום", "תודה" },
    { "Arabic", "سلام", "شكرا" },
    { "emoji", "😀😎", "😢😡" },
};

struct FallbackFactory
{
    const char* name;
    juce::Font (*make) (float);
};

const FallbackFactory fallbackFactories[] = {
    { "Medium", makeMontserratMediumFont },
    { "Bold", makeMontserratBoldFont },
    { "Light", makeMontserratLightFont },
};

// Pixels that differ clearly: two distinct glyphs differ in a few dozen at least, two drawings of
// the same box in none.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {})
{
    const auto counted = area.isEmpty() ? a.getBounds() : area;
    return (int) std::lround (differingShare (a, b, area) * counted.getWidth() * counted.getHeight());
}

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (UserTextScripts, EveryScriptDrawsAsLettersInTheFontsWithFallback)
{
    for (const auto& factory : fallbackFactories)
        for (const auto& pair : scriptPairs)
        {
            const auto font = factory.make (20.0f);
            const auto first = drawn (font, utf8 (pair.first)), second = drawn (font, utf8 (pair.second));
            EXPECT_GE (differingPixels (first, second), 10)
                << pair.script << " in " << factory.name << ": " << pair.first << " and " << pair.second << " look the same";
            EXPECT_GE (differingPixels (first, drawn (font, {})), 10) << pair.script << " in " << factory.name << " draws nothing";
        }
}

TEST (UserTextScripts, TheFacesKeepEveryCharacterTheyHave)
{
    // The interface's own texts, and letters of other scripts that Montserrat has (Greek λ μ π
    // Δ Ω, Cyrillic), draw exactly as in the face alone.
    const char* texts[] = { "Save Preset", "Delete Current Preset", "Factory/Default *", "FACTORY", "λμπ ΔΩ",
                            "Привет", "Ærø ẞ €" };
    for (const auto& factory : fallbackFactories)
    {
        const auto font = factory.make (20.0f);
        ASSERT_NE (font.getTypefacePtr(), SystemFallbackTypeface::ownFaceOf (font.getTypefacePtr()))
            << factory.name << " carries no fallback";
        const auto alone = juce::Font (SystemFallbackTypeface::ownFaceOf (font.getTypefacePtr())).withHeight (20.0f);
        for (const auto* text : texts)
        {
            EXPECT_LE (differingPixels (drawn (font, utf8 (text)), drawn (alone, utf8 (text))), 2) << factory.name << ": " << text;
            EXPECT_FLOAT_EQ (font.getStringWidthFloat (utf8 (text)), alone.getStringWidthFloat (utf8 (text))) << text;
        }
    }

    // Beside a name in another script, the face's own letters keep their place and shape.
    const auto font = makeMontserratMediumFont (20.0f);
    const auto alone = makeMontserratMediumFontNoFallback (20.0f);
    const juce::Rectangle<int> latinPart (0, 0, (int) alone.getStringWidthFloat ("Warm"), 40);
    EXPECT_LE (differingPixels (drawn (font, utf8 ("Warm βαθύ")), drawn (alone, "Warm"), latinPart), 2);
}

TEST (UserTextScripts, TheQuestionsAndTheNameFieldDrawNamesAsLetters)
{
    for (const auto& pair : scriptPairs)
    {
        const auto question = [] (const juce::String& name) {
            MorDialog::ConfirmContent content ("Overwrite Preset", "\"" + name + "\" already exists. Overwrite it?", "Overwrite", "Cancel");
            return content.messageLabel.createComponentSnapshot (content.messageLabel.getLocalBounds(), true, 1.0f);
        };
        EXPECT_GE (differingPixels (question (utf8 (pair.first)), question (utf8 (pair.second))), 10) << pair.script;

        const auto field = [] (const juce::String& name) {
            MorDialog::PresetNameContent content ("Save Preset", "Enter a name for this preset.", name);
            content.resized();
            return content.nameEditor.createComponentSnapshot (content.nameEditor.getLocalBounds(), true, 1.0f);
        };
        EXPECT_GE (differingPixels (field (utf8 (pair.first)), field (utf8 (pair.second))), 10) << pair.script;
    }
}

// Pictures for a person to look at: a Greek and a Korean name in the preset display and in the
// open browser (screenshots/preset-names-greek.png and preset-names-korean.png).
TEST (UserTextScripts, GreekAndKoreanNamesInTheDisplayAndTheBrowser)
{
    const juce::String greek = utf8 ("Ζεστό Μπάσο"), korean = utf8 ("따뜻한 베이스");
    vyxtest::presetsRoot().getChildFile ("User").deleteRecursively();
    for (const auto& name : { greek, korean, utf8 ("αβγδ"), utf8 ("ζηθι"), utf8 ("가나다라"), utf8 ("마바사아") })
        vyxtest::writeText (vyxtest::presetsRoot().getChildFile ("User/" + name + ".mor"), "<x/>");

    CindervaleVYXAudioProcessor processor;
    auto editor = vyxtest::openEditor (processor);
    ASSERT_NE (editor, nullptr);
    vyxtest::DesktopWindow window (*editor);
    auto& display = EditorInternals::presetDisplay (*editor);

    const auto show = [&] (const juce::String& name) {
        processor.setSlotPresetName (0, "User/" + name);
        editor->syncSlotFromProcessor (0);
        editor->refreshPresetDisplay();
        return display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
    };
    EXPECT_GE (differingPixels (show (utf8 ("αβγδ")), show (utf8 ("ζηθι"))), 10) << "Greek in the preset display";
    EXPECT_GE (differingPixels (show (utf8 ("가나다라")), show (utf8 ("마바사아"))), 10) << "Korean in the preset display";

    // The browser, with the factory presets folded so that every user preset shows.
    EditorInternals::folderExpansion (*editor)["Factory"] = false;
    const auto content = [&]() -> MorDialog::PresetCalloutContent* {
        auto* box = EditorInternals::presetMenuBox (*editor);
        return box != nullptr ? dynamic_cast<MorDialog::PresetCalloutContent*> (box->getChildComponent (0)) : nullptr;
    };
    const auto openBrowserShowing = [&] (const juce::String& name) {
        vyxtest::closeMenusAndSettle (*editor);
        show (name);
        editor->showPresetMenu();
        // Once it has faded in and its delayed placement under the top bar has run.
        return runMessageLoopUntil ([&] {
            auto* box = EditorInternals::presetMenuBox (*editor);
            return content() != nullptr && box->getAlpha() == 1.0f && ! content()->isPlacementPending()
                   && EditorInternals::pendingDelayedCalls (*editor) == 0;
        });
    };
    const auto row = [&] (const juce::String& name) {
        const auto& rows = content()->getVisibleRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path == "User/" + name)
            {
                auto& list = content()->getList();
                const auto area = list.getRowPosition ((int) i, true);
                if (list.getLocalBounds().contains (area))
                    return list.createComponentSnapshot (area, true, 1.0f);
            }
        ADD_FAILURE() << "no visible row for " << name;
        return juce::Image();
    };

    ASSERT_TRUE (openBrowserShowing (greek)) << "the browser did not open";
    EXPECT_GE (differingPixels (row (utf8 ("αβγδ")), row (utf8 ("ζηθι"))), 10) << "Greek in the browser";
    EXPECT_GE (differingPixels (row (utf8 ("가나다라")), row (utf8 ("마바사아"))), 10) << "Korean in the browser";
    vyxtest::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "preset-names-greek");

    ASSERT_TRUE (openBrowserShowing (korean)) << "the browser did not open again";
    vyxtest::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "preset-names-korean");
    vyxtest::closeMenusAndSettle (*editor);
}
