/*
 * Tests InteractiveSlider in three areas: the text it shows for a value and parses back under each
 * display setting, its mouse drag with a Shift-controlled fine rate, and its value-text fade
 * driven by a replaceable clock. It also covers the inline text field a double-click opens.
 * Display and drag tests build bare knobs through configure and call the knob's handlers directly
 * with events made by mouseAt. Inline-edit tests put the knob in a real desktop window through
 * InlineEditRig, bound to a processor parameter whose listener counts gesture begins, ends and
 * value changes. Keys and clicks there travel through the window's peer, as a host would send
 * them.
 */
#include "core/CindervaleVYXAudioProcessor.h"
#include "support/DesktopWindow.h"
#include "support/MessageLoop.h"
#include "ui/EmbeddedFonts.h"
#include "ui/InteractiveSlider.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
using Mods = juce::ModifierKeys;

// Builds an event for c from the main mouse source, with the left button always added to mods. The
// dragged flag is set whenever position differs from downAt, so a press at downAt counts as
// undragged and any move away from it counts as a drag.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, Mods mods = {}, int clicks = 1,
                          juce::Point<float> downAt = {})
{
    // One timestamp serves as both the event time and the press time, so press and move events
    // built here carry no interval between them.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             mods.withFlags (Mods::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             downAt, now, clicks, position != downAt);
}

// A knob configured as the editor configures its own.
void configure (InteractiveSlider& knob, double lo, double hi, bool integer, bool percent,
                const juce::String& suffix = {})
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // An interval of 0 keeps the range continuous, so any rounding the tests see comes from the
    // knob's own display and parsing rules, not from a slider step.
    knob.setRange (lo, hi, 0.0);
    knob.setTextValueSuffix (suffix);
    // These two properties select the integer and percent display kinds that the text tests below
    // check row by row.
    knob.getProperties().set ("integerDisplay", integer);
    knob.getProperties().set ("percentDisplay", percent);
    // The 100 by 100 size puts the centre at (50, 50), where Drag and doubleClick press, and fixes
    // the inline label bounds checked in the last test.
    knob.setSize (100, 100);
}

// Press at the centre and drag by (dx, dy) in one move.
struct Drag
{
    // Held by reference, so the knob must outlive the Drag.
    InteractiveSlider& knob;
    juce::Point<float> down { 50.0f, 50.0f };

    // Every event of one drag carries the same press position, so the knob can measure travel from
    // the press rather than from the previous move.
    void press (Mods mods = {}) { knob.mouseDown (mouseAt (knob, down, mods, 1, down)); }
    // dx and dy are offsets from the press point, not from the last move: moveTo (201, 0) after
    // moveTo (200, 0) adds one pixel of new travel.
    void moveTo (float dx, float dy, Mods mods = {})
    {
        knob.mouseDrag (mouseAt (knob, down + juce::Point<float> (dx, dy), mods, 1, down));
    }
    // The release carries no modifiers, whatever the drag used.
    void release (float dx, float dy) { knob.mouseUp (mouseAt (knob, down + juce::Point<float> (dx, dy), {}, 1, down)); }
};
} // namespace

//==============================================================================
TEST (InteractiveSliderDisplay, ValueTextForEachDisplayKind)
{
    // One row per knob setup: range, display flags, suffix, the value to format and the text
    // expected back.
    struct Case
    {
        double lo, hi;
        bool integer, percent;
        const char* suffix;
        double value;
        const char* expected;
    };
    // Percent knobs scale by 100 only on a 0..1 range; the 0..100 and 50..150 rows show the raw
    // value. Integer rows round half to even, so 55.5 gives 56 and 54.5 gives 54. On a percent
    // knob, 0.555 becomes 55.5 and then 56%.
    const Case cases[] = {
        { 0, 100, false, false, "", 29.0, "29.00" },
        { 0, 100, false, false, "", 0.29, "0.29" },
        { -1, 1, false, false, "", -0.001, "0.00" },       // never "-0.00"
        { 0, 100, true, false, "", 55.5, "56" },           // halves to even
        { 0, 100, true, false, "", 54.5, "54" },
        { -10, 10, true, false, "", -0.4, "0" },
        { 0, 1, false, true, "", 0.5, "50.00" },           // two-decimal percent knob
        { 0, 1, false, true, "", 0.0029, "0.29" },
        { 0, 1, true, true, "%", 0.555, "56%" },           // percent knob with suffix
        { 0, 100, false, true, "", 50.0, "50.00" },        // range beyond 0..1: shown unscaled
        { 50, 150, true, true, "%", 90.0, "90%" },
        { 20, 20001, true, false, "", 20001.0, "20001" },
        { 0, 5, false, false, "x", 1.25, "1.25x" },
    };

    // A fresh knob per row keeps one row's properties and suffix from leaking into the next.
    for (const auto& c : cases)
    {
        InteractiveSlider knob;
        configure (knob, c.lo, c.hi, c.integer, c.percent, c.suffix);
        EXPECT_EQ (knob.getTextFromValue (c.value), c.expected) << c.value << " on " << c.lo << ".." << c.hi;
    }

    InteractiveSlider knob;
    configure (knob, 0, 1, true, true, "%");
    // This knob has both display flags and a suffix set, yet a textFromValueFunction set by its
    // owner takes over entirely and the suffix does not appear.
    knob.textFromValueFunction = [] (double v) { return "custom " + juce::String (v); };
    EXPECT_EQ (knob.getTextFromValue (0.5), "custom 0.5") << "an owner's own text function wins, without suffix";
}

