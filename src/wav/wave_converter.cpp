#include "wav/wave_converter.h"

#include "fileinfo/wave_header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int64_t Piece = int64_t{1} << 30;

// Reads up to Count bytes in pieces that one read can take; returns how many came.
int64_t ReadUpTo(TStream& Stream, uint8_t* Bytes, int64_t Count) {
    int64_t done = 0;
    while (done < Count) {
        const auto wanted = static_cast<int32_t>(std::min(Count - done, Piece));
        const int32_t got = std::max(Stream.Read(Bytes + done, wanted), 0);
        done += got;
        if (got < wanted)
            break;
    }
    return done;
}

void WriteAll(TStream& Stream, const uint8_t* Bytes, int64_t Count) {
    for (int64_t done = 0; done < Count; done += Piece)
        Stream.WriteBuffer(Bytes + done, static_cast<int32_t>(std::min(Count - done, Piece)));
}

// What one conversion holds, released on every path; the normal path releases it itself to see the results.
struct TConversion {
    HACMSTREAM Stream = nullptr;
    ACMSTREAMHEADER Header{};
    std::unique_ptr<uint8_t, decltype(&std::free)> Buffer{nullptr, &std::free};

    ~TConversion() {
        if ((Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0)
            acmStreamUnprepareHeader(Stream, &Header, 0);
        if (Stream != nullptr)
            acmStreamClose(Stream, 0);
    }
};

} // namespace

TWaveConverter::TWaveConverter() {
    acmMetrics(ACM_METRIC_MAX_SIZE_FORMAT, &MaxFormatBytes);
}

const uint8_t* TWaveConverter::Window(TStream& Stream, int64_t Start, int64_t Offset) {
    if (Offset < FBlockOffset || Offset + 8 > FBlockOffset + FBlockLength) {
        Stream.SetPosition(Start + Offset);
        FBlockOffset = Offset;
        FBlockLength = std::max(Stream.Read(FBlock.data(), static_cast<int32_t>(FBlock.size())), 0);
        // A stream that holds less than its size says reads as zeros.
        std::fill(FBlock.begin() + std::min(FBlockLength, 8), FBlock.begin() + 8, 0);
    }
    return FBlock.data() + (Offset - FBlockOffset);
}

void TWaveConverter::LoadRiffStream(TStream& Stream) {
    const int64_t start = Stream.Position();
    std::array<uint8_t, 12> riff{};
    Stream.Read(riff.data(), 8);
    Stream.Read(riff.data() + 8, 4);
    if (std::memcmp(&riff[0], "RIFF", 4) != 0 || std::memcmp(&riff[8], "WAVE", 4) != 0)
        return;

    const int64_t length = Stream.Size() - start;
    FBlockLength = 0;
    // count stands after the last byte taken; each window starts one byte after the previous one, or 7
    // bytes before the end of a body that was read.
    int64_t count = 12;
    while (count < length - 1) {
        count -= 7;
        const uint8_t* window = Window(Stream, start, count);
        count += 8;
        const uint32_t size = GetLE32(window + 4);
        const int64_t held = std::min<int64_t>(size, length - count);
        if (std::memcmp(window, "fmt ", 4) == 0) {
            SourceFormat.fill(0);
            // A body longer than the record is not taken: no PCM format is suggested for an empty record.
            if (size <= FormatRecordSize) {
                Stream.SetPosition(start + count);
                count += ReadUpTo(Stream, SourceFormat.data(), size);
            } else {
                count += held;
            }
        } else if (std::memcmp(window, "fact", 4) == 0) {
            count += held;
        } else if (std::memcmp(window, "data", 4) == 0 && size > 0) {
            // What the stream holds, whatever size the chunk claims.
            Clear();
            SetSize(held);
            Stream.SetPosition(start + count);
            const int64_t got = ReadUpTo(Stream, Memory(), held);
            SetSize(got);
            count += got;
        }
    }
    SetPosition(0);
}

MMRESULT TWaveConverter::ConvertToPcm() {
    if (Size() > std::numeric_limits<uint32_t>::max())
        return MMSYSERR_INVALPARAM;
    TConversion conversion;
    MMRESULT result =
        acmStreamOpen(&conversion.Stream, SourceFormat.data(), PcmFormat.data(), ACM_STREAMOPENF_NONREALTIME);
    if (result != MMSYSERR_NOERROR)
        return result;
    uint32_t length = 0;
    result = acmStreamSize(conversion.Stream, static_cast<uint32_t>(Size()), &length, ACM_STREAMSIZEF_SOURCE);
    if (result != MMSYSERR_NOERROR)
        return result;
    // The size allows for the shortest frames there can be; the pages of it that the decode never writes
    // to are never taken from the system.
    length = std::min(length, MaxPcmBytes);
    conversion.Buffer.reset(static_cast<uint8_t*>(std::calloc(std::max<uint32_t>(length, 1), 1)));
    if (!conversion.Buffer)
        return MMSYSERR_NOMEM;

    ACMSTREAMHEADER& header = conversion.Header;
    header.cbStruct = sizeof(ACMSTREAMHEADER);
    header.pbSrc = Memory();
    header.cbSrcLength = static_cast<uint32_t>(Size());
    header.pbDst = conversion.Buffer.get();
    header.cbDstLength = length;
    result = acmStreamPrepareHeader(conversion.Stream, &header, 0);
    if (result == MMSYSERR_NOERROR)
        result = acmStreamConvert(conversion.Stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
    if (result == MMSYSERR_NOERROR)
        result = acmStreamUnprepareHeader(conversion.Stream, &header, 0);
    if (result != MMSYSERR_NOERROR)
        return result;
    result = acmStreamClose(conversion.Stream, 0);
    conversion.Stream = nullptr;
    if (result != MMSYSERR_NOERROR)
        return result;

    std::copy_n(PcmFormat.begin(), std::min(MaxFormatBytes, FormatRecordSize), SourceFormat.begin());
    // Only the PCM produced: the rest of the allowance is not audio.
    Clear();
    SetSize(header.cbDstLengthUsed);
    std::copy_n(conversion.Buffer.get(), header.cbDstLengthUsed, Memory());
    return MMSYSERR_NOERROR;
}

void TWaveConverter::SaveRiffStream(TStream& Stream) {
    TWaveFormatFields format;
    format.FormatTag = GetLE16(&SourceFormat[0]);
    format.Channels = GetLE16(&SourceFormat[2]);
    format.SampleRate = GetLE32(&SourceFormat[4]);
    format.ByteRate = GetLE32(&SourceFormat[8]);
    format.BlockAlign = GetLE16(&SourceFormat[12]);
    format.BitsPerSample = GetLE16(&SourceFormat[14]);
    TWaveHeaderWriter header(format);
    // Sized once: the image is the largest block of the set-up and should not grow in steps.
    Stream.SetSize(44 + Size());
    header.Write(Stream, Size(), 0);
    WriteAll(Stream, Memory(), Size());
    Stream.SetPosition(8);
}
