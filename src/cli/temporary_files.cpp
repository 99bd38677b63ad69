#include "cli/temporary_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

namespace fs = std::filesystem;

// The routes keep this much of the output's name in the temporary one.
constexpr size_t KeptNameBytes = 200;

// Slots a signal handler reads without a lock: a slot's path is written before it is marked used and only
// while it is free.
struct TSlot {
    std::atomic<bool> Used{false};
    std::array<char, PATH_MAX> Path{};
};
std::array<TSlot, 512> Slots;

bool AllDigits(const std::string& Text) {
    return !Text.empty() && Text.find_first_not_of("0123456789") == std::string::npos;
}

// "x (2).ext" for Name "x.ext": the number "Keep both" gives.
bool IsNumberedName(const std::string& Candidate, const std::string& Name) {
    const fs::path name(Name);
    const std::string stem = name.stem().string() + " (";
    const std::string tail = ")" + name.extension().string();
    if (Candidate.size() <= stem.size() + tail.size() || Candidate.rfind(stem, 0) != 0 ||
        Candidate.compare(Candidate.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    return AllDigits(Candidate.substr(stem.size(), Candidate.size() - stem.size() - tail.size()));
}

// The part of a temporary file's name that stands for its output, and its process id; false for any other
// name. The routes name them ".NAME.PID-N-RANDOM.part" (earlier runs ".NAME.PID-N.part").
bool SplitTemporaryName(const std::string& FileName, std::string& Name, long& Pid) {
    const std::string suffix = ".part";
    if (FileName.size() <= 1 + suffix.size() || FileName[0] != '.' ||
        FileName.compare(FileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string body = FileName.substr(1, FileName.size() - 1 - suffix.size());
    const size_t dot = body.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::vector<std::string> numbers;
    for (size_t from = dot + 1;;) {
        const size_t dash = body.find('-', from);
        numbers.push_back(body.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
        if (dash == std::string::npos)
            break;
        from = dash + 1;
    }
    if (numbers.size() < 2 || numbers.size() > 3 || numbers.front().size() > 9 ||
        !std::all_of(numbers.begin(), numbers.end(), AllDigits))
        return false;
    Name = body.substr(0, dot);
    Pid = std::stol(numbers.front());
    return true;
}

bool ProcessEnded(long Pid) {
    return ::kill(static_cast<pid_t>(Pid), 0) != 0 && errno == ESRCH;
}

// Where the routes write for Output: a link's target folder and name.
fs::path WrittenFor(const std::string& Output) {
    std::error_code error;
    if (!fs::is_symlink(Output, error))
        return Output;
    const fs::path target = fs::weakly_canonical(Output, error);
    return error ? fs::path(Output) : target;
}

} // namespace

bool IsTemporaryFor(const std::string& Path, const std::string& Output, long& Pid) {
    const fs::path path(Path);
    const fs::path output = WrittenFor(Output);
    std::string name;
    return path.parent_path() == output.parent_path() &&
           SplitTemporaryName(path.filename().string(), name, Pid) &&
           name == output.filename().string().substr(0, KeptNameBytes);
}

void Remember(const std::string& Path, const std::string& Output) {
    long pid = 0;
    if (Path.size() >= PATH_MAX || !IsTemporaryFor(Path, Output, pid))
        return;
    for (TSlot& slot : Slots)
        if (!slot.Used.load(std::memory_order_acquire)) {
            Path.copy(slot.Path.data(), Path.size());
            slot.Path[Path.size()] = '\0';
            slot.Used.store(true, std::memory_order_release);
            return;
        }
}

void Forget(const std::string& Path) {
    for (TSlot& slot : Slots)
        if (slot.Used.load(std::memory_order_acquire) && Path == slot.Path.data()) {
            slot.Used.store(false, std::memory_order_release);
            return;
        }
}

void RemoveRemembered() noexcept {
    for (TSlot& slot : Slots)
        if (slot.Used.load(std::memory_order_acquire))
            ::unlink(slot.Path.data());
}

size_t RemoveStale(const std::vector<std::string>& Outputs) {
    // The output names of each folder, cut as the temporary names cut them.
    std::map<fs::path, std::set<std::string>> names;
    for (const std::string& output : Outputs) {
        const fs::path written = WrittenFor(output);
        names[written.parent_path()].insert(written.filename().string());
    }
    size_t removed = 0;
    for (const auto& [folder, outputs] : names) {
        std::error_code error;
        for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end; !error && entry != end;
             entry.increment(error)) {
            std::string name;
            long pid = 0;
            if (!SplitTemporaryName(entry->path().filename().string(), name, pid))
                continue;
            const bool ours = std::any_of(outputs.begin(), outputs.end(), [&](const std::string& Output) {
                return name == Output.substr(0, KeptNameBytes) ||
                       (Output.size() < KeptNameBytes && IsNumberedName(name, Output));
            });
            std::error_code ignored;
            // A process of that id that still runs may be another run writing it now; this run has written
            // nothing yet, so a file of its own id is stale too.
            if (ours && (pid == ::getpid() || ProcessEnded(pid)) && entry->is_regular_file(ignored) &&
                fs::remove(entry->path(), ignored))
                ++removed;
        }
    }
    return removed;
}

} // namespace TemporaryFiles