TEST (InteractiveSliderDisplay, TypedValuesForEachDisplayKind)
{
    struct Case
    {
        double lo, hi;
        bool integer, percent;
        const char* suffix;
        const char* typed;
        double expected; // the knob starts at 0.25 of its range; a refused text leaves it there
    };
    // A value no row can expect, used to mean the text is refused; the loop swaps it for the
    // knob's start value.
    constexpr double unchanged = -12345.0;
    // Rows expect clamping to the range before rounding, so "250" gives 100 and "-3" gives 0. A
    // comma counts as the decimal point only when no dot is present: "1,5" is 1.5, while "1,5.0"
    // is refused. Exponents, hex, inf, a sign after the digits or doubled before them, and a lone
    // "-", "." or "%" are all refused.
    const Case cases[] = {
        // Two-decimal knobs round to the nearest hundredth of their own unit.
        { 0, 100, false, false, "", "0.29", 0.29 },
        { 0, 100, false, false, "", "12.345678", 12.35 },
        { 0, 100, false, false, "", "  7 ", 7.0 },
        { 0, 100, false, false, "", "+5", 5.0 },
        { 0, 100, false, false, "", "5.", 5.0 },
        { 0, 100, false, false, "", ".5", 0.5 },
        { 0, 100, false, false, "", "1,5", 1.5 },
        { 0, 100, false, false, "", "250", 100.0 },
        { 0, 100, false, false, "", "-3", 0.0 },
        { 0, 1, false, true, "", "50%", 0.5 },
        { 0, 1, false, true, "", " 50 % ", 0.5 },
        { 0, 1, false, true, "", "50", 0.5 },
        { 0, 1, false, true, "", "50,0", 0.5 },
        { 0, 1, false, true, "", "55.57", 0.56 },
        { 0, 1, false, true, "", "29", 0.29 },
        { 0, 100, false, true, "", "50", 50.0 },
        // Integer knobs: nearest whole number of the shown unit, halves to even.
        { 0, 1, true, true, "%", "55.5", 0.56 },
        { 0, 1, true, true, "%", "54.5", 0.54 },
        { 0, 1, true, true, "%", "30%", 0.30 },
        { 20, 20001, true, false, "", "440.4", 440.0 },
        { 50, 150, true, true, "%", "120 %", 120.0 },
        // Far beyond the range, even beyond what an int holds, is clamped first.
        { 0, 100, true, false, "", "2147483648", 100.0 },
        { 0, 100, true, false, "", "99999999999999999999999", 100.0 },
        { 0, 100, true, false, "", "-2147483649", 0.0 },
        { 0, 1, true, true, "%", "4294967296", 1.0 },
        // Suffixes in any case.
        { 0, 5, false, false, "x", "2X", 2.0 },
        { 0, 5, false, false, "x", "2 x", 2.0 },
        // Refused: the value stays.
        { 0, 100, false, false, "", "", unchanged },
        { 0, 100, false, false, "", "abc", unchanged },
        { 0, 100, false, false, "", "1,5.0", unchanged },
        { 0, 100, false, false, "", "1.2.3", unchanged },
        { 0, 100, false, false, "", "5-", unchanged },
        { 0, 100, false, false, "", "+-5", unchanged },
        { 0, 100, false, false, "", "--5", unchanged },
        { 0, 100, false, false, "", "1e3", unchanged },
        { 0, 100, false, false, "", "-", unchanged },
        { 0, 100, false, false, "", ".", unchanged },
        { 0, 100, false, false, "", "inf", unchanged },
        { 0, 100, false, false, "", "0x10", unchanged },
        { 0, 1, false, true, "", "%", unchanged },
    };

    for (const auto& c : cases)
    {
        InteractiveSlider knob;
        configure (knob, c.lo, c.hi, c.integer, c.percent, c.suffix);
        // The start sits a quarter of the way into the range, for example 25 on 0..100 or 75 on
        // 50..150, so a refused text can be told apart from one that parsed to a limit.
        const auto start = c.lo + 0.25 * (c.hi - c.lo);
        knob.setValue (start, juce::dontSendNotification);
        const auto expected = c.expected == unchanged ? start : c.expected;
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so "12.345678" must come
        // back as the double nearest 12.35, not merely close to it.
        EXPECT_DOUBLE_EQ (knob.getValueFromText (c.typed), expected) << "\"" << c.typed << "\" on " << c.lo << ".."
                                                                      << c.hi;
    }
}

