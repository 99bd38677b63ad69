#include "codecs/bindings/ebur128_library.h"

#include "codecs/bindings/library_binder.h"
#include "platform/exceptions.h"

#include <mutex>

namespace Ebur128 {

QPX_LIBRARY_MODULE("libebur128.so.1", QPX_EBUR128_FUNCTIONS)

namespace {

// Guards the loading, which the workers of several outputs may ask for at the same moment.
std::mutex LoadLock;
bool LoadTried = false;

} // namespace

void LoadLibrary() {
    const std::lock_guard lock(LoadLock);
    Module.Load();
    LoadTried = true;
}

void UnloadLibrary() {
    const std::lock_guard lock(LoadLock);
    Module.Unload();
    LibraryLoaded = false;
    LoadTried = false;
}

} // namespace Ebur128

bool Ebur128LibraryAvailable() {
    const std::lock_guard lock(Ebur128::LoadLock);
    if (!Ebur128::LoadTried) {
        Ebur128::Module.Load();
        Ebur128::LoadTried = true;
    }
    return Ebur128::LibraryLoaded;
}

void CheckEbur128Library() {
    if (!Ebur128LibraryAvailable())
        throw EAudioException("libebur128.so.1 library could not be loaded.");
}
