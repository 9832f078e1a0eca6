// The widget gallery: every widget of the kit in each of its states on one sheet, written to
// <build>/screenshots/widget-gallery.png for a person to look at the whole kit at once.
//
// The sheet is a stack of rows; each row holds one or more captioned sections side by side. A
// new widget family goes in as one more row (GallerySheet::addRow) with its own section builder,
// without moving what is already there.
#include "support/DesktopWindow.h"
#include "support/Screenshots.h"
#include "ui/BarButton.h"
#include "ui/EmbeddedFonts.h"
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanel.h"
#include "ui/InteractiveSlider.h"
#include "ui/LEDBar.h"
#include "ui/ModalTransitionHost.h"
#include "ui/MorDialogs.h"
#include "ui/PanelPainter.h"
#include "ui/PluxLookAndFeel.h"
#include "ui/UiClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Grey for section captions and their rule line.
const juce::Colour captionColour { 0xFF8E8E8E };
const juce::Colour labelColour { 0xFFF2F0E9 };
// Sheet and stack spacing in pixels: margin round the sheet, vertical gap between rows or stacked
// sections, horizontal gap between sections side by side.
constexpr int sheetMargin = 32;
constexpr int rowGap = 28;
constexpr int sectionGap = 40;
// Height of the band above a captioned section's content; place and label shift everything down by
// it.
constexpr int captionHeight = 26;

//==============================================================================
// A captioned area of the sheet that owns the widgets placed on it.
class GallerySection : public juce::Component
{
public:
    // An empty caption sets top to 0, which is how column and besideEachOther build caption-less
    // containers; the height is caption band plus content.
    GallerySection (const juce::String& captionText, int contentWidth, int contentHeight)
        : caption (captionText), top (captionText.isEmpty() ? 0 : captionHeight)
    {
        setSize (contentWidth, top + contentHeight);
    }

    // Places a widget at a position inside the content area (below the caption).
    template <typename ComponentType>
    ComponentType& place (std::unique_ptr<ComponentType> widget, juce::Rectangle<int> bounds)
    {
        // The reference is taken before the pointer is moved into owned; the widget stays at the
        // same heap address, so the returned reference remains valid.
        auto& ref = *widget;
        addAndMakeVisible (ref);
        ref.setBounds (bounds.translated (0, top));
        owned.push_back (std::move (widget));
        return ref;
    }

    // A small label under or beside a widget.
    void label (const juce::String& text, juce::Rectangle<int> bounds, juce::Justification j = juce::Justification::centred)
    {
        // Labels are not components: they are kept in section coordinates, shifted below the
        // caption, and drawn in paint.
        labels.push_back ({ text, bounds.translated (0, top), j });
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        // The 16 px caption sits at the top of the 26 px band with a faint one-pixel rule at y 19.
        if (top > 0)
        {
            g.setColour (captionColour);
            g.setFont (makeMontserratBoldFont (12.0f).withExtraKerningFactor (0.12f));
            g.drawText (caption, 0, 0, getWidth(), 16, juce::Justification::centredLeft, false);
            g.setColour (captionColour.withAlpha (0.25f));
            g.fillRect (0, 19, getWidth(), 1);
        }

        g.setFont (makeMontserratMediumFont (12.0f));
        for (const auto& l : labels)
        {
            g.setColour (labelColour.withAlpha (0.7f));
            // The last argument lets drawText shorten a label that does not fit its bounds with an
            // ellipsis.
            g.drawText (l.text, l.bounds, l.justification, true);
        }
    }

private:
    struct Label
    {
        juce::String text;
        juce::Rectangle<int> bounds;
        juce::Justification justification;
    };

    juce::String caption;
    int top;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Label> labels;
};

