#include "fileinfo/wav_file.h"

#include "fileinfo/wave_chunks.h"

#include <exception>

void TWAVfile::Reset() {
    *this = TWAVfile();
}

bool TWAVfile::ReadFileInfo(const std::string& FileName) {
    Reset();
    TWaveHeader header;
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        header = ReadWaveHeader(file);
    } catch (const std::exception&) {
        return false;
    }
    if (!header.DataFound || header.Channels() == 0)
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
