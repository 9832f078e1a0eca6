#include "support/HostedPlugin.h"
#include "support/Screenshots.h"
#include "support/WindowHost.h"

#include <gtest/gtest.h>

#include "support/XServer.h"

#include <string>
#include <vector>

namespace
{
// One host's doing to the open window, and the scale the window should then be drawn at.
struct ViewCase
{
    const char* name;
    std::vector<std::string> steps;
    float scaleInForce;
};

constexpr int editorWidth = 752, editorHeight = 384;

// The centre of the bypass button, in the editor's own pixels: a click there toggles "Bypass".
const juce::Point<float> bypassButtonCentre { 679.0f, 32.0f };

std::string sizeText (int width, int height) { return std::to_string (width) + "x" + std::to_string (height); }

// A binary PPM as the host writes it, or an invalid image.
juce::Image readPicture (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    juce::MemoryInputStream in (data, false);
    const auto readWord = [&in] {
        juce::String word;
        for (char c; ! in.isExhausted() && (c = in.readByte()) != 0;)
        {
            if (juce::CharacterFunctions::isWhitespace (c))
            {
                if (word.isNotEmpty())
                    break;
            }
            else
                word << c;
        }
        return word;
    };
    if (readWord() != "P6")
        return {};
    const auto width = readWord().getIntValue(), height = readWord().getIntValue();
    if (readWord() != "255" || width <= 0 || height <= 0 || in.getNumBytesRemaining() < (juce::int64) width * height * 3)
        return {};
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto r = (juce::uint8) in.readByte(), g = (juce::uint8) in.readByte(), b = (juce::uint8) in.readByte();
            pixels.setPixelColour (x, y, juce::Colour (r, g, b));
        }
    return image;
}

// Vyx draws no pixel black: black is the wrapper's fill, showing where the editor drew nothing.
int blackPixels (const juce::Image& image)
{
    int black = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((image.getPixelAt (x, y).getARGB() & 0xffffff) == 0)
                ++black;
    return black;
}

// Opens the window in the suite's own host, hands it the case's scales and sizes, and checks
// that the window is Vyx's one size at the scale in force, says so to the host, is drawn
// everywhere and answers a click on the bypass button. The host runs as a child process: a crash
// shows as its exit code.
void expectTheWindowKeepsItsSize (const ViewCase& c)
{
    SCOPED_TRACE (c.name);
    // Held while the host runs: the server ends once its last client has gone.
    const vyxtest::XServer display;
    ASSERT_TRUE (display.isOpen());

    const auto width = juce::roundToInt (editorWidth * c.scaleInForce), height = juce::roundToInt (editorHeight * c.scaleInForce);
    const auto clickAt = (bypassButtonCentre * c.scaleInForce).roundToInt();
    const auto click = std::to_string (clickAt.x) + "," + std::to_string (clickAt.y);
    const juce::TemporaryFile picture (".ppm");

    std::vector<std::string> arguments { "--module", vyxtest::bundleLibrary (vyxtest::builtVst3Bundle()), "open:0" };
    for (const auto& step : c.steps)
        arguments.push_back (step);
    arguments.insert (arguments.end(), { "expect:0:" + sizeText (width, height),
                                         "picture:0:" + picture.getFile().getFullPathName().toStdString(), "click:0:" + click,
                                         "close:0", "delete:0" });
    const auto run = vyxtest::runWindowHost (arguments);

    ASSERT_TRUE (run.finished()) << "exit code " << run.exitCode << "\n" << run.output;
    const auto size = sizeText (width, height);
    EXPECT_EQ (run.linesAfter ("window "),
               std::vector<std::string> { size + " getSize " + size + " canResize false checkSizeConstraint " + size })
        << run.output;
    EXPECT_EQ (run.linesAfter ("click "), std::vector<std::string> { click + " changed Bypass" }) << run.output;

    const auto image = readPicture (picture.getFile());
    ASSERT_TRUE (image.isValid()) << run.output;
    juce::String name ("HostedView-");
    name << juce::String (c.name).replaceCharacters (" ,.+", "___p").retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    vyxtest::saveScreenshot (image, name);
    EXPECT_EQ (blackPixels (image), 0) << "the window is not drawn everywhere: " << name;
}

//==============================================================================
// A host's content scale that is not finite, not positive or past what any display uses is
// refused and the scale in force kept; a sane one, up to its bounds, is drawn at.
TEST (HostedViewSize, ScalesAHostSends)
{
    const ViewCase cases[] = {
        { "scale 0", { "scale:0:0" }, 1.0f },
        { "scale 0 then 1", { "scale:0:0", "scale:0:1" }, 1.0f },
        { "scale NaN", { "scale:0:nan" }, 1.0f },
        { "scale NaN then 1", { "scale:0:nan", "scale:0:1" }, 1.0f },
        { "scale +infinity", { "scale:0:inf" }, 1.0f },
        { "scale -1", { "scale:0:-1" }, 1.0f },
        { "scale 100", { "scale:0:100" }, 1.0f },
        { "scale 100 then 1", { "scale:0:100", "scale:0:1" }, 1.0f },
        { "scale 6", { "scale:0:6" }, 1.0f },
        { "scale 2 then 0", { "scale:0:2", "scale:0:0" }, 2.0f },
        { "scale 1.1 then 1", { "scale:0:1.1", "scale:0:1" }, 1.0f },
        // The bounds themselves are drawn at.
        { "scale 5", { "scale:0:5" }, 5.0f },
        { "scale 0.25", { "scale:0:0.25" }, 0.25f },
    };
    for (const auto& c : cases)
        expectTheWindowKeepsItsSize (c);
}

// A host's window of any size leaves the view at Vyx's one size at the scale in force.
TEST (HostedViewSize, SizesAHostSends)
{
    const ViewCase cases[] = {
        { "size 23170 x 23170", { "size:0:23170x23170" }, 1.0f },
        { "size 4000 x 3000", { "size:0:4000x3000" }, 1.0f },
        { "size 100 x 50", { "size:0:100x50" }, 1.0f },
        { "size 0 x 0", { "size:0:0x0" }, 1.0f },
        { "scale 2 then size 23170 x 23170", { "scale:0:2", "size:0:23170x23170" }, 2.0f },
        { "size 0 x 0 then scale 2", { "size:0:0x0", "scale:0:2" }, 2.0f },
    };
    for (const auto& c : cases)
        expectTheWindowKeepsItsSize (c);
}
} // namespace