// Sections one above the other, as one column of a row.
std::unique_ptr<GallerySection> column (std::vector<std::unique_ptr<GallerySection>> sections)
{
    // Width is the widest section; height adds each section plus one rowGap, and the surplus last
    // gap is removed below: heights 100 and 50 give 100 + 28 + 50 + 28 - 28 = 178.
    auto width = 0, height = 0;
    for (auto& s : sections)
    {
        width = juce::jmax (width, s->getWidth());
        height += s->getHeight() + rowGap;
    }
    // jmax keeps an empty list at height 0 instead of -28.
    auto stack = std::make_unique<GallerySection> (juce::String(), width, juce::jmax (0, height - rowGap));
    auto y = 0;
    for (auto& s : sections)
    {
        const auto h = s->getHeight();
        stack->place (std::move (s), { 0, y, width, h });
        y += h + rowGap;
    }
    return stack;
}

// Sections side by side, as one cell of a row or a column.
std::unique_ptr<GallerySection> besideEachOther (std::vector<std::unique_ptr<GallerySection>> sections)
{
    // The mirror of column: widths add up with a sectionGap after each, and the height is the
    // tallest section.
    auto width = 0, height = 0;
    for (auto& s : sections)
    {
        width += s->getWidth() + sectionGap;
        height = juce::jmax (height, s->getHeight());
    }
    // The trailing sectionGap is dropped, and jmax keeps an empty strip at width 0.
    auto strip = std::make_unique<GallerySection> (juce::String(), juce::jmax (0, width - sectionGap), height);
    auto x = 0;
    for (auto& s : sections)
    {
        const auto w = s->getWidth();
        strip->place (std::move (s), { x, 0, w, s->getHeight() });
        x += w + sectionGap;
    }
    return strip;
}

// A fold expression fills the vector, because an initializer list cannot hand over move-only
// unique_ptrs.
template <typename... Sections>
std::vector<std::unique_ptr<GallerySection>> sections (Sections... items)
{
    std::vector<std::unique_ptr<GallerySection>> list;
    (list.push_back (std::move (items)), ...);
    return list;
}

// The sheet: rows of sections on a dark ground like the window's.
class GallerySheet : public juce::Component
{
public:
    // Sections are laid left to right at nextRowY from the margin; the sheet's width keeps the
    // widest row and its size is recomputed after every row.
    void addRow (std::vector<std::unique_ptr<GallerySection>> sections)
    {
        auto x = sheetMargin;
        auto rowHeight = 0;
        for (auto& s : sections)
        {
            addAndMakeVisible (*s);
            s->setTopLeftPosition (x, nextRowY);
            x += s->getWidth() + sectionGap;
            rowHeight = juce::jmax (rowHeight, s->getHeight());
            owned.push_back (std::move (s));
        }
        // x ends one sectionGap past the last section: widths 100 and 200 give x = 32 + 140 + 240
        // = 412, so width = 412 - 40 + 32 = 404.
        width = juce::jmax (width, x - sectionGap + sheetMargin);
        nextRowY += rowHeight + rowGap;
        // nextRowY already includes a trailing rowGap, so it is taken off and the bottom margin
        // added.
        setSize (width, nextRowY - rowGap + sheetMargin);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2B2B2D), 0.0f, 0.0f, juce::Colour (0xFF1E1E20), 0.0f,
                                                 (float) getHeight(), false));
        g.fillAll();
    }

private:
    std::vector<std::unique_ptr<GallerySection>> owned;
    int nextRowY = sheetMargin;
    int width = 0;
};

//==============================================================================
// Button states are set through the button's own interface; the hover is faded in fully on the
// test clock, as a mouse resting on it would.
enum class ButtonState { normal, hover, on, disabled };

// Drives MorUI time from now, so fades advance only when a test moves the clock; now is declared
// before clock so the lambda never reads an uninitialised value.
struct GalleryClock
{
    juce::uint32 now = 100000;
    MorUI::ScopedTestClock clock { [this] { return now; } };

    // Setting the target, jumping the clock by the full fade length and running one timer tick
    // leaves the hover fully faded in.
    void hover (BarButton& button)
    {
        button.setHoverTarget (1.0f);
        now += BarButton::hoverFadeMs;
        button.timerCallback();
    }
};

