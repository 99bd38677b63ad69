// TStagingStream: the WAV data one stage of a route writes and the next reads back. It is held in memory up
// to a bound and goes on in a temporary file past it, so a conversion's memory does not grow with the
// length of its file. The file never has a name that outlives its making: nothing is left behind however
// the route or the program ends, and its space is freed when the stream goes.
#pragma once

#include "platform/streams.h"

#include <cstdint>
#include <string>

class TStagingStream : public TStream {
public:
    static constexpr int64_t DefaultMemoryBound = int64_t{64} << 20;

    // Folder holds the temporary file once the data outgrows MemoryBound bytes.
    explicit TStagingStream(std::string Folder, int64_t MemoryBound = DefaultMemoryBound);
    ~TStagingStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    // A write that cannot go on in the file moves nothing; LastError tells why.
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Raises EWriteError when the file cannot be made or sized.
    void SetSize(int64_t NewSize) override;
    int64_t Size() override;
    int LastError() const override { return FLastError; }

    // Whether the data has moved into the temporary file.
    bool Spilled() const noexcept { return FFile >= 0; }

private:
    // Moves what memory holds into a new temporary file; false (with FLastError) when it cannot.
    bool Spill();

    const std::string FFolder;
    const int64_t FMemoryBound;
    TMemoryStream FMemory;
    int FFile = -1;
    // The file's position and size, once spilled.
    int64_t FPosition = 0;
    int64_t FSize = 0;
    int FLastError = 0;
};
