#include "app/row_route.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A link is replaced where it points, so the link stays and the file it names changes.
std::string CommitTarget(const std::string& Output) {
    std::error_code error;
    if (!fs::is_symlink(Output, error))
        return Output;
    const fs::path target = fs::weakly_canonical(Output, error);
    return error ? Output : target.string();
}

// Hidden, beside the file it replaces (a rename within one folder is atomic), and made here, exclusively:
// several models and several processes (even two with the same process id, in two containers) may write
// into one folder at once, and each must own its name. Empty when no such file could be made (the output's
// own start then says why).
std::string CreateTemporaryName(const std::string& Target) {
    static std::atomic<uint32_t> counter{0};
    std::error_code error;
    const fs::file_status status = fs::status(Target, error);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return Target;
    const fs::path path(Target);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Short enough for any file system's name limit whatever the final name's length.
        // Appended piece by piece: GCC 12 warns falsely about a string literal joined to a temporary here.
        std::string name = ".";
        name += path.filename().string().substr(0, 200);
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter.fetch_add(1));
        name += '-';
        name += std::to_string(random() % 1000000007u);
        name += ".part";
        std::string candidate = (path.parent_path() / name).string();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

// With Replace false the rename fails with EEXIST rather than replace a file another program wrote after the
// route looked; a file system without such renames gets a link and an unlink, which fail the same way.
bool Rename(const std::string& From, const std::string& To, bool Replace) {
    if (Replace)
        return std::rename(From.c_str(), To.c_str()) == 0;
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(From.c_str(), To.c_str()) != 0)
        return false;
    ::unlink(From.c_str());
    return true;
}

} // namespace

TRowRoute::TRowRoute(int32_t ARow, std::string ASourcePath, std::string AOutputPath)
    : Row(ARow), SourcePath(std::move(ASourcePath)), OutputPath(std::move(AOutputPath)),
      FCommitPath(CommitTarget(OutputPath)) {
    FSourceStatKnown = ::stat(SourcePath.c_str(), &FSourceStat) == 0;
}

void TRowRoute::CreateWritePath() {
    WritePath = CreateTemporaryName(FCommitPath);
    FOwnsWritePath = !WritePath.empty() && WritePath != FCommitPath;
    // Without a name of its own the output's start names the file it cannot create.
    if (WritePath.empty())
        WritePath = (fs::path(FCommitPath).parent_path() /
                     ("." + fs::path(FCommitPath).filename().string() + ".part"))
                        .string();
}

bool TRowRoute::SourceChanged() const {
    struct stat now {};
    if (::stat(SourcePath.c_str(), &now) != 0)
        return FSourceStatKnown;
    return !FSourceStatKnown || now.st_size != FSourceStat.st_size || now.st_ino != FSourceStat.st_ino ||
           now.st_mtim.tv_sec != FSourceStat.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != FSourceStat.st_mtim.tv_nsec;
}

TRowRoute::~TRowRoute() {
    RestoreSetAside();
    DiscardOutput();
}

void TRowRoute::SetAside(std::function<void()> Restore) {
    FSetAside.push_back(std::move(Restore));
}

void TRowRoute::RestoreSetAside() {
    // Latest first, so two changes of one value end at the oldest.
    std::vector<std::function<void()>> restores;
    restores.swap(FSetAside);
    for (auto it = restores.rbegin(); it != restores.rend(); ++it)
        (*it)();
}

void TOutputCommit::Discard() const {
    if (!Owned)
        return;
    std::error_code error;
    fs::remove(WritePath, error);
}

bool TOutputCommit::Run(std::string& Error) {
    if (WritePath == CommitPath)
        return true;
    while (!Rename(WritePath, CommitPath, Existing == TExistingOutputs::Replace)) {
        FoundOutput = errno == EEXIST;
        // Another run took the free name first: both keep their file, this one under the next free name.
        if (FoundOutput && Existing == TExistingOutputs::KeepBoth && CommitPath == OutputPath) {
            const std::string own = NumberedFrom.empty() ? OutputPath : NumberedFrom;
            OutputPath = FreeOutputPath(own, fs::path(own).extension().string());
            CommitPath = OutputPath;
            continue;
        }
        Error = std::strerror(errno);
        Discard();
        return false;
    }
    return true;
}

TOutputCommit TRowRoute::HandOverCommit() {
    TOutputCommit commit{Row, WritePath, FCommitPath, OutputPath, NumberedFrom, Existing, FOwnsWritePath};
    FOwnsWritePath = false;
    return commit;
}

TStagingStream& TRowRoute::BeginStaging(int64_t MemoryBound) {
    std::error_code error;
    // A device or a pipe as output has no folder of files beside it.
    std::string folder = WritePath == FCommitPath ? fs::temp_directory_path(error).string()
                                                  : fs::path(WritePath).parent_path().string();
    if (folder.empty())
        folder = ".";
    StagingStream = std::make_unique<TStagingStream>(folder, MemoryBound);
    return *StagingStream;
}

void TRowRoute::DiscardOutput() {
    // Only the name this route made is its to remove.
    if (!FOwnsWritePath)
        return;
    FOwnsWritePath = false;
    std::error_code error;
    fs::remove(WritePath, error);
}

TReplayGain TRowRoute::AppliedVolume() const {
    if (Volume)
        return *Volume;
    return FirstPass ? TrackReplayGain(*FirstPass) : TReplayGain{};
}