// The palettes the window gives its palette buttons: {background, text, hover}.
struct Palette
{
    // Raw ARGB values, turned into juce::Colour when applied.
    juce::uint32 background, text, hover;
};
constexpr Palette toggleOff { 0xFF2D2D2D, 0xFFFFFFFF, 0xFF4C4C4C };
constexpr Palette toggleOn { 0xFFEC5A37, 0xFFFFFFFF, 0xFFF07B5F };
constexpr Palette shortcutsOn { 0xFFD368AC, 0xFFFFFFFF, 0xFFDC91C2 };

// The hover colour goes on the component's properties as "hoverARGB"; the cast to int lets the
// ARGB value fit the property's var.
void applyPalette (BarButton& button, const Palette& palette)
{
    button.setCustomColours (juce::Colour (palette.background), juce::Colour (palette.text));
    button.getProperties().set ("hoverARGB", (int) palette.hover);
    button.repaint();
}

enum class Style { palette, menuItem, plain };

// Uses the Montserrat font without fallback; Style::plain gets neither style setter and keeps the
// button's default look.
std::unique_ptr<BarButton> makeButton (Style style, const juce::String& text, float fontHeight = 15.0f)
{
    auto button = std::make_unique<BarButton> (text, makeMontserratMediumFontNoFallback (fontHeight));
    button->setButtonText (text);
    button->setOutlineVisible (false);
    button->setCornerRadius (12.0f);
    if (style == Style::palette)
        button->setPaletteStyle();
    else if (style == Style::menuItem)
        button->setMenuItemStyle();
    return button;
}

// Palette buttons are coloured first, taking their on-palette only in the on state and toggleOff
// otherwise; the state is applied after.
void applyState (GalleryClock& clock, BarButton& button, Style style, ButtonState state, const Palette* onPalette)
{
    if (style == Style::palette)
        applyPalette (button, state == ButtonState::on && onPalette != nullptr ? *onPalette : toggleOff);
    switch (state)
    {
        case ButtonState::normal: break;
        case ButtonState::hover: clock.hover (button); break;
        case ButtonState::on: button.setToggleState (true, juce::dontSendNotification); break;
        case ButtonState::disabled: button.setEnabled (false); break;
    }
}

std::unique_ptr<GallerySection> buttonGrid (GalleryClock& clock)
{
    // The grid is 92 + 4 × 128 + 3 × 14 = 646 px wide and 18 + 4 × 44 = 194 px tall, with row r at
    // y 22 + 44r under the 14 px state headings.
    constexpr int labelWidth = 92, cellWidth = 128, cellHeight = 32, columnGap = 14, rowPitch = 44;
    const ButtonState states[] = { ButtonState::normal, ButtonState::hover, ButtonState::on, ButtonState::disabled };
    const char* stateNames[] = { "normal", "hover", "on", "disabled" };

    struct StyleRow
    {
        const char* name;
        Style style;
        const char* text;
        const Palette* onPalette;
    };
    const StyleRow rows[] = {
        { "palette", Style::palette, "TRAFO", &toggleOn },
        { "palette, pink", Style::palette, "SHORTCUTS", &shortcutsOn },
        { "menu item", Style::menuItem, "Copy state", nullptr },
        { "default", Style::plain, "CANCEL", nullptr },
    };

    const auto width = labelWidth + 4 * cellWidth + 3 * columnGap;
    auto section = std::make_unique<GallerySection> ("BUTTONS", width, 18 + 4 * rowPitch);
    for (int c = 0; c < 4; ++c)
        section->label (stateNames[c], { labelWidth + c * (cellWidth + columnGap), 0, cellWidth, 14 });

    for (int r = 0; r < 4; ++r)
    {
        const auto y = 22 + r * rowPitch;
        section->label (rows[r].name, { 0, y, labelWidth - 8, cellHeight }, juce::Justification::centredLeft);
        for (int c = 0; c < 4; ++c)
        {
            auto& button = section->place (makeButton (rows[r].style, rows[r].text),
                                           { labelWidth + c * (cellWidth + columnGap), y, cellWidth, cellHeight });
            applyState (clock, button, rows[r].style, states[c], rows[r].onPalette);
        }
    }
    return section;
}

