/*
 * Keeps the MP3 encoder library loaded for as long as somebody uses it, by counting users instead
 * of loading once on demand. The first successful load binds every function pointer, later loads
 * only raise the count, and the release that brings the count to zero clears the pointers again.
 * The count and LibraryLoaded move together: a failed load leaves both untouched. Each successful
 * load therefore has to be paired with exactly one release, made after that user's last call into
 * the library.
 */
#include "codecs/bindings/lame_library.h"

#include "codecs/bindings/library_binder.h"

namespace lame {

// The plain module macro is used because the load-when-needed variant would also define
// LoadLibrary, NeedLibrary and UnloadLibrary, which ignore the user count. Module lands in an
// unnamed namespace, so other source files can reach it only through the two functions below.
QPX_LIBRARY_MODULE("libmp3lame.so.0", QPX_LAME_FUNCTIONS)

namespace {

// Number of successful loads not yet released. It counts claims, not attempts: two loads that
// succeed and one that fails leave it at 2.
int Users = 0;

} // namespace

// Reports nothing to the caller, who has to read LibraryLoaded afterwards to learn whether the
// function pointers may be used.
void LoadLameLibrary() {
    // Module.Load is called rather than Need, so a failure is not remembered: the next user tries
    // again, with whatever LibraryFileName then holds. Skipping the load when the library is
    // present also keeps the pointers untouched while other users are calling through them.
    if (!LibraryLoaded)
        Module.Load();
    // LibraryLoaded is tested afresh because Module.Load sets it through a reference. Counting a
    // failed load would leave a claim that stands for no library.
    if (LibraryLoaded)
        ++Users;
}

// Once the last claim ends, every function pointer is null, and a copy of one taken earlier points
// into a released library.
void UnloadLameLibrary() {
    // The zero test has to come first. Without it a release at 0 would make the count -1, which is
    // not above 0, and fall through to the unload; the next load would then bring the count to 0
    // with the library in use. With two users, the first release gives 1 and returns here, the
    // second gives 0 and goes on.
    if (Users == 0 || --Users > 0)
        return;
    // Lowered before the release starts, so the flag does not promise bound functions while the
    // pointers are being cleared.
    LibraryLoaded = false;
    // Also resets the module's record of having tried, and binds the whole list once more against
    // the released library, which is what sets the pointers to null.
    Module.Unload();
}

} // namespace lame