TEST (InteractiveSliderDisplay, EveryTwoDecimalInputArrivesExactly)
{
    // Truncating at the second decimal turned 573 of these into the cent below.
    InteractiveSlider plain;
    configure (plain, 0, 100, false, false);
    InteractiveSlider percent;
    configure (percent, 0, 1, false, true);

    // Counts misses instead of failing on each value, so one run reports how many of the 10001
    // inputs arrive wrong.
    int wrongPlain = 0, wrongPercent = 0;
    for (int cents = 0; cents <= 10000; ++cents)
    {
        // For cents 507 this builds "5.07": the whole part, a dot, then the remainder padded to
        // two digits.
        const auto text = juce::String (cents / 100) + "." + juce::String (cents % 100).paddedLeft ('0', 2);
        // Exact comparison: the parsed double must equal cents / 100.0, the same division the test
        // uses.
        wrongPlain += plain.getValueFromText (text) != cents / 100.0 ? 1 : 0;
        // Once per whole percent on the 0..1 percent knob. At cents 3700 the typed text is "37"
        // and the expected value is 3700 / 10000 = 0.37.
        if (cents % 100 == 0)
            wrongPercent += percent.getValueFromText (juce::String (cents / 100)) != cents / 10000.0 ? 1 : 0;
    }
    EXPECT_EQ (wrongPlain, 0);
    EXPECT_EQ (wrongPercent, 0);
}

TEST (InteractiveSliderDisplay, ParsingIgnoresTheCommaDecimalLocaleOfTheHost)
{
    // A comma-decimal locale, built for this test when none is installed; the C locale and the
    // folder are put back whatever happens.
    struct CommaLocale
    {
        // Used only when no comma-decimal locale is installed and one must be compiled.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                      .getChildFile ("comma-locale");
        bool active = false;

        // First tries the installed locale. If that fails and the folder can be made, it compiles
        // one into the folder with localedef, waiting up to 60 s, then points LOCPATH there and
        // tries again. active stays false when any step fails, and the test then skips.
        CommaLocale()
        {
            const auto* name = "de_DE.UTF-8";
            // Only LC_NUMERIC is changed, the category that decides which decimal point strtod
            // accepts.
            active = std::setlocale (LC_NUMERIC, name) != nullptr;
            if (active || ! folder.createDirectory())
                return;
            juce::ChildProcess localedef;
            const juce::StringArray command { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                              folder.getChildFile (name).getFullPathName() };
            if (localedef.start (command, 0) && localedef.waitForProcessToFinish (60000))
            {
                ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
                active = std::setlocale (LC_NUMERIC, name) != nullptr;
            }
        }

        // Restores the C numeric locale and drops LOCPATH, so later tests in the same process
        // parse with a dot again.
        ~CommaLocale()
        {
            std::setlocale (LC_NUMERIC, "C");
            ::unsetenv ("LOCPATH");
            folder.deleteRecursively();
        }
    };

    const CommaLocale locale;
    if (! locale.active)
        GTEST_SKIP() << "no comma-decimal locale can be set on this machine";
    // Under a comma locale, strtod stops at the dot and reads "1.5" as 1.0. Any other result means
    // the locale did not take effect, and the checks below would prove nothing.
    ASSERT_EQ (std::strtod ("1.5", nullptr), 1.0) << "the C library really reads only a comma as the decimal point";

    InteractiveSlider knob;
    configure (knob, 0, 100, false, false);
    // The knob must read both separators, and format with a dot, whatever the host's locale is.
    EXPECT_EQ (knob.getValueFromText ("1.5"), 1.5);
    EXPECT_EQ (knob.getValueFromText ("1,5"), 1.5);
    EXPECT_EQ (knob.getTextFromValue (2.5), "2.50");
}