// The window's top bar, at rest and in use (slot A live, the pointer on ">", bypass engaged).
std::unique_ptr<GallerySection> topBar (GalleryClock& clock)
{
    // Window x positions run from 172, where "<" starts, so the bar is 704 - 172 = 532 px wide.
    constexpr int barWidth = 704 - 172;
    // Two 34 px rows, the second at y 48, end at 48 + 34 = 82 = 2 × 34 + 14.
    auto section = std::make_unique<GallerySection> ("TOP BAR", barWidth + 90, 2 * 34 + 14);

    for (int row = 0; row < 2; ++row)
    {
        const auto inUse = row == 1;
        const auto y = row * 48;
        // Bar items start at x 90, after the 80 px row label; add subtracts 172 so the "<" at
        // window x 172 lands at 90.
        const auto x0 = 90;
        section->label (inUse ? "in use" : "at rest", { 0, y, 80, 34 }, juce::Justification::centredLeft);

        const auto add = [&] (const juce::String& text, float fontHeight, int x, int w) -> BarButton&
        {
            auto& b = section->place (makeButton (Style::menuItem, text, fontHeight), { x0 + x - 172, y, w, 34 });
            // Only the preset-display texts get the fallback-capable font at 17; the rest keep the
            // no-fallback font makeButton gave them.
            b.setFont (text == "Factory/Default *" || text == "Default" ? makeMontserratMediumFont (17.0f) : b.getFont());
            return b;
        };

        auto& prev = add ("<", 18.0f, 172, 34);
        prev.setLightText (true);
        prev.setRoundedCorners (true, false, true, false);

        // The display spans window x 206 to 482, a 276 px field between the two arrows.
        auto& display = add (inUse ? "Factory/Default *" : "Default", 17.0f, 206, 482 - 206);
        display.setLightText (true);
        display.setCornerRadius (0.0f);
        display.setRoundedCorners (false, false, false, false);
        display.getProperties().set ("isPresetDisplay", true);

        auto& next = add (">", 18.0f, 482, 34);
        next.setLightText (true);
        next.setRoundedCorners (false, true, false, true);

        auto& slotA = add ("A", 18.0f, 528, 34);
        slotA.setRoundedCorners (true, false, true, false);
        auto& slotB = add ("B", 18.0f, 562, 34);
        slotB.setRoundedCorners (false, true, false, true);
        // Slot A is active in both rows; only the in-use row adds the hover on ">" and the bypass
        // and "+" toggles.
        slotA.setActive (true);

        auto& advanced = add ("+", 23.0f, 608, 34);
        auto& bypass = add ("BYP", 18.0f, 654, 50);

        if (inUse)
        {
            clock.hover (next);
            bypass.setToggleState (true, juce::dontSendNotification);
            advanced.setToggleState (true, juce::dontSendNotification);
        }
    }
    return section;
}

// The meter at three steady levels, each in a recessed well as the window's background gives it.
class MeterWell : public juce::Component
{
public:
    // A dark rounded well, a 14 px black-to-clear gradient along its top edge, and a faint
    // half-pixel-inset outline.
    void paint (juce::Graphics& g) override
    {
        const auto r = getLocalBounds().toFloat();
        g.setColour (juce::Colour (0xFF141415));
        g.fillRoundedRectangle (r, 10.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), r.getX(), r.getY(),
                                                 juce::Colours::transparentBlack, r.getX(), r.getY() + 14.0f, false));
        g.fillRoundedRectangle (r, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);
    }
};

// The feeds live here, outside the sheet, because each LEDBar is built on a feed reference.
struct MeterSection
{
    std::vector<std::unique_ptr<OutputMeterFeed>> feeds;

