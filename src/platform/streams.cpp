/*
 * Moves bytes between callers and either a file descriptor or an anonymous memory mapping, behind
 * one interface. The concrete classes may return short counts; the base class turns those into
 * exceptions and builds copying on that. A memory stream loads and saves through a temporary file
 * stream, working on its block directly instead of through its own Read and Write. Growth can move
 * that block, so a pointer from Memory() holds only until the next remapping or Clear.
 */
#include "platform/streams.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads and writes move at most 2^30 bytes at a time, so streams past 2 GiB go through in pieces.
int32_t PieceOf(int64_t Left) {
    return static_cast<int32_t>(std::min<int64_t>(Left, int64_t{1} << 30));
}

} // namespace

int64_t TStream::Size() {
    const int64_t current = Seek(0, TSeekOrigin::soCurrent);
    const int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(current, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count == 0)
        return;
    if (Write(Buffer, Count) != Count) {
        if (LastError() != 0)
            throw EWriteError("Stream write error. " + SystemErrorText(LastError()));
        throw EWriteError("Stream write error");
    }
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    // Zero stands for the whole source, so a caller whose computed length may be 0 has to skip the
    // call itself.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    std::array<uint8_t, 65536> buffer;
    int64_t left = Count;
    while (left > 0) {
        const int32_t piece = static_cast<int32_t>(std::min<int64_t>(left, buffer.size()));
        Source.ReadBuffer(buffer.data(), piece);
        WriteBuffer(buffer.data(), piece);
        left -= piece;
    }
    return Count;
}

