// TVorbisIn: the Ogg Vorbis source, decoding a file or a caller's stream into 16-bit interleaved PCM through
// libvorbisfile, which reads the bytes through the component's own callbacks.
#pragma once

#include "codecs/bindings/vorbisfile_library.h"
#include "pipeline/audio_input.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TVorbisIn : public TAudioFileIn {
public:
    explicit TVorbisIn(TComponent* AOwner);
    ~TVorbisIn() override;

    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    // Raises EAudioException when the source cannot be opened or decoded, so a run over it fails.
    void BeginReading() override;

protected:
    // A source that cannot be opened or that libvorbisfile refuses is not counted as open and reports
    // 0 for every parameter.
    void OpenSource() override;
    void CloseSource() override;
    void SeekToSample(int64_t Frame) override;

private:
    static size_t ReadCallback(void* Destination, size_t ElementSize, size_t Count, void* Source);
    static int SeekCallback(void* Source, ogg_int64_t Offset, int Origin);
    static int CloseCallback(void* Source);
    static long TellCallback(void* Source);

    // Gives the stream back: a file opened here is closed, an assigned stream is rewound for the next
    // opening.
    void ReleaseStream();
    void ForgetParameters();
    // Decodes into the read buffer until it is full, the data ends or the run's Size is reached.
    void FillBuffer();

    static constexpr int32_t ReadBufferSize = 8192;

    std::array<uint8_t, ReadBufferSize> FReadBuffer;
    OggVorbis_File FDecoder{};
    int CurrentSection = -1;
    bool EndOfFile = false;
    // The stream this opening reads: the assigned one, or FFile.
    TStream* FSource = nullptr;
    std::unique_ptr<TStream> FFile;
    // Why the last opening failed, for BeginReading to report.
    std::string FOpenFailure;
};
