// TLibraryBinder, LoadAndBind and TLibraryModule: the loading and name binding shared by the codec library
// bindings, and the macros that give a binding module its definitions from its one list.
#pragma once

#include "codecs/bindings/function_list.h"
#include "platform/dynamic_library.h"

#include <mutex>
#include <string>

// Stores each looked-up function in its pointer variable and notes whether a called name is missing.
class TLibraryBinder {
public:
    explicit TLibraryBinder(const TDynamicLibrary& Library) : FLibrary(Library) {}

    template <typename F> void operator()(F& Pointer, const char* Name, TNameUse Use) {
        Pointer = reinterpret_cast<F>(FLibrary.Symbol(Name));
        if (Use == TNameUse::Called && Pointer == nullptr)
            FComplete = false;
    }
    // True when every name marked as called was found.
    bool Complete() const { return FComplete; }

private:
    const TDynamicLibrary& FLibrary;
    bool FComplete = true;
};

using TBindNames = void (*)(TLibraryBinder& Bind);

// Loads FileName into Library and binds every name through BindNames. True when the library loaded and
// every called name is bound; otherwise the library is released and every pointer is null.
bool LoadAndBind(TDynamicLibrary& Library, const std::string& FileName, TBindNames BindNames);

// One binding module's library with its published file name, loaded flag and handle, which it keeps in step.
// Every operation may come from any thread; the components' threads ask for their libraries as runs begin.
class TLibraryModule {
public:
    // Resident: the library, once loaded, stays mapped for the rest of the process even when released; its
    // dependencies cannot be unloaded and loaded again without leaking what they set up.
    enum TResidence { rsReleasable, rsResident };

    TLibraryModule(std::string& FileName, bool& Loaded, void*& Handle, TBindNames BindNames,
                   TResidence Residence = rsReleasable)
        : FFileName(FileName), FLoaded(Loaded), FHandle(Handle), FBindNames(BindNames),
          FResidence(Residence) {}

    // Loads (again, when loaded before) and binds every name; Loaded tells whether every called name is
    // bound.
    void Load();
    // Loads the library unless that was tried since the last release; whether it is loaded.
    bool Need();
    // Releases the library and forgets it: Loaded becomes false, Handle and every pointer null, and the next
    // Need loads it again.
    void Unload();

private:
    // Loads and binds under FLock.
    void LoadLocked();

    std::mutex FLock;
    bool FTried = false;
    std::string& FFileName;
    bool& FLoaded;
    void*& FHandle;
    TBindNames FBindNames;
    TResidence FResidence;
    TDynamicLibrary FLibrary;
};

// A binding module's definitions, expanded inside its namespace: the published file name, loaded flag and
// handle, every function pointer of its list, and the TLibraryModule `Module` that binds them.
#define QPX_LIBRARY_MODULE(FileName, Functions, ...)                                                         \
    std::string LibraryFileName = FileName;                                                                  \
    bool LibraryLoaded = false;                                                                              \
    void* LibraryHandle = nullptr;                                                                           \
    Functions(QPX_DEFINE_FUNCTION) namespace {                                                               \
        void BindNames(TLibraryBinder& Bind){Functions(QPX_BIND_FUNCTION)} TLibraryModule Module(            \
            LibraryFileName, LibraryLoaded, LibraryHandle, BindNames __VA_OPT__(, ) __VA_ARGS__);            \
    }

// The same with LoadLibrary, NeedLibrary and UnloadLibrary for a library loaded the first time a component
// needs it.
// A residence (TLibraryModule::rsResident) may follow the list.
#define QPX_LIBRARY_LOADED_WHEN_NEEDED(FileName, Functions, ...)                                             \
    QPX_LIBRARY_MODULE(FileName, Functions __VA_OPT__(, ) __VA_ARGS__)                                       \
    void LoadLibrary() {                                                                                     \
        Module.Load();                                                                                       \
    }                                                                                                        \
    bool NeedLibrary() {                                                                                     \
        return Module.Need();                                                                                \
    }                                                                                                        \
    void UnloadLibrary() {                                                                                   \
        Module.Unload();                                                                                     \
    }
