#pragma once

#include "ui/AsyncKeyState.h"

#include <set>
#include <vector>

namespace vyxtest
{
// Keys and buttons that a test holds down for the automation layer's asynchronous key query;
// installed for the process while it lives.
class FakeAsyncKeyState final : public morAaxAutomation::AsyncKeyState
{
public:
    using Key = morAaxAutomation::AsyncKey;

    FakeAsyncKeyState() : installed (*this) {}

    bool isHeld (Key key) const override { return held.count (key) > 0; }

    // Exactly these are held from now on.
    void hold (const std::vector<Key>& keys) { held = { keys.begin(), keys.end() }; }
    void releaseAll() { held.clear(); }

private:
    std::set<Key> held;
    morAaxAutomation::ScopedAsyncKeyStateOverride installed;
};
} // namespace vyxtest
