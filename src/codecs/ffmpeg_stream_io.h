// TFFmpegStreamIO: libavformat's reading and writing through one of the program's streams, so that FFmpeg
// opens no file itself and an error of the stream reaches the component; and the texts of FFmpeg's errors.
#pragma once

#include "codecs/bindings/avformat_library.h"
#include "platform/streams.h"

#include <exception>
#include <string>

class TFFmpegStreamIO {
public:
    enum TDirection { ioRead, ioWrite };

    // Raises EAudioException when FFmpeg cannot make the context (out of memory).
    TFFmpegStreamIO(TStream& Stream, TDirection Direction);
    ~TFFmpegStreamIO();
    TFFmpegStreamIO(const TFFmpegStreamIO&) = delete;
    TFFmpegStreamIO& operator=(const TFFmpegStreamIO&) = delete;

    AVIOContext* Context() const noexcept { return FContext; }
    // Raises what the stream raised inside a callback, once; none may cross FFmpeg's C frames.
    void RaiseCaught();
    bool Caught() const noexcept { return static_cast<bool>(FCaught); }

private:
    static int ReadPacket(void* Opaque, uint8_t* Buffer, int Size);
    static int WritePacket(void* Opaque, uint8_t* Buffer, int Size);
    static int64_t SeekStream(void* Opaque, int64_t Offset, int Whence);

    TStream& FStream;
    AVIOContext* FContext = nullptr;
    std::exception_ptr FCaught;
};

// Loads FFmpeg's libraries where needed (raising the message of a missing one); the first time, keeps their
// log off the terminal (every failure reaches the user through the component's own message) and caps what
// FFmpeg allocates in one block at FFmpegBlockLimit.
void CheckFFmpeg();

// A size field of a damaged or hostile file must not make FFmpeg take gigabytes; the index of a ten-hour
// audio book in MP4 takes some tens of megabytes.
inline constexpr size_t FFmpegBlockLimit = size_t{256} << 20;

// FFmpeg's text for an error code.
std::string FFmpegErrorText(int Code);