    std::unique_ptr<GallerySection> build()
    {
        constexpr int well = 8, meterWidth = 48, meterHeight = 272, pitch = 84;
        const float levels[] = { -60.0f, -12.0f, 0.0f };
        // Three wells at an 84 px pitch: 2 × 84 + 48 + 16 = 232 px wide, and 272 + 16 + 26 = 314
        // px tall, which leaves room for the level labels.
        auto section = std::make_unique<GallerySection> ("METER", 2 * pitch + meterWidth + 2 * well, meterHeight + 2 * well + 26);

        for (int i = 0; i < 3; ++i)
        {
            const auto x = i * pitch;
            section->place (std::make_unique<MeterWell>(), { x, 0, meterWidth + 2 * well, meterHeight + 2 * well });
            feeds.push_back (std::make_unique<OutputMeterFeed>());
            auto& feed = *feeds.back();
            auto& bar = section->place (std::make_unique<LEDBar> (feed, 2), { x + well, well, meterWidth, meterHeight });
            // With the bar's timer stopped, it changes only in the explicit updateFromFeed calls
            // below.
            bar.stopTimer();
            for (int tick = 0; tick < 60; ++tick)
            {
                feed.levelDb[0].store (levels[i]);
                feed.levelDb[1].store (levels[i]);
                // Each of the 60 ticks stores the same level on both channels and bumps
                // blockCounter before the bar reads the feed.
                feed.blockCounter.fetch_add (1);
                bar.updateFromFeed();
            }
            section->label (juce::String (juce::roundToInt (levels[i])) + " dBFS",
                            { x - 10, meterHeight + 2 * well + 6, meterWidth + 2 * well + 20, 16 });
        }
        return section;
    }
};

// An info panel that owns the buttons the window would put on it.
struct FilledInfoPanel : InfoPanel
{
    // Holds the link buttons so they live exactly as long as the panel they are children of.
    std::vector<std::unique_ptr<BarButton>> buttons;
};

// The info panel as the window fills it: its three link buttons, SHORTCUTS switched on.
std::unique_ptr<GallerySection> infoPanel (GalleryClock& clock)
{
    auto section = std::make_unique<GallerySection> ("INFO PANEL", 240, 288);
    auto& panel = section->place (std::make_unique<FilledInfoPanel>(), { 0, 0, 240, 288 });

    const struct { const char* text; const Palette& palette; bool hover; } links[] = {
        { "MANUAL", toggleOff, false }, { "WEBSITE", toggleOff, true }, { "SHORTCUTS", shortcutsOn, false },
    };
    // Buttons at y 152, 192 and 232 (a 40 px pitch), 128 × 32 and centred in the 240 px panel (56
    // + 128 + 56).
    auto y = 152;
    for (const auto& link : links)
    {
        auto button = makeButton (Style::palette, link.text);
        applyPalette (*button, link.palette);
        button->setBounds (56, y, 128, 32);
        if (link.hover)
            clock.hover (*button);
        panel.addAndMakeVisible (*button);
        panel.buttons.push_back (std::move (button));
        y += 40;
    }
    return section;
}

// Four menu-item rows stacked into one rounded block, as the A/B state menu builds them, with the
// pointer on one row and pasting unavailable.
std::unique_ptr<GallerySection> menuRows (GalleryClock& clock)
{
    auto section = std::make_unique<GallerySection> ("MENU ROWS", 160, 128);
    const struct { const char* text; bool top, bottom; } rows[] = {
        { "Copy A to B", true, false }, { "Copy state", false, false }, { "Paste state", false, false },
        { "Reset to default", false, true },
    };
    for (int i = 0; i < 4; ++i)
    {
        auto& row = section->place (makeButton (Style::menuItem, rows[i].text, 18.0f), { 0, i * 32, 160, 32 });
        row.setLightText (true);
        row.setTextJustification (juce::Justification::centredLeft);
        row.setTextIndent (16);
        // The four arguments pair up top, top, bottom, bottom: the first row rounds its top
        // corners, the last its bottom, and the middle rows stay square, so the four read as one
        // block.
        row.setRoundedCorners (rows[i].top, rows[i].top, rows[i].bottom, rows[i].bottom);
        if (i == 1)
            clock.hover (row);
        if (i == 2)
            row.setEnabled (false);
    }
    return section;
}