//==============================================================================
TEST (InteractiveSliderDrag, ShiftAtThePressGivesAnEightTimesFinerDrag)
{
    InteractiveSlider knob;
    configure (knob, 0, 100, false, false);

    // The same knob is reset to 0 on each pass, so the two rows differ only in the modifiers held
    // at the press and the move.
    for (const auto& [mods, expected] : { std::pair<Mods, double> { Mods {}, 20.0 }, { Mods::shiftModifier, 2.5 } })
    {
        knob.setValue (0.0, juce::dontSendNotification);
        Drag drag { knob };
        drag.press (mods);
        drag.moveTo (60.0f, -40.0f, mods); // 100 pixels of travel: right and up both count
        drag.release (60.0f, -40.0f);
        // Travel counts right plus up, 60 + 40 = 100 pixels. At 500 pixels per full 0..100 range
        // that is 20, and Shift makes the rate eight times finer, giving 2.5.
        EXPECT_NEAR (knob.getValue(), expected, 1e-9);
    }
}

TEST (InteractiveSliderDrag, ShiftDuringADragChangesTheRateWithoutAJump)
{
    InteractiveSlider knob;
    configure (knob, 0, 100, false, false);
    knob.setValue (0.0, juce::dontSendNotification);

    const double coarseStep = 100.0 / 500.0; // one pixel at the normal rate
    Drag drag { knob };
    drag.press();
    drag.moveTo (200.0f, 0.0f);
    // 200 pixels at 0.2 per pixel.
    ASSERT_NEAR (knob.getValue(), 40.0, 1e-9);

    // Shift pressed mid-drag: the fine rate must apply from here on, not to the whole 201 pixels,
    // which would drop the value to about 5.
    drag.moveTo (201.0f, 0.0f, Mods::shiftModifier);
    EXPECT_LE (std::abs (knob.getValue() - 40.0), coarseStep) << "Shift going down must not rescale the whole drag";

    const auto fineStart = knob.getValue();
    // 400 more pixels at 0.2 / 8 = 0.025 per pixel add 10.
    drag.moveTo (601.0f, 0.0f, Mods::shiftModifier);
    EXPECT_NEAR (knob.getValue() - fineStart, 10.0, 1e-6) << "400 pixels at the fine rate";

    const auto beforeRelease = knob.getValue();
    drag.moveTo (602.0f, 0.0f);
    EXPECT_LE (std::abs (knob.getValue() - beforeRelease), coarseStep) << "Shift going up must not jump either";

    const auto coarseStart = knob.getValue();
    drag.moveTo (652.0f, 0.0f);
    EXPECT_NEAR (knob.getValue() - coarseStart, 10.0, 1e-6) << "50 pixels at the normal rate";

    // 500 pixels down is 100 units back at the normal rate, more than the roughly 60 the knob now
    // holds, so the value must stop at the range minimum.
    drag.moveTo (652.0f, 500.0f);
    EXPECT_NEAR (knob.getValue(), 0.0, 1e-9) << "dragging back down past the start stops at the minimum";
    drag.release (652.0f, 500.0f);
}

