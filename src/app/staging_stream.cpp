/*
 * Keeps the bytes in FMemory at first and, after Spill, in an unnamed file; FFile tells which, and
 * reading, writing, seeking and sizing branch on it. The move goes one way: a stream that shrinks
 * again stays in its file. From then on FPosition and FSize replace the memory stream's own
 * position and size, and pread and pwrite take their offsets from FPosition, so the descriptor's
 * own offset plays no part.
 */
#include "app/staging_stream.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// An unnamed file in Folder; where the file system cannot make one, a named one removed at once.
int OpenUnnamedFile(const std::string& Folder) {
    int file = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0)
        return file;
    std::string name = Folder + "/.staging-XXXXXX";
    std::vector<char> chars(name.begin(), name.end());
    chars.push_back('\0');
    // mkostemp writes the chosen name over the X's, hence the writable, null-ended copy; unlink
    // needs that final name.
    file = ::mkostemp(chars.data(), O_CLOEXEC);
    if (file >= 0)
        ::unlink(chars.data());
    return file;
}

} // namespace

TStagingStream::TStagingStream(std::string Folder, int64_t MemoryBound)
    : FFolder(std::move(Folder)), FMemoryBound(MemoryBound) {}

TStagingStream::~TStagingStream() {
    if (FFile >= 0)
        ::close(FFile);
}

bool TStagingStream::Spill() {
    const int file = OpenUnnamedFile(FFolder);
    if (file < 0) {
        FLastError = errno;
        return false;
    }
    // The members change only after the whole copy has succeeded, so a failure leaves the data in
    // memory and the stream as it was.
    const uint8_t* data = FMemory.Memory();
    const int64_t size = FMemory.Size();
    for (int64_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(file, data + done, static_cast<size_t>(size - done), done);
        if (n <= 0) {
            // The error is saved before close, which may overwrite errno. A write that moves
            // nothing counts as a full disk.
            FLastError = n < 0 ? errno : ENOSPC;
            ::close(file);
            return false;
        }
        done += n;
    }
    FFile = file;
    // Position must be taken before Clear empties the memory stream.
    FPosition = FMemory.Position();
    FSize = size;
    FMemory.Clear();
    return true;
}

int32_t TStagingStream::Read(void* Buffer, int32_t Count) {
    if (FFile < 0)
        return FMemory.Read(Buffer, Count);
    // With FSize 100 and FPosition 90, a Count of 20 gives 10. A negative Count, or a position
    // past the end, reads nothing.
    const int64_t wanted = std::min<int64_t>(std::max(Count, 0), FSize - FPosition);
    int64_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(FFile, static_cast<uint8_t*>(Buffer) + done,
                                  static_cast<size_t>(wanted - done), FPosition + done);
        if (n <= 0) {
            if (n < 0)
                FLastError = errno;
            break;
        }
        done += n;
    }
    FPosition += done;
    return static_cast<int32_t>(done);
}

int32_t TStagingStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0)
        return 0;
    if (FFile < 0) {
        // The end of the write counts, not its length: one that ends exactly at the bound still
        // stays in memory.
        if (FMemory.Position() + Count <= FMemoryBound)
            return FMemory.Write(Buffer, Count);
        if (!Spill())
            return 0;
    }
    int64_t done = 0;
    while (done < Count) {
        const ssize_t n = ::pwrite(FFile, static_cast<const uint8_t*>(Buffer) + done,
                                   static_cast<size_t>(Count - done), FPosition + done);
        if (n <= 0) {
            FLastError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    FPosition += done;
    FSize = std::max(FSize, FPosition);
    // After an error part-way, the bytes already written count and the position stands behind
    // them.
    return static_cast<int32_t>(done);
}

int64_t TStagingStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (FFile < 0)
        return FMemory.Seek(Offset, Origin);
    const int64_t base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? FPosition
                                                            : FSize;
    // A position before the start becomes 0; one past the end is allowed.
    FPosition = std::max<int64_t>(0, base + Offset);
    return FPosition;
}

void TStagingStream::SetSize(int64_t NewSize) {
    if (FFile < 0 && NewSize <= FMemoryBound) {
        FMemory.SetSize(NewSize);
        return;
    }
    if (FFile < 0 && !Spill())
        throw EWriteError("Stream write error. " + SystemErrorText(FLastError));
    if (::ftruncate(FFile, std::max<int64_t>(NewSize, 0)) != 0) {
        FLastError = errno;
        throw EWriteError("Stream write error. " + SystemErrorText(FLastError));
    }
    FSize = std::max<int64_t>(NewSize, 0);
    FPosition = std::min(FPosition, FSize);
}

int64_t TStagingStream::Size() {
    return FFile < 0 ? FMemory.Size() : FSize;
}
