// A VST3 host of its own, written over the SDK's interfaces only, that opens and closes plug-in
// windows in the order its command line gives. JUCE's own hosting decides that order itself; real
// hosts do not all follow it (some destroy the window they embedded the plug-in in before they
// tell the plug-in it was removed), and a plug-in's X errors that reach the host end a host that
// has no X error handler of its own, as Xlib's default handler exits the process.
// It is built twice: over Xlib (vyx_window_host), and over XCB alone (vyx_xcb_window_host), as a
// host whose toolkit never loads Xlib; the plug-in then has the only Xlib in the process, loaded
// and unloaded as it pleases (HostWindows.h).
//
//   vyx_window_host [--log-errors] --module <Vyx.so> [--module <Vyx.so> ...] <step>...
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
// With --log-errors the host prints every X error it is told of (HostWindows::logErrors); without
// it, under Xlib, Xlib's default handler is in place. Whether Xlib is loaded is printed at the
// start and after each delete and unload, as "xlib loaded: yes" or "xlib loaded: no".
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

#include "HostWindows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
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
    std::string path;
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    HostWindows::Window window = 0;
};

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
    while (! HostWindows::showsChild (module.window))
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
} // namespace

int main (int argc, char** argv)
{
    if (! HostWindows::open())
        fail ("no X display");
    printWhetherXlibIsLoaded();

    std::vector<Module> modules;
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--log-errors")
            HostWindows::logErrors();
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
        if (colon != std::string::npos && verb != "dlopen")
        {
            const auto index = (size_t) std::stoul (step.substr (colon + 1));
            if (index >= modules.size())
                fail ("no module " + step);
            module = &modules[index];
        }

        std::printf ("step %s\n", step.c_str());
        std::fflush (stdout);
        if (verb == "open" && module != nullptr)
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
        else if (verb == "host-error")
            HostWindows::failOnHostConnection();
        else
            fail ("cannot take the step " + step);
    }

    for (auto& module : modules)
        if (module.library != nullptr)
            exitModule (module);
    HostWindows::sync();
    std::printf ("finished\n");
    std::fflush (stdout);
    return 0;
}