// The overlays at their peak: a click flash over a button, the A/B pulse, the bypass dimmer.
std::unique_ptr<GallerySection> overlays (GalleryClock& clock)
{
    constexpr int cellWidth = 128, gap = 14;
    // Three 128 px cells with 14 px gaps, 412 px wide; 56 px tall for a 34 px widget and a label
    // at y 38.
    auto section = std::make_unique<GallerySection> ("OVERLAYS", 3 * cellWidth + 2 * gap, 34 + 22);

    // Ticks are fed by hand until the overlay leaves its fade-in or its timer stops, then the
    // timer is stopped so the overlay stays frozen at its peak.
    const auto peak = [] (EphemeralOverlay& overlay, int fadeInMs, float opacity)
    {
        overlay.flash (fadeInMs, 260, opacity, 1);
        while (overlay.getPhase() == EphemeralOverlay::fadingIn && overlay.isTimerRunning())
            overlay.timerCallback();
        overlay.stopTimer();
    };

    // Click flash: white at 0.4 over a palette button, in the button's corner shape.
    auto& clicked = section->place (makeButton (Style::palette, "TRAFO"), { 0, 0, cellWidth, 32 });
    applyPalette (clicked, toggleOff);
    // The button's bounds already include the caption offset; setting Y to 0 before place adds it
    // again puts the overlay exactly over the button.
    auto& flash = section->place (std::make_unique<EphemeralOverlay>(), clicked.getBounds().withY (0));
    flash.setFillColour (juce::Colours::white);
    peak (flash, 60, 0.4f);
    section->label ("click flash", { 0, 38, cellWidth, 16 });

    // Bypass dimmer: black at 0.8 over a lit control.
    auto& dimmed = section->place (makeButton (Style::palette, "SAFE"), { cellWidth + gap, 0, cellWidth, 32 });
    applyPalette (dimmed, toggleOn);
    auto& dimmer = section->place (std::make_unique<EphemeralOverlay>(), dimmed.getBounds().withY (0));
    dimmer.setFillColour (juce::Colours::black);
    // The hold is reached by running the timer until it stops by itself.
    dimmer.fadeInAndHold (0.8f);
    while (dimmer.isTimerRunning())
        dimmer.timerCallback();
    section->label ("bypass dimmer", { cellWidth + gap, 38, cellWidth, 16 });

    // Half way into the fade-in of the A/B pulse.
    auto& slot = section->place (makeButton (Style::menuItem, "A", 18.0f), { 2 * (cellWidth + gap) + 47, 0, 34, 34 });
    slot.setActive (true);
    clock.hover (slot);
    auto& pulse = section->place (std::make_unique<EphemeralOverlay>(), slot.getBounds().withY (0));
    pulse.setFillColour (juce::Colours::white);
    pulse.flash (60, 260, 0.4f, 2);
    // Two manual ticks and then a stopped timer freeze the pulse early in its first fade-in.
    pulse.timerCallback();
    pulse.timerCallback();
    pulse.stopTimer();
    section->label ("A/B pulse", { 2 * (cellWidth + gap), 38, cellWidth, 16 });
    return section;
}

// Every knob type at the start, the middle and the end of its range, showing its value text as
// it does while the knob is handled.
void showValueText (InteractiveSlider& knob)
{
    // A synthesised left-button press and release at the centre make the knob show its value text
    // as if it had been handled.
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob,
                                  now, centre, now, 1, false);
    knob.mouseDown (press);
    knob.mouseUp (press.withNewPosition (centre));
}

struct KnobType
{
    const char* type;
    const char* caption;
    int size;
    float valueFontHeight;
    juce::Colour valueColour;
    double minimum, maximum;
};

