// Byte streams: the abstract TStream, files (TFileStream) and contiguous in-memory data (TMemoryStream).
// A stream handed to a component is never freed by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Both transfer at most Count bytes and return how many moved (0 at the end or on failure).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual void SetSize(int64_t NewSize) = 0;
    virtual int64_t Size();
    // errno of the last failed Read or Write, 0 when none failed or the stream has no such reason.
    virtual int LastError() const { return 0; }

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }

    // Raise EReadError / EWriteError when fewer than Count bytes move.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);
    // Copies Count bytes from Source's position (all of Source from its start when Count is 0).
    int64_t CopyFrom(TStream& Source, int64_t Count);
};

// File open modes; a share mode may be or-ed to one of the access modes.
enum : uint32_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyNone = 0x0040,
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError (or EFCreateError for fmCreate) with the file system's reason.
    TFileStream(const std::string& FileName, uint32_t Mode);
    ~TFileStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int64_t Size() override;

    const std::string& FileName() const { return FFileName; }
    int LastError() const override { return FLastError; }

private:
    std::string FFileName;
    int FHandle = -1;
    int FLastError = 0;
};

// Contiguous memory in an anonymous mapping of its own: it grows by remapping, without copying the data or
// holding two blocks at once, and pages are committed only when written, so a generous SetSize costs address
// space, not memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // New bytes read as zero. Raises EStreamError when the memory cannot be had.
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return FSize; }

    uint8_t* Memory() { return FData; }
    const uint8_t* Memory() const { return FData; }
    void Clear();
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

private:
    void Reserve(int64_t Bytes);
    // Makes [From, To) zero where it may hold old bytes.
    void Zero(int64_t From, int64_t To);

    uint8_t* FData = nullptr;
    int64_t FCapacity = 0;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    // Everything from here to the capacity has never been written since it was mapped: it is zero.
    int64_t FUntouched = 0;
};
