// A VST3 host of its own, written over the SDK's interfaces only, that opens and closes plug-in
// windows in the order its command line gives. JUCE's own hosting decides that order itself; real
// hosts do not all follow it (some destroy the window they embedded the plug-in in before they
// tell the plug-in it was removed), and a plug-in's X errors that reach the host end a host that
// has no X error handler of its own, as Xlib's default handler exits the process. It also hands a
// view the scales and sizes a host may send, whatever their value, and clicks into the view. It
// also outlives its X server, or not, as a host does: the loss of the host's own connection is the
// host's to handle, and a host without one runs on.
// It is built twice: over Xlib (vyx_window_host), and over XCB alone (vyx_xcb_window_host), as a
// host whose toolkit never loads Xlib; the plug-in then has the only Xlib in the process, loaded
// and unloaded as it pleases (HostWindows.h).
//
//   vyx_window_host [--log-errors] [--io-handler] [--no-display] --module <Vyx.so> [--module <Vyx.so> ...] <step>...
//
// Each module is loaded from its own file, so two copies of a library are two libraries, and
// has one plug-in instance. The steps, N being a module's index from 0:
//   open:N                the instance (made if needed, the module loaded again if unloaded) shows
//                         its view in a plain X window of the host's, and the host's run loop
//                         serves it until the view shows
//   close:N               removed(), the view released, then the host's window destroyed
//   destroy-then-close:N  the host's window destroyed first, then removed() and the release
//   delete:N              the instance terminated and released
//   unload:N              the module's factory released, its exit called and the library closed
//   dlopen:<library>      another library loaded (and kept), as a host loads another plug-in
//   host-error            a request of the host's own fails on the host's own connection
//   scale:N:F             setContentScaleFactor (F), F as strtof reads it ("nan", "inf", "-1")
//   size:N:WxH            the host's window takes that size, then the view's onSize (0, 0, W, H);
//                         if the view refuses it, the host's window takes the size getSize answers
//   expect:N:WxH          the host's run loop serves the view until the plug-in's own window is
//                         W x H and getSize answers so, or gives up after a while; prints the
//                         window's size, getSize, canResize and what checkSizeConstraint makes of
//                         a rect of 23170 x 23170
//   click:N:X,Y           (over Xlib only) a left click through the XTest extension at X, Y in the view's pixels
//                         (the host's window is moved so that the point lies on the screen);
//                         prints the first parameter whose value then changes, or that none did
//   picture:N:PATH        (over Xlib only) the host's window goes to the screen's top left corner, and the part of
//                         the plug-in's window on the screen is written to PATH as a binary PPM
//                         once no pixel of it is black (drawn everywhere), or after a while
//   process:N:BLOCKS      the instance (made and activated if needed) processes BLOCKS blocks of
//                         audio; then prints "processed BLOCKS main-cpu=<ns> other-cpu-between-waits=<ns>":
//                         the CPU time the main thread spent meanwhile and the most that any other
//                         thread spent, on average, between two of its waits
//   server-gone           once the plug-in has read all that the server sent it (as when its
//                         window closed a while ago), prints "waiting for the X server to go";
//                         then a host with a connection of its own reads it, as a host's main
//                         loop does, until it is lost (under Xlib the process ends by Xlib's
//                         handling of that, and prints "exit begins thread=<main or other>" as
//                         its exit begins); a host without one waits for a line on its standard
//                         input (the word that the server has gone); then it prints "the X server
//                         has gone" and goes on
// With --log-errors the host prints every X error it is told of (HostWindows::logErrors); without
// it, under Xlib, Xlib's default handler is in place. Whether Xlib is loaded is printed at the
// start and after each delete and unload, as "xlib loaded: yes" or "xlib loaded: no". With
// --io-handler (over Xlib only) the host has an X IO error handler of its own
// (HostWindows::logIOErrors); without it Xlib's default IO handler is in place. With --no-display
// the host opens no X connection of its own, and takes no step that needs one. The process prints
// "exit thread=<main or other>" as it exits by exit() or from main.
// Prints "finished" and exits 0 once every step and every loaded module's exit has run.

#define INIT_CLASS_IID
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include "HostWindows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <vector>

