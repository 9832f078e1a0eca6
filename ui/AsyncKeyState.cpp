#include "ui/AsyncKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace morAaxAutomation
{
namespace
{
#if JUCE_WINDOWS
// Windows reports every key and button through GetAsyncKeyState; the high bit means held.
class PlatformAsyncKeyState final : public AsyncKeyState
{
public:
    bool isHeld (AsyncKey key) const override
    {
        return (::GetAsyncKeyState (virtualKeyFor (key)) & 0x8000) != 0;
    }

private:
    static int virtualKeyFor (AsyncKey key)
    {
        switch (key)
        {
            case AsyncKey::control:      return VK_CONTROL;
            case AsyncKey::shift:        return VK_SHIFT;
            case AsyncKey::alt:          return VK_MENU;
            case AsyncKey::leftWindows:  return VK_LWIN;
            case AsyncKey::rightWindows: return VK_RWIN;
            case AsyncKey::leftButton:   return VK_LBUTTON;
            case AsyncKey::rightButton:  return VK_RBUTTON;
            case AsyncKey::middleButton: return VK_MBUTTON;
        }
        return 0;
    }
};
#else
// Elsewhere JUCE's real-time modifier query gives the same answer for everything but the
// Windows keys, which it has no flag for: they never read as held, so the Ctrl+Windows gesture
// (an AAX-on-Windows convention) never fires here.
class PlatformAsyncKeyState final : public AsyncKeyState
{
public:
    bool isHeld (AsyncKey key) const override
    {
        const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        switch (key)
        {
            case AsyncKey::control:      return mods.isCtrlDown();
            case AsyncKey::shift:        return mods.isShiftDown();
            case AsyncKey::alt:          return mods.isAltDown();
            case AsyncKey::leftWindows:  return false;
            case AsyncKey::rightWindows: return false;
            case AsyncKey::leftButton:   return mods.isLeftButtonDown();
            case AsyncKey::rightButton:  return mods.isRightButtonDown();
            case AsyncKey::middleButton: return mods.isMiddleButtonDown();
        }
        return false;
    }
};
#endif

const AsyncKeyState*& overridingKeyState()
{
    static const AsyncKeyState* state = nullptr;
    return state;
}
} // namespace

const AsyncKeyState& currentAsyncKeyState()
{
    if (auto* replacement = overridingKeyState())
        return *replacement;
    static const PlatformAsyncKeyState platform;
    return platform;
}

ScopedAsyncKeyStateOverride::ScopedAsyncKeyStateOverride (const AsyncKeyState& replacement)
    : previous (overridingKeyState())
{
    overridingKeyState() = &replacement;
}

ScopedAsyncKeyStateOverride::~ScopedAsyncKeyStateOverride()
{
    overridingKeyState() = previous;
}
} // namespace morAaxAutomation
