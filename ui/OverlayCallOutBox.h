#pragma once

#include "ui/ClickElsewhereWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace MorUI
{
namespace detail
{
// Made before the box, which is given the content at its construction.
struct OwnedCallOutContent
{
    std::unique_ptr<juce::Component> ownedContent;
};
} // namespace detail

// A call-out box drawn inside its parent that never enters JUCE's modal state: that state is one
// for the whole process, and a host keeps every plug-in instance in one process, so a modal box
// in one instance's window also blocked the windows of the others, and JUCE brought its window
// to the front on their clicks, which it then handed to this window. The box closes as a modal
// one does (Escape, a press anywhere outside it, in any window), and the press goes on to what
// it landed on. It owns its content and deletes itself once closed.
class OverlayCallOutBox : private detail::OwnedCallOutContent, public juce::CallOutBox, private juce::AsyncUpdater,
                          private juce::FocusChangeListener
{
public:
    // Shows the box in the parent, placed around the area (in the parent's coordinates), and
    // gives it the keyboard focus.
    static OverlayCallOutBox& launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                      juce::Component& parent);

    ~OverlayCallOutBox() override;

    // Hides the box at once and deletes it on a later message: the caller may be its content.
    void dismissLater();

    // Escape, or a press outside the box.
    void inputAttemptWhenModal() override;

    // Hands a key that reached the parent to the box open in it, which takes it as it would with
    // the keyboard focus (Escape closes it). A host that keeps the window system's focus (Ardour)
    // takes it back after the click that opened the box, and JUCE's window then gives its focus
    // back to the control that held it before, without telling the box: keys reach the window
    // through that control. True when an open box used the key.
    static bool passKeyToOpenBox (juce::Component& parent, const juce::KeyPress& key);

private:
    OverlayCallOutBox (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component& parent);

    void handleAsyncUpdate() override;

    // A GTK host (Ardour) answers the window manager's focus message for the click that opened
    // the box by handing the window system's focus to its own top-level window, and the X server
    // carries that out after the box took the focus whenever the host's request is not older
    // than the box's (both bear the click's millisecond): keys typed into the open box then go
    // to the host's shortcuts ("a" starts its transport). The box takes the focus back from a
    // host that took it that way.
    void globalFocusChanged (juce::Component* focusedComponent) override;

    ClickElsewhereWatcher clicksElsewhere;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayCallOutBox)
};
} // namespace MorUI
