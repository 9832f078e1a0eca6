// A VST3 host of its own, written over the SDK's interfaces only, that opens and closes plug-in
// windows in the order its command line gives. JUCE's own hosting decides that order itself; real
// hosts do not all follow it (some destroy the window they embedded the plug-in in before they
// tell the plug-in it was removed), and a plug-in's X errors that reach the host end a host that
// has no X error handler of its own, as Xlib's default handler exits the process. It also outlives
// its X server, or not, as a host does: the loss of the host's own connection is the host's to
// handle, and a host without one runs on.
//
//   vyx_window_host [--log-errors] [--io-handler] [--no-display] --module <Vyx.so> [--module <Vyx.so> ...] <step>...
//
// Each module is loaded from its own file, so two copies of a library are two libraries, and
// has one plug-in instance. The steps, N being a module's index from 0:
//   open:N                the instance (made if needed) shows its view in a plain X window of the
//                         host's, and the host's run loop serves it until the view shows
//   close:N               removed(), the view released, then the host's window destroyed
//   destroy-then-close:N  the host's window destroyed first, then removed() and the release
//   delete:N              the instance terminated and released
//   host-error            a request of the host's own fails on the host's own connection
//   process:N:BLOCKS      the instance (made and activated if needed) processes BLOCKS blocks of
//                         audio; then prints "processed BLOCKS main-cpu=<ns> other-cpu-between-waits=<ns>":
//                         the CPU time the main thread spent meanwhile and the most that any other
//                         thread spent, on average, between two of its waits
//   server-gone           once the plug-in has read all that the server sent it (as when its
//                         window closed a while ago), prints "waiting for the X server to go";
//                         then a host with a connection of its own reads it, as a host's main
//                         loop does, until Xlib reports it lost (and the process ends by Xlib's
//                         handling of that); a host without one waits for a line on its standard
//                         input (the word that the server has gone), prints "the X server has
//                         gone" and goes on
// With --log-errors the host has an X error handler of its own, which prints every error it is
// told of and on which connection; without it Xlib's default handler is in place. With
// --io-handler the host has an X IO error handler of its own, which prints "io error on=<host or
// other> thread=<main or other>" and returns (Xlib then ends the process); without it Xlib's
// default IO handler is in place. With --no-display the host opens no X connection of its own.
// The process prints "exit thread=<main or other>" as it exits by exit() or from main.
// Prints "finished" and exits 0 once every step and every module's exit has run.

#define INIT_CLASS_IID
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace Steinberg;

namespace
{
Display* hostDisplay = nullptr;

int logError (Display* display, XErrorEvent* error)
{
    std::printf ("error on=%s request=%d code=%d\n", display == hostDisplay ? "host" : "other",
                 (int) error->request_code, (int) error->error_code);
    std::fflush (stdout);
    return 0;
}

const char* currentThread() { return syscall (SYS_gettid) == getpid() ? "main" : "other"; }

int logIOError (Display* display)
{
    std::printf ("io error on=%s thread=%s\n", display == hostDisplay ? "host" : "other", currentThread());
    std::fflush (stdout);
    return 0;
}

void reportExit()
{
    std::printf ("exit thread=%s\n", currentThread());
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

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
    }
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
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    Window window = 0;
    Vst::IAudioProcessor* processor = nullptr;
};

void load (Module& module, const char* path)
{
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

// The plug-in's window shows inside the host's: mapped, as its parent is.
bool showsView (Window parent)
{
    XSync (hostDisplay, False);
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (hostDisplay, parent, &root, &up, &children, &count) == 0)
        return false;
    bool shows = false;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (hostDisplay, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            shows = true;
    }
    if (children != nullptr)
        XFree (children);
    return shows;
}

void open (Module& module)
{
    if (module.component == nullptr)
        instantiate (module);
    module.window = XCreateSimpleWindow (hostDisplay, DefaultRootWindow (hostDisplay), 0, 0, 800, 450, 0, 0, 0);
    XMapWindow (hostDisplay, module.window);
    XSync (hostDisplay, False);

    module.view = module.controller->createView (Vst::ViewType::kEditor);
    if (module.view == nullptr)
        fail ("no view");
    module.view->setFrame (&frame);
    if (module.view->attached (reinterpret_cast<void*> (module.window), kPlatformTypeX11EmbedWindowID) != kResultTrue)
        fail ("the view did not attach");
    while (! showsView (module.window))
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
    XDestroyWindow (hostDisplay, module.window);
    XSync (hostDisplay, False);
    module.window = 0;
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
    const int own = hostDisplay != nullptr ? ConnectionNumber (hostDisplay) : -1;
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
void awaitServerGone()
{
    awaitOtherConnectionsRead();
    std::printf ("waiting for the X server to go\n");
    std::fflush (stdout);
    if (hostDisplay != nullptr)
        for (XEvent event;;)
            XNextEvent (hostDisplay, &event);
    std::string word;
    std::getline (std::cin, word);
    std::printf ("the X server has gone\n");
    std::fflush (stdout);
}

void failOnHostConnection()
{
    const auto gone = XCreateSimpleWindow (hostDisplay, DefaultRootWindow (hostDisplay), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (hostDisplay, gone);
    XDestroyWindow (hostDisplay, gone);
    XSync (hostDisplay, False);
}
} // namespace

int main (int argc, char** argv)
{
    std::atexit (reportExit);
    const auto hasOption = [&] (const char* option) { return std::find_if (argv + 1, argv + argc, [option] (const char* a) { return std::strcmp (a, option) == 0; }) != argv + argc; };
    if (! hasOption ("--no-display"))
    {
        hostDisplay = XOpenDisplay (nullptr);
        if (hostDisplay == nullptr)
            fail ("no X display");
    }

    std::vector<Module> modules;
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--log-errors")
            XSetErrorHandler (logError);
        else if (arg == "--io-handler")
            XSetIOErrorHandler (logIOError);
        else if (arg == "--no-display")
            continue;
        else if (arg == "--module" && i + 1 < argc)
            load (modules.emplace_back(), argv[++i]);
        else
            steps.push_back (arg);
    }

    for (const auto& step : steps)
    {
        const auto colon = step.find (':');
        const auto verb = step.substr (0, colon);
        const auto secondColon = colon == std::string::npos ? colon : step.find (':', colon + 1);
        Module* module = nullptr;
        if (colon != std::string::npos)
        {
            const auto index = (size_t) std::stoul (step.substr (colon + 1, secondColon - colon - 1));
            if (index >= modules.size())
                fail ("no module " + step);
            module = &modules[index];
        }

        std::printf ("step %s\n", step.c_str());
        std::fflush (stdout);
        const bool windowsPossible = hostDisplay != nullptr;
        if (verb == "open" && module != nullptr && windowsPossible)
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
            terminate (*module);
        else if (verb == "host-error" && windowsPossible)
            failOnHostConnection();
        else if (verb == "process" && module != nullptr && secondColon != std::string::npos)
            process (*module, std::stoi (step.substr (secondColon + 1)));
        else if (verb == "server-gone")
            awaitServerGone();
        else
            fail ("cannot take the step " + step);
    }

    for (auto& module : modules)
    {
        using Exit = bool (*) ();
        if (auto exit = reinterpret_cast<Exit> (dlsym (module.library, "ModuleExit")))
            exit();
    }
    if (hostDisplay != nullptr)
        XSync (hostDisplay, False);
    std::printf ("finished\n");
    std::fflush (stdout);
    return 0;
}
