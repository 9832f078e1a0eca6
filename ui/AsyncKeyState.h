#pragma once

namespace morAaxAutomation
{
// The keys and mouse buttons whose state the automation click reads at the moment of a hit test
// or press, independent of the message being handled.
enum class AsyncKey
{
    control,
    shift,
    alt,
    leftWindows,
    rightWindows,
    leftButton,
    rightButton,
    middleButton
};

// The operating system's asynchronous key state, behind a small interface so the one platform
// query stays in one place and tests can hold keys that no real keyboard is pressing.
class AsyncKeyState
{
public:
    virtual ~AsyncKeyState() = default;

    // True while the key or button is held down right now.
    virtual bool isHeld (AsyncKey key) const = 0;
};

// The key state the automation layer reads: the platform's, unless a test has replaced it.
const AsyncKeyState& currentAsyncKeyState();

// Replaces the key state for the whole process while it lives (message thread only; tests).
class ScopedAsyncKeyStateOverride
{
public:
    explicit ScopedAsyncKeyStateOverride (const AsyncKeyState& replacement);
    ~ScopedAsyncKeyStateOverride();

    ScopedAsyncKeyStateOverride (const ScopedAsyncKeyStateOverride&) = delete;
    ScopedAsyncKeyStateOverride& operator= (const ScopedAsyncKeyStateOverride&) = delete;

private:
    const AsyncKeyState* previous;
};
} // namespace morAaxAutomation