using namespace Steinberg;

namespace
{
void reportExit()
{
    std::printf ("exit thread=%s\n", HostWindows::currentThread());
    std::fflush (stdout);
}

void reportExitBegins()
{
    std::printf ("exit begins thread=%s\n", HostWindows::currentThread());
    std::fflush (stdout);
}

[[noreturn]] void fail (const std::string& why)
{
    std::printf ("failed: %s\n", why.c_str());
    std::fflush (stdout);
    std::_Exit (2);
}

// The host's objects live as long as the process: their reference counts do not matter.
#define HOST_OBJECT_REFS                                \
    uint32 PLUGIN_API addRef() override { return 1; }   \
    uint32 PLUGIN_API release() override { return 1; }

class RunLoop final : public Linux::IRunLoop
{
public:
    HOST_OBJECT_REFS

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const Registration& r) { return r.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        timers.push_back ({ handler, std::chrono::milliseconds (milliseconds), Clock::now() + std::chrono::milliseconds (milliseconds) });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }), timers.end());
        return kResultTrue;
    }

    // Waits for the first registered descriptor to become readable or a timer to fall due (at
    // most a tenth of a second, so a condition outside the loop is looked at again) and serves it,
    // as a host's main loop does.
    void serveOnce()
    {
        std::vector<pollfd> fds;
        for (const auto& r : handlers)
            fds.push_back ({ r.fd, POLLIN, 0 });
        ::poll (fds.data(), (nfds_t) fds.size(), 100);

        const auto registered = handlers;
        for (const auto& fd : fds)
            if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                for (const auto& r : registered)
                    if (r.fd == fd.fd && isRegistered (r))
                        r.handler->onFDIsSet (r.fd);

        const auto now = Clock::now();
        const auto due = timers;
        for (const auto& t : due)
            if (t.next <= now)
                for (auto& live : timers)
                    if (live.handler == t.handler)
                    {
                        live.next = now + live.interval;
                        live.handler->onTimer();
                        break;
                    }
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Registration
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point next;
    };

    bool isRegistered (const Registration& r) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [&r] (const Registration& h) { return h.handler == r.handler && h.fd == r.fd; });
    }

    std::vector<Registration> handlers;
    std::vector<Timer> timers;
};

RunLoop runLoop;

class Frame final : public IPlugFrame
{
public:
    HOST_OBJECT_REFS

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            return runLoop.queryInterface (iid, obj);
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // As a host does: its own window takes the size the view asks for, then the view is told.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override;
};

Frame frame;

