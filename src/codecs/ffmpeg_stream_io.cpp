/*
 * Lets FFmpeg read, write and seek in a TStream through C callbacks, which get the object back as
 * their opaque pointer. An exception must not unwind through FFmpeg's C code, so the callbacks
 * store it in FCaught and return an error code. RaiseCaught() belongs right after the FFmpeg call,
 * before its result is judged. The one-time setup of the libraries and the text for their error
 * codes are here too.
 */
#include "codecs/ffmpeg_stream_io.h"

#include "codecs/bindings/avutil_library.h"
#include "codecs/bindings/codec_libraries.h"
#include "platform/exceptions.h"

#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

namespace {

constexpr int BufferSize = 64 * 1024;

} // namespace

TFFmpegStreamIO::TFFmpegStreamIO(TStream& Stream, TDirection Direction) : FStream(Stream) {
    auto* buffer = static_cast<unsigned char*>(LibAVUtil::av_malloc(BufferSize));
    if (buffer != nullptr)
        FContext = LibAVFormat::avio_alloc_context(buffer, BufferSize, Direction == ioWrite ? 1 : 0, this,
                                                   Direction == ioRead ? ReadPacket : nullptr,
                                                   Direction == ioWrite ? WritePacket : nullptr, SeekStream);
    // A constructor that throws runs no destructor, so the buffer is freed here; av_freep accepts
    // the null a failed av_malloc leaves.
    if (FContext == nullptr) {
        LibAVUtil::av_freep(&buffer);
        throw EAudioException("FFmpeg's input and output cannot be made: out of memory");
    }
}

TFFmpegStreamIO::~TFFmpegStreamIO() {
    // FFmpeg may have replaced the buffer; the one the context holds now is the one to free.
    LibAVUtil::av_freep(&FContext->buffer);
    // This frees the context but not its buffer, so the buffer has to go first, while the context
    // still points to it.
    LibAVFormat::avio_context_free(&FContext);
}

void TFFmpegStreamIO::RaiseCaught() {
    // The exchange empties FCaught before throwing, so an exception is raised once and a later one
    // can be stored.
    if (FCaught)
        std::rethrow_exception(std::exchange(FCaught, nullptr));
}

int TFFmpegStreamIO::ReadPacket(void* Opaque, uint8_t* Buffer, int Size) {
    auto* self = static_cast<TFFmpegStreamIO*>(Opaque);
    try {
        const int32_t read = self->FStream.Read(Buffer, Size);
        return read > 0 ? read : AVERROR_EOF;
    } catch (...) {
        // The first exception is kept, as FFmpeg may call again after an error and a later failure
        // would hide the cause.
        if (!self->FCaught)
            self->FCaught = std::current_exception();
        return AVERROR(EIO);
    }
}

int TFFmpegStreamIO::WritePacket(void* Opaque, uint8_t* Buffer, int Size) {
    auto* self = static_cast<TFFmpegStreamIO*>(Opaque);
    try {
        self->FStream.WriteBuffer(Buffer, Size);
        return Size;
    } catch (...) {
        if (!self->FCaught)
            self->FCaught = std::current_exception();
        return AVERROR(EIO);
    }
}

int64_t TFFmpegStreamIO::SeekStream(void* Opaque, int64_t Offset, int Whence) {
    auto* self = static_cast<TFFmpegStreamIO*>(Opaque);
    try {
        // AVSEEK_FORCE is a flag that may be added to Whence; left in, it would match no case.
        switch (Whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->FStream.Size();
        case SEEK_SET:
            return self->FStream.Seek(Offset, TSeekOrigin::soBeginning);
        case SEEK_CUR:
            return self->FStream.Seek(Offset, TSeekOrigin::soCurrent);
        case SEEK_END:
            return self->FStream.Seek(Offset, TSeekOrigin::soEnd);
        default:
            return AVERROR(EINVAL);
        }
    } catch (...) {
        if (!self->FCaught)
            self->FCaught = std::current_exception();
        return AVERROR(EIO);
    }
}

void CheckFFmpeg() {
    CheckFFmpegLibraries();
    static std::once_flag configured;
    std::call_once(configured, [] {
        LibAVUtil::av_log_set_level(AV_LOG_QUIET);
        LibAVUtil::av_max_alloc(FFmpegBlockLimit);
    });
}

std::string FFmpegErrorText(int Code) {
    std::array<char, 128> text{};
    // A negative result means FFmpeg has no description for the code, so its number is shown.
    if (LibAVUtil::av_strerror(Code, text.data(), text.size()) < 0)
        return "error " + std::to_string(Code);
    return text.data();
}
