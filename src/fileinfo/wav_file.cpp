/*
 * Turns the fields found by a WAV header walk into the values the file list shows. ReadFileInfo
 * clears the object, has ReadWaveHeader fill a TWaveHeader and lets RefusalOf judge it; only a
 * header without a refusal is copied into the members. PlayTime and FormatName work from those
 * stored members and do not open the file again.
 */
#include "fileinfo/wav_file.h"

#include "fileinfo/wave_chunks.h"

#include <exception>

namespace {

// The channel count the list's field holds.
constexpr uint32_t MaxChannels = 255;

bool IsSampleCoding(uint16_t Coding) {
    return Coding == WAVE_FORMAT_PCM || Coding == WAVE_FORMAT_IEEE_FLOAT || Coding == WAVE_FORMAT_ALAW ||
           Coding == WAVE_FORMAT_MULAW;
}

// The order of the tests matters: a walk that stops early leaves the later fields at their
// defaults, so the earliest failure has to be named first. A "data" chunk met before "fmt " ends
// the walk with both flags false and gets the "fmt " message.
std::string RefusalOf(const TWaveHeader& Header) {
    if (!Header.WaveFound)
        return "no RIFF WAVE header in its first " + std::to_string(TRiffChunkWalk::LeadLimit) + " bytes";
    if (Header.ChunkLimitReached)
        return "more than " + std::to_string(TRiffChunkWalk::ChunkLimit) + " chunks before its audio data";
    if (!Header.DataFound)
        return Header.FormatFound ? "no \"data\" chunk" : "no \"fmt \" chunk before its audio data";
    // The upper bound keeps the later cast to uint8_t exact; 256 channels would become 0.
    if (Header.Channels() == 0 || Header.Channels() > MaxChannels)
        return "a header that gives " + std::to_string(Header.Channels()) + " channels";
    if (Header.SampleRate() == 0)
        return "a header that gives a sampling rate of 0 Hz";
    if (Header.BlockAlign() == 0 && IsSampleCoding(Header.CodingTag()))
        return "a header that gives a block align of 0";
    return {};
}

} // namespace

void TWAVfile::Reset() {
    *this = TWAVfile();
}

bool TWAVfile::ReadFileInfo(const std::string& FileName) {
    // An object used for a second file must not keep values of the first; after a failed or
    // refused read the numbers stay 0.
    Reset();
    TWaveHeader header;
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        header = ReadWaveHeader(file);
    } catch (const std::exception&) {
        return false;
    }
    FRefusalReason = RefusalOf(header);
    if (!FRefusalReason.empty())
        return true;
    FIsValid = true;
    const uint16_t coding = header.CodingTag();
    // An extensible file is named by its sub-format; one of an unknown sub-format keeps its own tag.
    FFormatTag = coding != 0 ? coding : header.FormatTag();
    FChannelCount = static_cast<uint8_t>(header.Channels());
    FSampleRate = header.SampleRate();
    FByteRate = header.ByteRate();
    FHeaderLength = static_cast<uint64_t>(header.DataStart);
    FDataBytes = static_cast<uint64_t>(header.DataBytes);
    FDeclaredFileSize = header.DeclaredFileSize();
    // The switch takes the coding, not FFormatTag: an unknown sub-format gives 0 and lands in the
    // default case.
    switch (coding) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        // Whole frames of the data the file holds; a block align of 0 leaves the byte rate to estimate.
        FFrameCount = header.BlockAlign() == 0 ? 0 : FDataBytes / header.BlockAlign();
        break;
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_DVI_ADPCM:
        // The count the reader delivers: "fact"'s, bounded by the blocks the data holds.
        FFrameCount = static_cast<uint64_t>(AdpcmFrames(header));
        break;
    default:
        FFrameCount = header.StatedFrames();
        break;
    }
    return true;
}

double TWAVfile::PlayTime() const {
    if (!FIsValid)
        return 0;
    // 441000 frames at 44100 Hz give 10 s; without a frame count, 160000 bytes at 16000 bytes per
    // second give the same.
    if (FFrameCount != 0 && FSampleRate != 0)
        return static_cast<double>(FFrameCount) / FSampleRate;
    if (FByteRate != 0)
        return static_cast<double>(FDataBytes) / FByteRate;
    return 0;
}

std::string TWAVfile::FormatName() const {
    switch (FFormatTag) {
    case 1:
        return "Windows PCM";
    case 2:
        return "Microsoft ADPCM";
    case 6:
        return "A-LAW";
    case 7:
        return "MU-LAW";
    case 17:
        return "DVI/IMA ADPCM";
    case 85:
        return "MPEG Layer III";
    default:
        return {};
    }
}