TEST (InteractiveSliderDrag, ValueTextHeldAfterReleaseThenFadesOnTheClock)
{
    // The lambda reads this variable by reference, so the test moves time by assigning it, and the
    // knob sees each new value at its next read.
    juce::uint32 now = 1000;
    const MorUI::ScopedTestClock clock ([&now] { return now; });

    InteractiveSlider knob;
    configure (knob, 0, 100, false, false);
    EXPECT_EQ (knob.getValueTextAlpha(), 0.0f) << "hidden until the knob is first handled";

    Drag drag { knob };
    drag.press();
    EXPECT_EQ (knob.getValueTextAlpha(), 1.0f);
    EXPECT_FALSE (knob.isTimerRunning()) << "shown for as long as the knob is held";

    drag.release (0, 0);
    // Release starts a 2500 ms hold with the text still at full alpha.
    ASSERT_TRUE (knob.isTimerRunning());
    EXPECT_EQ (knob.getTimerInterval(), 2500);

    knob.timerCallback(); // the hold has run out
    // The timer now ticks every 33 ms, but the alpha is computed from the clock reading, not from
    // the number of ticks.
    EXPECT_EQ (knob.getTimerInterval(), 33);
    EXPECT_EQ (knob.getValueTextAlpha(), 1.0f);

    struct Step
    {
        juce::uint32 elapsed;
        float alpha;
        bool running;
    };
    // The fade is linear over 500 ms from the clock reading when the hold ended (1000). At 250 ms
    // the alpha is 1 - 250/500 = 0.5; at 500 ms it is 0 and the timer stops.
    for (const auto& step : { Step { 33, 1.0f - 33.0f / 500.0f, true }, Step { 250, 0.5f, true },
                              Step { 499, 1.0f / 500.0f, true }, Step { 500, 0.0f, false } })
    {
        now = 1000 + step.elapsed;
        knob.timerCallback();
        EXPECT_NEAR (knob.getValueTextAlpha(), step.alpha, 1e-6) << step.elapsed << " ms into the fade";
        EXPECT_EQ (knob.isTimerRunning(), step.running) << step.elapsed << " ms into the fade";
    }

    // A press in the middle of a fade brings the text back at once.
    drag.release (0, 0);
    // The release restarts the hold and this tick ends it at the current time. 300 ms later the
    // alpha is 1 - 300/500 = 0.4.
    knob.timerCallback();
    now += 300;
    knob.timerCallback();
    ASSERT_LT (knob.getValueTextAlpha(), 1.0f);
    drag.press();
    EXPECT_EQ (knob.getValueTextAlpha(), 1.0f);
    EXPECT_FALSE (knob.isTimerRunning());
    drag.release (0, 0);
}

TEST (InteractiveSliderDrag, TheFadeSurvivesAWrapOfTheMillisecondCounter)
{
    // Starts the clock near the top of the 32-bit millisecond range, so the fade works from
    // unsigned readings close to the wrap.
    juce::uint32 now = 0xffffff00u;
    const MorUI::ScopedTestClock clock ([&now] { return now; });

    InteractiveSlider knob;
    configure (knob, 0, 100, false, false);
    Drag drag { knob };
    drag.press();
    drag.release (0, 0);
    knob.timerCallback();
    now += 250; // past the wrap
    knob.timerCallback();
    // 250 ms after the hold ended gives the same 0.5 as in the test above.
    EXPECT_NEAR (knob.getValueTextAlpha(), 0.5f, 1e-6);
}

//==============================================================================
namespace
{
// A knob in a window with a second focusable component beside it, bound to a real parameter of
// a real processor, counting what the host would be told.
class InlineEditRig : private juce::AudioProcessorParameter::Listener
{
public:
    InlineEditRig()
    {
        parent.setSize (200, 100);
        parent.addAndMakeVisible (knob);
        parent.addAndMakeVisible (elsewhere);
        elsewhere.setWantsKeyboardFocus (true);
        elsewhere.setBounds (100, 0, 100, 100);

        // The real "tubeMix" parameter of a real processor, so the gesture and change counts are
        // what a host would receive.
        parameter = processor.valueTreeState.getParameter ("tubeMix");
        // After attaching, the rig clears the knob's text function and sets a 0..100 range, so the
        // knob formats and parses with its own rules. An owner's text function would otherwise
        // win, as the first display test shows.
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, knob);
        knob.textFromValueFunction = nullptr;
        configure (knob, 0, 100, false, false);
        knob.setBounds (0, 0, 100, 100);
        // Set with a synchronous notification before the listener is added, so the start value of
        // 25 reaches the parameter without being counted.
        knob.setValue (25.0, juce::sendNotificationSync);
        parameter->addListener (this);
        // The window comes last, after the knob is laid out; press and the real-click tests need
        // its peer.
        window = std::make_unique<vyxtest::DesktopWindow> (parent);
    }

    // The listener is removed first, then the window is closed before the attachment is dropped.
    // All of this happens before the members themselves are destroyed.
    ~InlineEditRig() override
    {
        parameter->removeListener (this);
        window.reset();
        attachment.reset();
    }

