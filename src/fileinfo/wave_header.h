// TWaveHeaderWriter: the one writer of the RIFF WAVE headers the program makes, with named fields. It writes
// the header when a file starts and patches its sizes when it ends (or after an append), and turns the file
// into RF64 (a "ds64" chunk in the place of a "JUNK" one) when the data outgrows RIFF's 32-bit sizes.
#pragma once

#include "fileinfo/wave_chunks.h"
#include "platform/streams.h"

#include <cstdint>

// The "fmt " fields of the headers written: PCM (WAVE_FORMAT_EXTENSIBLE with its channel mask for more than
// two channels) and IMA ADPCM.
struct TWaveFormatFields {
    uint16_t FormatTag = WAVE_FORMAT_PCM;
    uint16_t Channels = 2;
    uint32_t SampleRate = 44100;
    uint32_t ByteRate = 176400;
    uint16_t BlockAlign = 4;
    uint16_t BitsPerSample = 16;
    // IMA ADPCM only.
    uint16_t SamplesPerBlock = 0;
    // WAVE_FORMAT_EXTENSIBLE only: the speakers of the channels, and the format its sub-format GUID names.
    uint32_t ChannelMask = 0;
    uint16_t SubFormat = WAVE_FORMAT_PCM;

    // PCM (or IEEE float) of that shape; more than two channels or more than 16 bits are written as
    // WAVE_FORMAT_EXTENSIBLE with ChannelMask. The shape's frame must fit the 16-bit block align.
    static TWaveFormatFields Pcm(int32_t Channels, int32_t SampleRate, int32_t BitsPerSample,
                                 uint32_t ChannelMask = 0, bool Float = false);
    static TWaveFormatFields ImaAdpcm(int32_t Channels, int32_t SampleRate, int32_t BlockSize,
                                      int32_t SamplesPerBlock);
};

class TWaveHeaderWriter {
public:
    // Data sizes from which a new header keeps room for "ds64" before it is known whether they fit.
    static constexpr int64_t Rf64Room = (int64_t{1} << 32) - (int64_t{64} << 20);

    // A header of that format, to be written.
    explicit TWaveHeaderWriter(const TWaveFormatFields& Format);
    // The size fields of an existing file, as the chunk walk found them, to be patched after appending.
    explicit TWaveHeaderWriter(const TWaveHeader& Existing);

    // Writes the header at the stream's position for DataSize bytes of data (-1 when not known: the size
    // field then reads all bits set) and Frames frames (the IMA "fact" count). Sizes that will not fit 32
    // bits get room for "ds64" as a "JUNK" chunk.
    void Write(TStream& Stream, int64_t DataSize, int64_t Frames);
    // Sets the sizes for DataSize bytes of data and Frames frames (IMA ADPCM), and leaves the stream at the
    // end of the data. Sizes beyond 32 bits make the file RF64, in the room kept for it or, where none was
    // kept, in room made by moving the data.
    void Patch(TStream& Stream, int64_t DataSize, int64_t Frames);

    // The bytes of the header, and where its data starts.
    int64_t HeaderSize() const { return FDataStart - FHeaderPos; }
    int64_t DataStart() const { return FDataStart; }

private:
    // Moves everything from the "fmt " chunk on by the size of a "ds64" chunk and puts one there.
    void MakeRoomForDs64(TStream& Stream, int64_t End);

    TWaveFormatFields FFormat;
    bool FIma = false;
    int64_t FHeaderPos = -1;
    int64_t FRiffSizePos = -1;
    int64_t FDs64Pos = -1; // the body of "JUNK" or "ds64"
    int64_t FFactValuePos = -1;
    int64_t FDataSizePos = -1;
    int64_t FDataStart = -1;
};