const KnobType knobTypes[] = {
    { "red", "TUBE  (red)", 128, 26.0f, juce::Colours::white, 0.0, 100.0 },
    { "orange", "TAPE  (orange)", 128, 26.0f, juce::Colours::white, 0.0, 100.0 },
    { "black", "INPUT  (black)", 64, 14.0f, juce::Colours::white, -24.0, 24.0 },
    { "white", "TONE  (white)", 64, 14.0f, juce::Colours::black, 0.0, 100.0 },
};

std::unique_ptr<GallerySection> knobs (const KnobType& kind, juce::LookAndFeel& lookAndFeel)
{
    // Large knobs get 20 px gaps and small ones 28: a 128 px knob gives a 148 px cell and a 424 px
    // section, a 64 px knob a 92 px cell and 248 px.
    const auto gap = kind.size > 64 ? 20 : 28;
    const auto cell = kind.size + gap;
    auto section = std::make_unique<GallerySection> (kind.caption, 3 * cell - gap, kind.size + 26);
    const double positions[] = { 0.0, 0.5, 1.0 };
    const char* positionNames[] = { "0", "0.5", "1" };
    for (int i = 0; i < 3; ++i)
    {
        auto knob = std::make_unique<InteractiveSlider>();
        knob->setLookAndFeel (&lookAndFeel);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->getProperties().set ("knob_type", kind.type);
        knob->setValueFontHeight (kind.valueFontHeight);
        knob->setColour (juce::Slider::textBoxTextColourId, kind.valueColour);
        knob->setRange (kind.minimum, kind.maximum);
        // Two decimals, so the three positions read e.g. -24.00, 0.00 and 24.00 on the black knob.
        knob->textFromValueFunction = [] (double v) { return juce::String (v, 2); };
        // The proportions 0, 0.5 and 1 are turned into range values, so the black knob's -24..24
        // range gives -24, 0 and 24.
        knob->setValue (knob->proportionOfLengthToValue (positions[i]), juce::dontSendNotification);

        auto& placed = section->place (std::move (knob), { i * cell, 0, kind.size, kind.size });
        showValueText (placed);
        section->label (positionNames[i], { i * cell - 10, kind.size + 6, kind.size + 20, 16 });
    }
    return section;
}

//==============================================================================
// A stand-in for the plug-in window that in-window dialogs are shown over; like the editor, it
// deletes the dialog hosts still open when it goes.
class DialogBackdrop : public juce::Component
{
public:
    // The loop runs backwards because deleting a host removes it from the child list and would
    // shift the indices still to be visited.
    ~DialogBackdrop() override
    {
        for (int i = getNumChildComponents(); --i >= 0;)
            if (auto* host = dynamic_cast<Morvane::ui::ModalTransitionHost*> (getChildComponent (i)))
                delete host;
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF383838), 0.0f, 0.0f, juce::Colour (0xFF1C1C1C), 0.0f,
                                                 (float) getHeight(), false));
        g.fillAll();
        auto style = defaultPanelStyle();
        style.cornerRadius = 12.0f;
        // Draws a panel, a heading and an orange button shape, so the dim behind each dialog has
        // something to darken.
        paintPanel (g, juce::Rectangle<float> (16.0f, 16.0f, 200.0f, (float) getHeight() - 32.0f), style);
        g.setColour (juce::Colour (0xFFF2F0E9));
        g.setFont (makeMontserratBoldFont (14.0f));
        g.drawText ("PANEL BELOW", 16, 24, 200, 20, juce::Justification::centred, false);
        g.setColour (juce::Colour (0xFFEC5A37));
        g.fillRoundedRectangle (getWidth() - 140.0f, 24.0f, 110.0f, 32.0f, 12.0f);
    }
};