    // Finds the open label by type among the knob's children. It returns null when no field is
    // open, or once a closed label has left the knob.
    InteractiveSlider::InlineEditLabel* openLabel()
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<InteractiveSlider::InlineEditLabel*> (child))
                return label;
        return nullptr;
    }

    juce::TextEditor* field()
    {
        auto* label = openLabel();
        return label != nullptr ? label->getCurrentTextEditor() : nullptr;
    }

    void doubleClick() { knob.mouseDoubleClick (mouseAt (knob, { 50.0f, 50.0f }, {}, 2, { 50.0f, 50.0f })); }

    // ASSERT_NE in a void helper returns only from the helper, so a missing peer fails the test
    // while the caller's later steps still run.
    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (window->peer(), nullptr);
        // Keys go through the window's peer to whichever component holds keyboard focus, as they
        // would from a real keyboard.
        window->peer()->handleKeyPress (key);
    }

    void type (const juce::String& text)
    {
        // Each character becomes a key press with itself as both the key code and the text
        // character.
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    // Tests call this after setup so the rig's own initial work is not counted.
    void resetCounts() { begins = ends = changes = 0; }

    CindervaleVYXAudioProcessor processor;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Component parent, elsewhere;
    InteractiveSlider knob;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    std::unique_ptr<vyxtest::DesktopWindow> window;
    // Incremented only by the two listener callbacks below.
    int begins = 0, ends = 0, changes = 0;

private:
    void parameterValueChanged (int, float) override { ++changes; }
    // Starting gestures count in begins and ending ones in ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};
} // namespace

TEST (InteractiveSliderInlineEdit, DoubleClickOpensAnEmptyFocusedFieldAndReturnCommitsAsOneGesture)
{
    InlineEditRig rig;
    rig.resetCounts();

    rig.doubleClick();
    ASSERT_TRUE (rig.knob.isEditing());
    auto* field = rig.field();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->getText().isEmpty()) << "the old value is not shown in the field";
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    // The value text stays hidden while the field covers the knob.
    EXPECT_EQ (rig.knob.getValueTextAlpha(), 0.0f);

    rig.type ("42.5");
    EXPECT_EQ (field->getText(), "42.5");
    EXPECT_EQ (rig.changes, 0) << "nothing reaches the parameter while typing";

    // Return deletes the field from inside its own key handling: AddressSanitizer watches this.
    rig.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (rig.knob.isEditing());
    EXPECT_NEAR (rig.knob.getValue(), 42.5, 1e-4);
    // Checks the parameter too, converted back from its 0..1 form, not only the knob.
    EXPECT_NEAR (rig.parameter->convertFrom0to1 (rig.parameter->getValue()), 42.5f, 1e-4f);
    // One commit makes exactly one gesture: a begin, one change and an end.
    EXPECT_EQ (rig.begins, 1);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.ends, 1);

    EXPECT_EQ (rig.openLabel(), nullptr) << "the closed label leaves the knob at once";
    EXPECT_EQ (rig.knob.getValueTextAlpha(), 1.0f);
    EXPECT_EQ (rig.knob.getTimerInterval(), 2500) << "then the value text is held before it fades";
    // Lets queued work run before the rig is destroyed.
    vyxtest::runMessageLoopFor (20);
}

TEST (InteractiveSliderInlineEdit, ARealDoubleClickOpensTheFieldWithBalancedGestures)
{
    InlineEditRig rig;
    rig.resetCounts();
    auto* peer = rig.window->peer();
    ASSERT_NE (peer, nullptr);

    // Two clicks through the window, 100 ms apart, as the mouse would send them.
    const auto at = rig.parent.getLocalPoint (&rig.knob, juce::Point<float> (50.0f, 50.0f));
    const auto left = Mods (Mods::leftButtonModifier);
    const auto t0 = juce::Time::currentTimeMillis();
    // A press when mods carry the left button and a release when they are empty; times are in
    // milliseconds.
    const auto send = [&] (Mods mods, juce::int64 t)
    { peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 1.0f, 0.0f, t); };
    // Press, release, press, release at 0, 50, 100 and 150 ms, so the second press arrives as a
    // double-click, which opens the field.
    send (left, t0);
    send ({}, t0 + 50);
    send (left, t0 + 100);
    send ({}, t0 + 150);

    ASSERT_TRUE (rig.knob.isEditing());
    ASSERT_NE (rig.field(), nullptr);
    EXPECT_TRUE (rig.field()->hasKeyboardFocus (false));
    EXPECT_EQ (rig.begins, rig.ends) << "each press's gesture is closed by its release";
    EXPECT_EQ (rig.changes, 0);

    rig.type ("60");
    rig.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_NEAR (rig.knob.getValue(), 60.0, 1e-4) << "as the float parameter holds it";
    EXPECT_EQ (rig.begins, rig.ends);
    EXPECT_EQ (rig.changes, 1);
}

