// The temporary files the conversions write beside their outputs (".NAME.PID-N.part"): the ones of this
// run, which a signal handler can remove, and stale ones a killed earlier run left behind.
#pragma once

#include <string>
#include <vector>

namespace TemporaryFiles {

// Whether Path is named as a temporary file for Output: beside it, "." and its name (cut as the routes cut
// it), ".", a process id, "-", a number, ".part". Sets Pid to that process id.
bool IsTemporaryFor(const std::string& Path, const std::string& Output, long& Pid);

// Keeps Path (a temporary file of a running conversion) until Forget; called on the main thread. Path is
// not kept when it is not named as a temporary file for Output.
void Remember(const std::string& Path, const std::string& Output);
void Forget(const std::string& Path);

// Removes every file remembered; safe in a signal handler.
void RemoveRemembered() noexcept;

// Removes the temporary files beside Outputs, for them or for their "Keep both" names ("x (2).ext"), whose
// process has ended; returns how many.
size_t RemoveStale(const std::vector<std::string>& Outputs);

} // namespace TemporaryFiles
