#include "codecs/vorbis_in.h"

#include "codecs/bindings/codec_libraries.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

std::string RefusalReason(int Result) {
    switch (Result) {
    case OV_ENOTVORBIS:
        return "is not Ogg Vorbis data";
    case OV_EVERSION:
        return "has an unsupported Vorbis version";
    case OV_EBADHEADER:
        return "has damaged Vorbis headers";
    case OV_EREAD:
        return "could not be read";
    default:
        return "cannot be decoded";
    }
}

} // namespace

TVorbisIn::TVorbisIn(TComponent* AOwner) : TAudioFileIn(AOwner) {
    if (!Designing())
        CheckVorbisLibraries();
}

// Only a component destroyed in the middle of a run is still open here.
TVorbisIn::~TVorbisIn() {
    if (OpenCount > 0)
        ResetInput();
}

void TVorbisIn::ForgetParameters() {
    FileBitsPerSample = 0;
    FileChannels = 0;
    FileSampleRate = 0;
    TotalSamples = 0;
    FSize = 0;
}

void TVorbisIn::OpenSource() {
    if (OpenCount != 0) {
        ++OpenCount;
        return;
    }
    EndOfFile = false;
    if (StreamAssigned()) {
        FSource = FStream;
    } else {
        try {
            FFile = std::make_unique<TFileStream>(FileName(), fmOpenRead | fmShareDenyWrite);
        } catch (const EStreamError& E) {
            FOpenFailure = E.Message();
            ForgetParameters();
            return;
        }
        FSource = FFile.get();
    }
    const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    const int result = VorbisFile::ov_open_callbacks(this, &FDecoder, nullptr, 0, callbacks);
    if (result != 0) {
        // A refused stream is left to the caller by the library, so it is given back here.
        ReleaseStream();
        FOpenFailure =
            (StreamAssigned() ? std::string("The Ogg Vorbis stream") : "The file \"" + FileName() + "\"") +
            " " + RefusalReason(result);
        ForgetParameters();
        return;
    }
    const vorbis_info* info = VorbisFile::ov_info(&FDecoder, -1);
    FileChannels = info->channels;
    FileSampleRate = static_cast<int32_t>(info->rate);
    FileBitsPerSample = 16;
    TotalSamples = Wrap32(VorbisFile::ov_pcm_total(&FDecoder, -1));
    FSize = MulWrap32(MulWrap32(TotalSamples, 2), FileChannels);
    CurrentSection = -1;
    ++OpenCount;
}

void TVorbisIn::CloseSource() {
    // ov_clear gives the stream back through the close callback.
    if (OpenCount == 1)
        VorbisFile::ov_clear(&FDecoder);
    if (OpenCount > 0)
        --OpenCount;
}

void TVorbisIn::SeekToSample(int64_t Frame) {
    OpenSource();
    if (OpenCount == 0)
        return;
    VorbisFile::ov_pcm_seek(&FDecoder, Frame);
    CloseSource();
}

void TVorbisIn::BeginReading() {
    std::lock_guard lock(FOpenLock);
    TAudioFileIn::BeginReading();
    if (OpenCount == 0) {
        FBusy = false;
        throw EAudioException(FOpenFailure);
    }
}

void TVorbisIn::FillBuffer() {
    const int64_t size = Size();
    const int64_t position = Position();
    // The library hands out whole frames only and refuses a room smaller than one: with 3, 5 or 6 channels
    // the buffer is not a whole number of frames, so fill only what whole frames take.
    const int32_t frameBytes = 2 * std::max<int32_t>(FileChannels, 1);
    const int32_t limit = ReadBufferSize - ReadBufferSize % frameBytes;
    while (BufferEnd < limit) {
        const long n = VorbisFile::ov_read(&FDecoder, reinterpret_cast<char*>(FReadBuffer.data()) + BufferEnd,
                                           limit - BufferEnd, 0, 2, 1, &CurrentSection);
        // A gap (a lost or damaged page) is reported once; the audio after it still decodes.
        if (n == OV_HOLE)
            continue;
        if (n <= 0) {
            EndOfFile = true;
            return;
        }
        BufferEnd += static_cast<int32_t>(n);
        if (position + BufferEnd >= size) {
            BufferEnd = static_cast<int32_t>(std::max<int64_t>(size - position, 0));
            EndOfFile = true;
            return;
        }
    }
}

int32_t TVorbisIn::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    if (!Busy())
        throw EAudioException("The Stream is not opened");
    if (BufferStart > BufferEnd) {
        BufferStart = 1;
        BufferEnd = 0;
        if (!EndOfFile)
            FillBuffer();
        // Restart only once the last bytes have been handed out, so no pass loses its tail.
        if (EndOfFile && BufferEnd == 0 && Loop()) {
            std::lock_guard lock(FOpenLock);
            EndReading();
            BeginReading();
            EndOfFile = false;
            FillBuffer();
        }
    }
    const int32_t count = std::min(BufferEnd - BufferStart + 1, BufferSize);
    if (count <= 0)
        return 0;
    std::memcpy(Buffer, FReadBuffer.data() + (BufferStart - 1), static_cast<size_t>(count));
    BufferStart += count;
    FPosition.fetch_add(count, std::memory_order_relaxed);
    return count;
}

void TVorbisIn::ReleaseStream() {
    if (FFile)
        FFile.reset();
    else if (FSource != nullptr)
        FSource->SetPosition(0);
    FSource = nullptr;
}

size_t TVorbisIn::ReadCallback(void* Destination, size_t ElementSize, size_t Count, void* Source) {
    auto* self = static_cast<TVorbisIn*>(Source);
    if (ElementSize == 0 || self->FSource == nullptr)
        return 0;
    const size_t wanted =
        std::min(ElementSize * Count, static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    const int32_t read = self->FSource->Read(Destination, static_cast<int32_t>(wanted));
    return static_cast<size_t>(read) / ElementSize;
}

// The library only tells success (0) from failure (-1).
int TVorbisIn::SeekCallback(void* Source, ogg_int64_t Offset, int Origin) {
    auto* self = static_cast<TVorbisIn*>(Source);
    if (self->FSource == nullptr || Origin < SEEK_SET || Origin > SEEK_END)
        return -1;
    const TSeekOrigin origin = Origin == SEEK_SET   ? TSeekOrigin::soBeginning
                               : Origin == SEEK_CUR ? TSeekOrigin::soCurrent
                                                    : TSeekOrigin::soEnd;
    return self->FSource->Seek(Offset, origin) < 0 ? -1 : 0;
}

int TVorbisIn::CloseCallback(void* Source) {
    static_cast<TVorbisIn*>(Source)->ReleaseStream();
    return 0;
}

long TVorbisIn::TellCallback(void* Source) {
    auto* self = static_cast<TVorbisIn*>(Source);
    return self->FSource == nullptr ? -1 : static_cast<long>(self->FSource->Position());
}