TEST (InteractiveSliderInlineEdit, EscapeAndFocusLossCancelAndRestoreTheValue)
{
    // The same sequence runs once for each way of cancelling, each with a fresh rig.
    for (const bool byEscape : { true, false })
    {
        InlineEditRig rig;
        rig.doubleClick();
        ASSERT_NE (rig.field(), nullptr);
        rig.type ("80");
        rig.knob.setValue (30.0, juce::sendNotificationSync); // moved by the host while the field was open
        // Reset after the host's move, so the counts below cover only the cancel.
        rig.resetCounts();

        if (byEscape)
            rig.press (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            rig.elsewhere.grabKeyboardFocus();

        // Waits on the message loop, because the close need not finish inside the key or focus
        // call itself.
        EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return ! rig.knob.isEditing(); }))
            << (byEscape ? "Escape" : "focus loss");
        EXPECT_DOUBLE_EQ (rig.knob.getValue(), 25.0) << "the value from when the field opened, not the typed one";
        EXPECT_EQ (rig.begins, 1);
        // The one change is the restore from 30 back to 25, wrapped in a single gesture.
        EXPECT_EQ (rig.changes, 1);
        EXPECT_EQ (rig.ends, 1);
        EXPECT_EQ (rig.openLabel(), nullptr);
    }
}

// JUCE's own right-click menu of a text field is modal for the whole process, which a host shares
// among every instance it keeps there, and opens in a window outside the field: choosing Paste
// in it closed the field first and dropped what was typed. The field has no such menu; a
// right-click leaves it open with its text, and the clipboard keys work in it.
TEST (InteractiveSliderInlineEdit, ARightClickLeavesTheFieldOpenWithoutModalStateAndTheClipboardKeysWork)
{
    InlineEditRig rig;
    rig.doubleClick();
    ASSERT_NE (rig.field(), nullptr);
    rig.type ("42");

    auto* peer = rig.window->peer();
    ASSERT_NE (peer, nullptr);
    const auto at = rig.parent.getLocalPoint (&rig.knob, juce::Point<float> (50.0f, 50.0f));
    const auto t0 = juce::Time::currentTimeMillis();
    // A right-button press, then a release, over the knob centre where the field sits.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, Mods (Mods::rightButtonModifier), 1.0f, 0.0f, t0);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, t0 + 50);
    vyxtest::runMessageLoopFor (20);

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "a modal menu opened";
    EXPECT_TRUE (rig.knob.isEditing());
    ASSERT_NE (rig.field(), nullptr);
    EXPECT_EQ (rig.field()->getText(), "42");

    // Cut, then paste back: what was typed arrives through the clipboard.
    rig.press (juce::KeyPress ('a', Mods::commandModifier, 0));
    rig.press (juce::KeyPress ('x', Mods::commandModifier, 0));
    EXPECT_TRUE (rig.field()->getText().isEmpty());
    rig.press (juce::KeyPress ('v', Mods::commandModifier, 0));
    EXPECT_EQ (rig.field()->getText(), "42");
    rig.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (rig.knob.isEditing());
    EXPECT_DOUBLE_EQ (rig.knob.getValue(), 42.0);

    // Closes any menu that did open so it cannot outlive the rig, and the loop turn lets the
    // dismissal finish.
    juce::PopupMenu::dismissAllActiveMenus();
    vyxtest::runMessageLoopFor (20);
}

TEST (InteractiveSliderInlineEdit, UnparsableOrUnchangedTextCommitsNothing)
{
    // "" and "abc" cannot be parsed, and "25" equals the current value; all three must leave the
    // parameter untouched.
    for (const auto* typed : { "", "abc", "25" })
    {
        InlineEditRig rig;
        rig.resetCounts();
        rig.doubleClick();
        rig.type (typed);
        rig.press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_FALSE (rig.knob.isEditing());
        EXPECT_DOUBLE_EQ (rig.knob.getValue(), 25.0) << typed;
        EXPECT_EQ (rig.begins + rig.changes + rig.ends, 0) << "no gesture without a change: " << typed;
    }
}