class HostApplication final : public Vst::IHostApplication
{
public:
    HOST_OBJECT_REFS

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Window order host";
        for (size_t i = 0; i < sizeof (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

HostApplication hostApplication;

template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

struct Module
{
    std::string path;
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    HostWindows::Window window = 0;
    Vst::IAudioProcessor* processor = nullptr;
};

std::vector<Module> modules;

tresult PLUGIN_API Frame::resizeView (IPlugView* view, ViewRect* size)
{
    if (view == nullptr || size == nullptr)
        return kInvalidArgument;
    for (const auto& module : modules)
        if (module.view == view && module.window != 0)
            HostWindows::resize (module.window, { size->getWidth(), size->getHeight() });
    return view->onSize (size);
}

void load (Module& module)
{
    const auto* path = module.path.c_str();
    module.library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (module.library == nullptr)
        fail (std::string ("cannot load ") + path + ": " + dlerror());
    using Entry = bool (*) (void*);
    using GetFactory = IPluginFactory* (*) ();
    auto entry = reinterpret_cast<Entry> (dlsym (module.library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module.library, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr || ! entry (module.library))
        fail (std::string ("no VST3 module entry in ") + path);
    module.factory = getFactory();
    if (module.factory == nullptr)
        fail ("no factory");
}

void instantiate (Module& module)
{
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo info {};
        module.factory->getClassInfo (i, &info);
        if (std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;
        void* component = nullptr;
        if (module.factory->createInstance (info.cid, Vst::IComponent::iid, &component) != kResultOk)
            fail ("no component");
        module.component = static_cast<Vst::IComponent*> (component);
        module.component->initialize (&hostApplication);
        TUID controllerId {};
        if (module.component->getControllerClassId (controllerId) != kResultOk)
            fail ("no controller class");
        void* controller = nullptr;
        if (module.factory->createInstance (controllerId, Vst::IEditController::iid, &controller) != kResultOk)
            fail ("no controller");
        module.controller = static_cast<Vst::IEditController*> (controller);
        module.controller->initialize (&hostApplication);
        auto* componentPoint = queryFrom<Vst::IConnectionPoint> (module.component);
        auto* controllerPoint = queryFrom<Vst::IConnectionPoint> (module.controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            fail ("no connection points");
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        return;
    }
    fail ("no audio effect class");
}

void terminate (Module& module)
{
    if (module.processor != nullptr)
    {
        module.processor->setProcessing (false);
        module.component->setActive (false);
        module.processor->release();
        module.processor = nullptr;
    }
    auto* componentPoint = queryFrom<Vst::IConnectionPoint> (module.component);
    auto* controllerPoint = queryFrom<Vst::IConnectionPoint> (module.controller);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    module.controller->terminate();
    module.component->terminate();
    module.controller->release();
    module.component->release();
    module.controller = nullptr;
    module.component = nullptr;
}

void exitModule (Module& module)
{
    using Exit = bool (*) ();
    if (auto exit = reinterpret_cast<Exit> (dlsym (module.library, "ModuleExit")))
        exit();
}

void unload (Module& module)
{
    module.factory->release();
    module.factory = nullptr;
    exitModule (module);
    dlclose (module.library);
    module.library = nullptr;
}

void printWhetherXlibIsLoaded()
{
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    std::printf ("xlib loaded: %s\n", xlib != nullptr ? "yes" : "no");
    std::fflush (stdout);
    if (xlib != nullptr)
        dlclose (xlib);
}

void open (Module& module)
{
    if (module.library == nullptr)
        load (module);
    if (module.component == nullptr)
        instantiate (module);
    module.window = HostWindows::createShown();

    module.view = module.controller->createView (Vst::ViewType::kEditor);
    if (module.view == nullptr)
        fail ("no view");
    module.view->setFrame (&frame);
    if (module.view->attached (reinterpret_cast<void*> (module.window), kPlatformTypeX11EmbedWindowID) != kResultTrue)
        fail ("the view did not attach");
    // The plug-in's window shows inside the host's: mapped, as its parent is.
    while (HostWindows::shownChild (module.window) == 0)
        runLoop.serveOnce();
}

void removeView (Module& module)
{
    module.view->removed();
    module.view->setFrame (nullptr);
    module.view->release();
    module.view = nullptr;
}

void destroyWindow (Module& module)
{
    HostWindows::destroy (module.window);
    module.window = 0;
}

using HostWindows::Size;

Size parseSize (const std::string& text)
{
    const auto x = text.find ('x');
    if (x == std::string::npos)
        fail ("not a size: " + text);
    return { std::atoi (text.substr (0, x).c_str()), std::atoi (text.substr (x + 1).c_str()) };
}

std::string describe (Size size) { return std::to_string (size.width) + "x" + std::to_string (size.height); }

Size pluginWindowSize (const Module& module)
{
    const auto window = HostWindows::shownChild (module.window);
    return window != 0 ? HostWindows::sizeOf (window) : Size {};
}

Size viewSize (const Module& module)
{
    ViewRect rect;
    if (module.view->getSize (&rect) != kResultTrue)
        return {};
    return { rect.getWidth(), rect.getHeight() };
}

void setScale (Module& module, const std::string& text)
{
    void* support = nullptr;
    if (module.view->queryInterface (IPlugViewContentScaleSupport::iid, &support) != kResultOk || support == nullptr)
        fail ("the view takes no content scale");
    auto* scaleSupport = static_cast<IPlugViewContentScaleSupport*> (support);
    const auto result = scaleSupport->setContentScaleFactor (std::strtof (text.c_str(), nullptr));
    scaleSupport->release();
    std::printf ("scale %s answered %s\n", text.c_str(), result == kResultTrue ? "true" : "false");
}

void setSize (Module& module, const std::string& text)
{
    const auto size = parseSize (text);
    HostWindows::resize (module.window, size);
    ViewRect rect (0, 0, size.width, size.height);
    const auto result = module.view->onSize (&rect);
    std::printf ("size %s answered %s\n", text.c_str(), result == kResultTrue ? "true" : "false");

    // A view that refuses the size keeps its own, which the host's window then takes.
    if (result != kResultTrue && module.view->getSize (&rect) == kResultTrue)
        HostWindows::resize (module.window, { rect.getWidth(), rect.getHeight() });
}

// Served until the condition holds, for at most ten seconds: a plug-in that never gets there
// is reported, not waited for.
template <typename Condition>
bool serveUntil (Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        runLoop.serveOnce();
    }
    return true;
}

void expectSize (Module& module, const std::string& text)
{
    const auto wanted = parseSize (text);
    serveUntil ([&] { return pluginWindowSize (module) == wanted && viewSize (module) == wanted; });
    ViewRect constrained (0, 0, 23170, 23170);
    module.view->checkSizeConstraint (&constrained);
    std::printf ("window %s getSize %s canResize %s checkSizeConstraint %s\n", describe (pluginWindowSize (module)).c_str(),
                 describe (viewSize (module)).c_str(), module.view->canResize() == kResultTrue ? "true" : "false",
                 describe ({ constrained.getWidth(), constrained.getHeight() }).c_str());
}

std::vector<Vst::ParamValue> parameterValues (const Module& module)
{
    std::vector<Vst::ParamValue> values;
    for (int32 i = 0; i < module.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        module.controller->getParameterInfo (i, info);
        values.push_back (module.controller->getParamNormalized (info.id));
    }
    return values;
}

void click (Module& module, const std::string& text)
{
    const auto comma = text.find (',');
    if (comma == std::string::npos)
        fail ("not a point: " + text);
    const int x = std::atoi (text.substr (0, comma).c_str()), y = std::atoi (text.substr (comma + 1).c_str());

    // The point goes to the middle of the screen, wherever that puts the host's window: the
    // server sends the click to the window it then finds under the pointer.
    const auto screen = HostWindows::screenSize();
    const int atX = screen.width / 2, atY = screen.height / 2;
    HostWindows::move (module.window, atX - x, atY - y);

    const auto before = parameterValues (module);
    if (! HostWindows::click (atX, atY))
        fail ("this host cannot click");

    int32 changed = -1;
    serveUntil ([&] {
        const auto now = parameterValues (module);
        for (size_t i = 0; i < now.size() && i < before.size(); ++i)
            if (now[i] != before[i])
                changed = (int32) i;
        return changed >= 0;
    });
    if (changed < 0)
    {
        std::printf ("click %s changed nothing\n", text.c_str());
        return;
    }
    Vst::ParameterInfo info {};
    module.controller->getParameterInfo (changed, info);
    std::string title;
    for (int i = 0; info.title[i] != 0 && i < 128; ++i)
        title += (char) info.title[i];
    std::printf ("click %s changed %s\n", text.c_str(), title.c_str());
}

// Where the plug-in has not drawn yet, its window shows the black it is filled with first.
bool hasBlackPixels (const std::vector<unsigned char>& rgb)
{
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0)
            return true;
    return rgb.empty();
}

void writePicture (Module& module, const std::string& path)
{
    HostWindows::move (module.window, 0, 0);
    // As far as the plug-in's window lies on the screen.
    const auto screen = HostWindows::screenSize();
    const auto window = HostWindows::shownChild (module.window);
    const auto size = pluginWindowSize (module);
    const Size shown { std::min (size.width, screen.width), std::min (size.height, screen.height) };
    std::vector<unsigned char> rgb;
    serveUntil ([&] {
        rgb = HostWindows::picture (window, shown);
        return ! hasBlackPixels (rgb);
    });
    auto* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        fail ("cannot write " + path);
    std::fprintf (file, "P6\n%d %d\n255\n", shown.width, shown.height);
    std::fwrite (rgb.data(), 1, rgb.size(), file);
    std::fclose (file);
    std::printf ("picture %dx%d\n", shown.width, shown.height);
}
// What each thread of the process has done so far: its CPU time in nanoseconds and how often it
// has waited of its own accord (slept, or blocked on a descriptor or a lock).
struct ThreadAccount
{
    unsigned long long cpu = 0, waits = 0;
};

std::map<int, ThreadAccount> threadAccounts()
{
    std::map<int, ThreadAccount> accounts;
    DIR* tasks = opendir ("/proc/self/task");
    if (tasks == nullptr)
        fail ("no /proc/self/task");
    while (auto* entry = readdir (tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const auto folder = std::string ("/proc/self/task/") + entry->d_name;
        ThreadAccount account;
        if (FILE* file = std::fopen ((folder + "/schedstat").c_str(), "r"))
        {
            if (std::fscanf (file, "%llu", &account.cpu) != 1)
                account.cpu = 0;
            std::fclose (file);
        }
        if (FILE* file = std::fopen ((folder + "/status").c_str(), "r"))
        {
            char line[256];
            while (std::fgets (line, sizeof (line), file) != nullptr)
                if (std::sscanf (line, "voluntary_ctxt_switches: %llu", &account.waits) == 1)
                    break;
            std::fclose (file);
        }
        accounts[std::atoi (entry->d_name)] = account;
    }
    closedir (tasks);
    return accounts;
}

void process (Module& module, int blocks)
{
    if (module.component == nullptr)
        instantiate (module);
    constexpr int32 blockSize = 512;
    constexpr int32 channels = 2;
    if (module.processor == nullptr)
    {
        module.processor = queryFrom<Vst::IAudioProcessor> (module.component);
        if (module.processor == nullptr)
            fail ("no audio processor");
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        if (module.processor->setupProcessing (setup) != kResultOk)
            fail ("processing setup refused");
        module.component->setActive (true);
        module.processor->setProcessing (true);
    }

    static std::vector<float> input (channels * blockSize), output (channels * blockSize);
    float* inputs[channels] = { input.data(), input.data() + blockSize };
    float* outputs[channels] = { output.data(), output.data() + blockSize };
    Vst::AudioBusBuffers inBus {}, outBus {};
    inBus.numChannels = outBus.numChannels = channels;
    inBus.channelBuffers32 = inputs;
    outBus.channelBuffers32 = outputs;
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;

    const auto before = threadAccounts();
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            input[(size_t) i] = input[(size_t) (blockSize + i)] = 0.5f * std::sin (0.05f * (float) (b * blockSize + i));
        if (module.processor->process (data) != kResultOk)
            fail ("a block was refused");
    }
    const auto after = threadAccounts();

    // A thread that waits now and then spends little CPU time between waits, however busy the
    // machine; one that spins on something spends all of its time without a wait.
    unsigned long long mainCpu = 0, mostCpuBetweenWaits = 0;
    for (const auto& [thread, now] : after)
    {
        const auto then = before.find (thread);
        if (then == before.end())
            continue;
        const auto cpu = now.cpu - then->second.cpu;
        if (thread == getpid())
            mainCpu = cpu;
        else
            mostCpuBetweenWaits = std::max (mostCpuBetweenWaits, cpu / (now.waits - then->second.waits + 1));
    }
    std::printf ("processed %d main-cpu=%llu other-cpu-between-waits=%llu\n", blocks, mainCpu, mostCpuBetweenWaits);
    std::fflush (stdout);
}

// Waits until every other socket of the process (the plug-in's X connection among them) has been
// read to its end, so the plug-in has taken in what the host's last steps made the server tell
// it, as in a session whose plug-in window closed a while before the server went.
void awaitOtherConnectionsRead()
{
    const int own = HostWindows::connectionNumber();
    for (bool unread = true; unread;)
    {
        unread = false;
        DIR* fds = opendir ("/proc/self/fd");
        if (fds == nullptr)
            fail ("no /proc/self/fd");
        while (auto* entry = readdir (fds))
        {
            const int fd = std::atoi (entry->d_name);
            struct stat info {};
            int bytes = 0;
            if (entry->d_name[0] != '.' && fd != own && fd != dirfd (fds) && fstat (fd, &info) == 0 && S_ISSOCK (info.st_mode)
                && ioctl (fd, FIONREAD, &bytes) == 0 && bytes > 0)
                unread = true;
        }
        closedir (fds);
        if (unread)
            ::poll (nullptr, 0, 1);
    }
}

// Without a connection of its own the host cannot see the server go: the caller tells it.
void awaitServerGone (bool hasDisplay)
{
    awaitOtherConnectionsRead();
    std::printf ("waiting for the X server to go\n");
    std::fflush (stdout);
    if (hasDisplay)
    {
        // Registered last, so run first: before the exit handlers destroy any static of Vyx's.
        std::atexit (reportExitBegins);
        HostWindows::readUntilConnectionLost();
    }
    else
    {
        std::string word;
        std::getline (std::cin, word);
    }
    std::printf ("the X server has gone\n");
    std::fflush (stdout);
}

} // namespace

int main (int argc, char** argv)
{
    std::atexit (reportExit);
    const bool hasDisplay = std::find_if (argv + 1, argv + argc, [] (const char* a) { return std::strcmp (a, "--no-display") == 0; }) == argv + argc;
    if (hasDisplay && ! HostWindows::open())
        fail ("no X display");
    printWhetherXlibIsLoaded();

    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--log-errors")
            HostWindows::logErrors();
        else if (arg == "--io-handler")
        {
            if (! HostWindows::logIOErrors())
                fail ("this host has no X IO error handler");
        }
        else if (arg == "--no-display")
            continue;
        else if (arg == "--module" && i + 1 < argc)
        {
            modules.emplace_back().path = argv[++i];
            load (modules.back());
        }
        else
            steps.push_back (arg);
    }

    for (const auto& step : steps)
    {
        const auto colon = step.find (':');
        const auto verb = step.substr (0, colon);
        Module* module = nullptr;
        std::string argument;
        if (colon != std::string::npos && verb != "dlopen")
        {
            const auto index = (size_t) std::stoul (step.substr (colon + 1));
            if (index >= modules.size())
                fail ("no module " + step);
            module = &modules[index];
            if (const auto second = step.find (':', colon + 1); second != std::string::npos)
                argument = step.substr (second + 1);
        }

        std::printf ("step %s\n", step.c_str());
        std::fflush (stdout);
        if (verb == "open" && module != nullptr && hasDisplay)
            open (*module);
        else if (verb == "close" && module != nullptr && module->view != nullptr)
        {
            removeView (*module);
            destroyWindow (*module);
        }
        else if (verb == "destroy-then-close" && module != nullptr && module->view != nullptr)
        {
            destroyWindow (*module);
            removeView (*module);
        }
        else if (verb == "delete" && module != nullptr && module->component != nullptr)
        {
            terminate (*module);
            printWhetherXlibIsLoaded();
        }
        else if (verb == "unload" && module != nullptr && module->library != nullptr && module->component == nullptr)
        {
            unload (*module);
            printWhetherXlibIsLoaded();
        }
        else if (verb == "dlopen" && colon != std::string::npos)
        {
            const auto library = step.substr (colon + 1);
            if (dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr)
                fail ("cannot load " + library + ": " + dlerror());
        }
        else if (verb == "host-error" && hasDisplay)
            HostWindows::failOnHostConnection();
        else if (verb == "process" && module != nullptr && ! argument.empty())
            process (*module, std::stoi (argument));
        else if (verb == "server-gone")
            awaitServerGone (hasDisplay);
        else if (verb == "scale" && module != nullptr && module->view != nullptr)
            setScale (*module, argument);
        else if (verb == "size" && module != nullptr && module->view != nullptr)
            setSize (*module, argument);
        else if (verb == "expect" && module != nullptr && module->view != nullptr)
            expectSize (*module, argument);
        else if (verb == "click" && module != nullptr && module->view != nullptr)
            click (*module, argument);
        else if (verb == "picture" && module != nullptr && module->view != nullptr)
            writePicture (*module, argument);
        else
            fail ("cannot take the step " + step);
        std::fflush (stdout);
    }

    for (auto& module : modules)
        if (module.library != nullptr)
            exitModule (module);
    if (hasDisplay)
        HostWindows::sync();
    std::printf ("finished\n");
    std::fflush (stdout);
    return 0;
}
