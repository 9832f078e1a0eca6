#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vyxtest
{
// Points HOME at a new, empty temporary folder for the life of the process, so JUCE's
// application-data folder (and with it the preset folders) is never the user's own.
class FreshHome
{
public:
    FreshHome()
    {
        char pattern[] = "/tmp/vyx-home-XXXXXX";
        if (const char* made = mkdtemp (pattern))
        {
            folder = made;
            setenv ("HOME", made, 1);
            unsetenv ("XDG_CONFIG_HOME");
        }
    }

    ~FreshHome()
    {
        if (! folder.empty())
            std::system (("rm -rf '" + folder + "'").c_str());
    }

    bool isValid() const { return ! folder.empty(); }

    FreshHome (const FreshHome&) = delete;
    FreshHome& operator= (const FreshHome&) = delete;

private:
    std::string folder;
};
} // namespace vyxtest