TEST (InteractiveSliderInlineEdit, ClosedLabelsAreDeletedOnALaterTurnAndANewEditOpensAFreshOne)
{
    InlineEditRig rig;
    rig.doubleClick();
    // The SafePointer turns null once the label is deleted, so the test can watch for that without
    // touching a freed component.
    juce::Component::SafePointer<juce::Component> first (rig.openLabel());
    ASSERT_NE (first, nullptr);

    rig.doubleClick();
    EXPECT_EQ (rig.openLabel(), first.getComponent()) << "a double-click while editing does nothing";

    rig.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_FALSE (rig.knob.isEditing());
    EXPECT_NE (first, nullptr) << "not deleted inside its own callback";

    rig.doubleClick();
    ASSERT_TRUE (rig.knob.isEditing());
    EXPECT_NE (rig.openLabel(), nullptr);
    // A new label, not the closed one reused.
    EXPECT_NE (rig.openLabel(), first.getComponent());

    // The old label goes on a later message-loop turn while the new field stays open.
    EXPECT_TRUE (vyxtest::runMessageLoopUntil ([&] { return first == nullptr; }));
    EXPECT_TRUE (rig.knob.isEditing()) << "the open field is not touched by the deletion of the old one";

    // Closes the field without committing, so the value stays at 25.
    rig.knob.dismissInlineEditor();
    EXPECT_FALSE (rig.knob.isEditing());
    EXPECT_EQ (rig.openLabel(), nullptr);
    EXPECT_DOUBLE_EQ (rig.knob.getValue(), 25.0);
}

TEST (InteractiveSliderInlineEdit, DeletingTheKnobWithAFieldOpenOrALabelQueuedIsSafe)
{
    // The rig supplies the window and the parent; the knobs here are separate, unattached ones.
    InlineEditRig rig;
    auto knob = std::make_unique<InteractiveSlider>();
    configure (*knob, 0, 100, false, false);
    rig.parent.addAndMakeVisible (*knob);
    knob->mouseDoubleClick (mouseAt (*knob, { 50, 50 }, {}, 2, { 50, 50 }));
    ASSERT_TRUE (knob->isEditing());
    // Destroyed with its field still open.
    knob.reset();

    knob = std::make_unique<InteractiveSlider>();
    configure (*knob, 0, 100, false, false);
    rig.parent.addAndMakeVisible (*knob);
    knob->mouseDoubleClick (mouseAt (*knob, { 50, 50 }, {}, 2, { 50, 50 }));
    // Escape reaches this knob's field through the window, since the double-click gave the field
    // keyboard focus.
    rig.press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (vyxtest::runMessageLoopUntil ([&] { return ! knob->isEditing(); }));
    knob.reset(); // its closed label is still queued
    // Runs the loop after the knob is gone, so the queued label deletion happens without its
    // owner.
    vyxtest::runMessageLoopFor (20);
}

TEST (InteractiveSliderInlineEdit, ValueFontFollowsTheKnobType)
{
    InlineEditRig rig;
    struct Case
    {
        juce::var type;
        juce::Typeface::Ptr expected;
    };
    // Only the exact types "black" and "white" select Montserrat Medium. "Black" with a capital,
    // other colours and an absent property all give Jost Black, so the match is case-sensitive.
    for (const auto& c : { Case { "red", getJostBlackTypeface() }, Case { "orange", getJostBlackTypeface() },
                           Case { {}, getJostBlackTypeface() }, Case { "Black", getJostBlackTypeface() },
                           Case { "black", getMontserratMediumTypeface() },
                           Case { "white", getMontserratMediumTypeface() } })
    {
        if (c.type.isVoid())
            rig.knob.getProperties().remove ("knob_type");
        else
            rig.knob.getProperties().set ("knob_type", c.type);
        // Set before opening, so the new label takes this height.
        rig.knob.setValueFontHeight (26.0f);
        rig.doubleClick();
        auto* label = rig.openLabel();
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->font.getTypefacePtr(), c.expected) << c.type.toString();
        EXPECT_FLOAT_EQ (label->font.getHeight(), 26.0f);
        // In the 100-pixel knob, a 28-pixel label (26 + 2) centred vertically starts at (100 - 28)
        // / 2 = 36.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 36, 100, 28)) << "centred, one font height and 2 px";
        // Each row closes its field, so the next double-click opens a fresh label.
        rig.knob.dismissInlineEditor();
    }
}