TFileStream::TFileStream(const std::string& FileName, uint32_t Mode) : FFileName(FileName) {
    const bool create = (Mode & 0xFF00) == fmCreate;
    // Not truncated at the open: a file someone else holds locked must keep its bytes. Not blocking either:
    // opening a FIFO would otherwise wait for a writer forever.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (create)
        flags |= O_RDWR | O_CREAT;
    else if ((Mode & 3) == fmOpenWrite)
        flags |= O_WRONLY;
    else if ((Mode & 3) == fmOpenReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    // A constructor that throws gets no destructor call, so the handle is closed here. The error
    // comes in by value, which keeps close from overwriting it.
    const auto fail = [&](int Error) {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
        if (create)
            throw EFCreateError(FileName, SystemErrorText(Error));
        throw EFOpenError(FileName, SystemErrorText(Error));
    };
    FHandle = ::open(FileName.c_str(), flags, 0666);
    if (FHandle < 0)
        fail(errno);
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    // Audio files are read and patched at will; a pipe or a socket cannot seek.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        fail(ESPIPE);
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    // Share modes are advisory locks: exclusive access asks for a lock no one else holds.
    const uint32_t share = Mode & 0xF0;
    // Creating takes the exclusive lock even for fmShareDenyWrite, because the file is about to be
    // emptied. LOCK_NB makes a conflicting lock fail the open at once. With fmShareDenyNone or no
    // share mode, no lock is asked for.
    if (share == fmShareExclusive || share == fmShareDenyWrite) {
        const int lock = (share == fmShareExclusive || create) ? LOCK_EX : LOCK_SH;
        if (::flock(FHandle, lock | LOCK_NB) != 0)
            fail(errno);
    }
    // Emptied only once any requested lock is held; a device such as /dev/null would refuse
    // ftruncate.
    if (create && S_ISREG(info.st_mode) && ::ftruncate(FHandle, 0) != 0)
        fail(errno);
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

// Repeats until Count bytes are in or the file ends, since one call may deliver fewer. An error
// after some bytes still returns their count, with the reason in FLastError.
int32_t TFileStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0)
        return 0;
    int32_t done = 0;
    auto* bytes = static_cast<uint8_t*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::read(FHandle, bytes + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FLastError = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

// On a full disk, 100 bytes of which 60 fit come back as 60: the second pass fails and records
// errno, and WriteBuffer raises with that reason.
int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0)
        return 0;
    int32_t done = 0;
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::write(FHandle, bytes + done, static_cast<size_t>(Count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FLastError = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t result = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

void TFileStream::SetSize(int64_t NewSize) {
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EWriteError("Stream write error. " + SystemErrorText(errno));
    // ftruncate leaves the offset alone; if it stayed beyond the new end, the next write would
    // leave a gap.
    if (Position() > NewSize)
        SetPosition(NewSize);
}

int64_t TFileStream::Size() {
    struct stat info {};
    // A regular file answers without moving the position; anything else is measured by seeking.
    if (::fstat(FHandle, &info) == 0 && S_ISREG(info.st_mode))
        return static_cast<int64_t>(info.st_size);
    return TStream::Size();
}

TMemoryStream::~TMemoryStream() {
    Clear();
}

void TMemoryStream::Reserve(int64_t Bytes) {
    if (Bytes <= FCapacity)
        return;
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    // Doubling keeps repeated small writes from remapping each time. With 65536 bytes held, a
    // request for 70000 gives 131072, and one for 200000 gives 200000, which 4096-byte pages round
    // up to 200704.
    int64_t capacity = std::max<int64_t>({Bytes, FCapacity * 2, int64_t{64} * 1024});
    capacity = (capacity + page - 1) / page * page;
    void* block = FData == nullptr ? ::mmap(nullptr, static_cast<size_t>(capacity), PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                                   : ::mremap(FData, static_cast<size_t>(FCapacity),
                                              static_cast<size_t>(capacity), MREMAP_MAYMOVE);
    // The fields change only past this check, so a failed growth leaves the old block and its
    // contents usable.
    if (block == MAP_FAILED)
        throw EStreamError("Out of memory for " + std::to_string(Bytes) + " bytes of a memory stream. " +
                           SystemErrorText(errno));
    // The pages beyond the old capacity are fresh, so FUntouched still holds.
    FData = static_cast<uint8_t*>(block);
    FCapacity = capacity;
}

void TMemoryStream::Zero(int64_t From, int64_t To) {
    // Clearing stops at FUntouched to keep fresh pages uncommitted: with FUntouched at 100, a
    // range from 40 to 500 clears only bytes 40 to 99.
    const int64_t end = std::min(To, FUntouched);
    if (From < end)
        std::memset(FData + From, 0, static_cast<size_t>(end - From));
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    const int64_t n = std::min<int64_t>(Count, FSize - FPosition);
    std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0)
        return 0;
    const int64_t end = FPosition + Count;
    // With size 10 and position 20, writing 5 bytes makes 10 to 19 zero and the size 25. When the
    // position is not past the end, the gap is empty.
    if (end > FSize) {
        Reserve(end);
        // A write past the end leaves a gap that reads as zero.
        Zero(FSize, FPosition);
        FSize = end;
    }
    std::memcpy(FData + FPosition, Buffer, static_cast<size_t>(Count));
    // Outside the branch above because SetSize can have grown FSize past FUntouched, so a write
    // inside the stream may be the first to reach these bytes.
    FUntouched = std::max(FUntouched, end);
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t target = Offset;
    if (Origin == TSeekOrigin::soCurrent)
        target += FPosition;
    else if (Origin == TSeekOrigin::soEnd)
        target += FSize;
    // A target before the start becomes 0; one past the end is kept, and nothing grows until a
    // write.
    FPosition = std::max<int64_t>(target, 0);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    NewSize = std::max<int64_t>(NewSize, 0);
    // Shrinking keeps the block and FUntouched, so the bytes cut off are cleared if the stream
    // grows over them again.
    if (NewSize > FSize) {
        Reserve(NewSize);
        Zero(FSize, NewSize);
    }
    FSize = NewSize;
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear() {
    if (FData != nullptr)
        ::munmap(FData, static_cast<size_t>(FCapacity));
    FData = nullptr;
    FCapacity = FSize = FPosition = FUntouched = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    SetSize(size);
    FPosition = 0;
    for (int64_t done = 0; done < size;) {
        const int32_t piece = PieceOf(size - done);
        file.ReadBuffer(FData + done, piece);
        done += piece;
    }
    // The reads went straight into the block, past Write, so the mark is raised here.
    FUntouched = std::max(FUntouched, size);
}

// The position is neither used nor moved, and an empty stream leaves an empty file.
void TMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream file(FileName, fmCreate);
    for (int64_t done = 0; done < FSize;) {
        const int32_t piece = PieceOf(FSize - done);
        file.WriteBuffer(FData + done, piece);
        done += piece;
    }
}
