// MPEG layer 3 data in a WAV file is decoded while it is read, frame by frame, from the data chunk of the
// source. This is the one place that set-up, its reading and its undoing live.
#include "wav/wave_converter.h"
#include "wav/wave_in.h"

#include <algorithm>
#include <cstring>

namespace {

// The chunk IDs as the compression manager's loader takes them, byte for byte: "RIFF" and "WAVE" at the
// start of the stream, a "fmt " chunk and the "data" chunk the walk found.
bool ExactLayout(TStream& Source, const TWaveHeader& Header) {
    std::array<uint8_t, 12> riff{};
    Source.SetPosition(0);
    if (Source.Read(riff.data(), 12) != 12 || std::memcmp(&riff[0], "RIFF", 4) != 0 ||
        std::memcmp(&riff[8], "WAVE", 4) != 0)
        return false;
    Source.SetPosition(0);
    TRiffChunkWalk walk(Source);
    if (!walk.Start())
        return false;
    bool format = false;
    for (TRiffChunk chunk; walk.Next(chunk);) {
        if (chunk.SizePos == Header.DataSizePos)
            return format && std::memcmp(chunk.Id.data(), "data", 4) == 0;
        format = format || std::memcmp(chunk.Id.data(), "fmt ", 4) == 0;
    }
    return false;
}

// The PCM frames the file states: the "fact" (or "ds64") count, else its data over the byte rate; -1 when
// it states neither.
int64_t StatedPcmFrames(const TWaveHeader& Header) {
    if (Header.StatedFrames() != 0)
        return static_cast<int64_t>(std::min<uint64_t>(Header.StatedFrames(), INT64_MAX / 16));
    if (Header.ByteRate() == 0)
        return -1;
    return static_cast<int64_t>(static_cast<__int128>(Header.DataBytes) * Header.SampleRate() /
                                Header.ByteRate());
}

} // namespace

void TWaveIn::SetUpAcmSource(const TWaveHeader& Header) {
    // A source that cannot be converted is refused when its run begins, with the reason.
    const std::string reason = "The MPEG layer 3 audio of this WAV file could not be decoded";
    try {
        TWaveConverter::TFormatRecord source{};
        TWaveConverter::TFormatRecord pcm{};
        PutLE16(pcm.data(), WAVE_FORMAT_PCM);
        // A record longer than the compression manager's room is no format it knows.
        if (Header.FormatSize > source.size() || !ExactLayout(*FSource, Header))
            return Refuse(reason);
        std::copy_n(Header.Format.begin(), std::min<size_t>(Header.FormatSize, Header.Format.size()),
                    source.begin());
        if (acmFormatSuggest(source.data(), pcm.data(), TWaveConverter::FormatRecordSize,
                             ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR)
            return Refuse(reason);
        FileChannels = GetLE16(&pcm[2]);
        FileSampleRate = static_cast<int32_t>(GetLE32(&pcm[4]));
        FileBitsPerSample = 16;
        BlockAlign = static_cast<uint16_t>(2 * FileChannels);
        FMpegBytes = Header.DataBytes;
        const int64_t frames = StatedPcmFrames(Header);
        SetFrames(std::max<int64_t>(frames, 0), 2);
        if (frames < 0)
            FSize = -1;
        RestartAcmDecode();
        if (!FMpegPcm->HasAudio()) {
            UndoAcmSource();
            return Refuse(reason);
        }
    } catch (...) {
        // Not passed on: the open ends with the source that was walked, which is refused.
        UndoAcmSource();
        return Refuse(reason);
    }
    FWavType = wtACM;
}

void TWaveIn::RestartAcmDecode() {
    FMpegPcm.reset();
    FSkipBytes = 0;
    FSource->SetPosition(DataStart);
    FMpegPcm = std::make_unique<TMpegToPcm>(
        static_cast<uint32_t>(FileSampleRate), static_cast<uint16_t>(FileChannels),
        [this, left = FMpegBytes](uint8_t* Buffer, int32_t Count) mutable {
            int32_t done = 0;
            const auto wanted = static_cast<int32_t>(std::min<int64_t>(Count, left));
            while (done < wanted) {
                const int32_t got = FSource->Read(Buffer + done, wanted - done);
                if (got <= 0)
                    break;
                done += got;
            }
            left -= done;
            return done;
        });
}

int32_t TWaveIn::DecodeAcmPcm(int64_t Left) {
    while (FSkipBytes > 0) {
        const int32_t n = FMpegPcm->Read(DataBuffer.data(),
                                         static_cast<int32_t>(std::min<int64_t>(FSkipBytes, DataBufferSize)));
        if (n == 0)
            return 0;
        FSkipBytes -= n;
    }
    if (Left <= 0)
        return 0;
    return FMpegPcm->Read(DataBuffer.data(), static_cast<int32_t>(std::min<int64_t>(Left, DataBufferSize)));
}

void TWaveIn::UndoAcmSource() {
    FMpegPcm.reset();
}