// The two dialogs of the preset flows, fully faded in over a dimmed window.
std::unique_ptr<GallerySection> dialogs (GalleryClock& clock)
{
    constexpr int backdropWidth = 752, backdropHeight = 384, gap = 40;
    // Two 752 px backdrops with a 40 px gap make 1544 px; 20 px under them hold the labels.
    auto section = std::make_unique<GallerySection> ("DIALOGS", 2 * backdropWidth + gap, backdropHeight + 20);

    auto& confirmWindow = section->place (std::make_unique<DialogBackdrop>(), { 0, 0, backdropWidth, backdropHeight });
    // The dialog is shown over the backdrop passed as its parent; the backdrop's destructor
    // deletes the host it leaves behind.
    MorDialog::showConfirmDialog (&confirmWindow, "Overwrite Preset",
                                  "A preset named \"Warm Tape\" already exists. Do you want to replace it?",
                                  "Overwrite", "Cancel", {});
    section->label ("confirm: two buttons, CANCEL with the keyboard focus, dimmed window", { 0, backdropHeight + 4, backdropWidth, 16 });

    auto& nameWindow = section->place (std::make_unique<DialogBackdrop>(), { backdropWidth + gap, 0, backdropWidth, backdropHeight });
    MorDialog::showPresetNameDialog (&nameWindow, "Save Preset", "Enter a name for your preset.", "Warm Tape", {});
    section->label ("preset name: the initial name selected", { backdropWidth + gap, backdropHeight + 4, backdropWidth, 16 });

    // Both fades run to their end on the test clock.
    clock.now += 250;
    for (auto* window : { &confirmWindow, &nameWindow })
        for (auto* child : window->getChildren())
            if (auto* host = dynamic_cast<Morvane::ui::ModalTransitionHost*> (child))
                host->timerCallback();
    return section;
}

// Depth-first, returning the first match in pre-order, or nullptr when the tree holds none.
template <typename T>
T* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* found = findChild<T> (*child))
            return found;
    }
    return nullptr;
}

// Renders the whole sheet with its children at scale 1, independent of the desktop scale.
juce::Image render (juce::Component& sheet)
{
    return sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
}

TEST (WidgetGallery, PaintsEveryWidgetInEveryStateIntoOnePicture)
{
    GalleryClock clock;
    // Declared before the sheet, so the sheet and its LEDBars are destroyed before the feeds they
    // read.
    MeterSection meters;
    PluxLookAndFeel knobLookAndFeel; // outlives the sheet and its knobs
    GallerySheet sheet;

    // Each addRow call stacks a row under the previous ones; the second row nests a column and a
    // strip of sections inside a single cell.
    sheet.addRow (sections (topBar (clock)));
    sheet.addRow (sections (column (sections (buttonGrid (clock), besideEachOther (sections (overlays (clock), menuRows (clock))))),
                            meters.build(), infoPanel (clock)));
    sheet.addRow (sections (knobs (knobTypes[0], knobLookAndFeel), knobs (knobTypes[1], knobLookAndFeel)));
    sheet.addRow (sections (knobs (knobTypes[2], knobLookAndFeel), knobs (knobTypes[3], knobLookAndFeel)));
    sheet.addRow (sections (dialogs (clock)));

    // Only a component on screen can hold the keyboard focus: the sheet goes on the desktop so that
    // the confirm dialog's CANCEL can show the mark of the button a Return would press.
    const vyxtest::DesktopWindow window (sheet);
    // The confirm content sits several levels deep (section, backdrop, host), hence the recursive
    // search.
    auto* question = findChild<MorDialog::ConfirmContent> (sheet);
    ASSERT_NE (question, nullptr);
    question->cancelButton.grabKeyboardFocus();
    ASSERT_TRUE (question->cancelButton.hasKeyboardFocus (false));

    const auto image = render (sheet);
    ASSERT_TRUE (image.isValid());
    const auto file = vyxtest::saveScreenshot (image, "widget-gallery");
    ASSERT_TRUE (file.existsAsFile());
    // A real picture of this size encodes to more than 10000 bytes, which rules out an empty or
    // blank file.
    EXPECT_GT (file.getSize(), 10000);
}
} // namespace
