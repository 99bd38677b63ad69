// TMP3Out, the output that encodes the 16-bit PCM of its input into an MP3 file or stream with LAME, and
// the enumerations of its options.
#pragma once

#include "pipeline/audio_output.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct lame_global_struct;

// Constant bitrates; kbit/s as named.
enum TMP3BitRate {
    br8,
    br16,
    br24,
    br32,
    br40,
    br48,
    br56,
    br64,
    br80,
    br96,
    br112,
    br128,
    br144,
    br160,
    br192,
    br224,
    br256,
    br320
};

// Output sample rates; the ordinals are not in the order of the rates, and sr41kHz is 41000 Hz.
enum TMP3SampleRate { srDefault, sr11kHz, sr22kHz, sr44kHz, sr32kHz, sr41kHz, sr48kHz };

// The ordinals are LAME's own MPEG mode values.
enum class TMP3Mode { STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO };

enum TMP3Quality { ql0, ql1, ql2, ql3, ql4, ql5, ql6, ql7, ql8, ql9 };

class TMP3Out : public TAudioFileOut {
public:
    // Loads LAME; raises EAudioException "lame_enc.dll library could not be loaded." when it is missing.
    explicit TMP3Out(TComponent* AOwner);
    ~TMP3Out() override;

    TMP3BitRate BitRate() const noexcept { return FBitRate; }
    void SetBitRate(TMP3BitRate Value);
    // The tag fields are read when the run ends, on the worker thread.
    std::string Id3TagTitle() const { return Tag(TagTitle); }
    void SetId3TagTitle(const std::string& Value) { SetTag(TagTitle, Value); }
    std::string Id3TagArtist() const { return Tag(TagArtist); }
    void SetId3TagArtist(const std::string& Value) { SetTag(TagArtist, Value); }
    std::string Id3TagAlbum() const { return Tag(TagAlbum); }
    void SetId3TagAlbum(const std::string& Value) { SetTag(TagAlbum, Value); }
    std::string Id3TagYear() const { return Tag(TagYear); }
    void SetId3TagYear(const std::string& Value) { SetTag(TagYear, Value); }
    std::string Id3TagTrack() const { return Tag(TagTrack); }
    void SetId3TagTrack(const std::string& Value) { SetTag(TagTrack, Value); }
    std::string Id3TagComment() const { return Tag(TagComment); }
    void SetId3TagComment(const std::string& Value) { SetTag(TagComment, Value); }
    // A name of the program's genre list reaches the tag as its number; other text is handed over as typed.
    std::string Id3TagGenre() const { return Tag(TagGenre); }
    void SetId3TagGenre(const std::string& Value) { SetTag(TagGenre, Value); }
    TMP3Quality Quality() const noexcept { return FQuality; }
    void SetQuality(TMP3Quality Value);
    TMP3SampleRate SampleRate() const noexcept { return FSampleRate; }
    void SetSampleRate(TMP3SampleRate Value);
    TMP3Mode Mode() const noexcept { return FMode; }
    void SetMode(TMP3Mode Value);
    bool CRC() const noexcept { return FCRC; }
    void SetCRC(bool Value) { FCRC = Value; }
    bool Copyright() const noexcept { return FCopyright; }
    void SetCopyright(bool Value) { FCopyright = Value; }
    bool Original() const noexcept { return FOriginal; }
    void SetOriginal(bool Value) { FOriginal = Value; }
    // Only with EnableVBR; without it the library's own default decides.
    bool WriteVBRHeader() const noexcept { return FWriteVBRHeader; }
    void SetWriteVBRHeader(bool Value) { FWriteVBRHeader = Value; }
    bool EnableVBR() const noexcept { return FEnableVBR; }
    void SetEnableVBR(bool Value) { FEnableVBR = Value; }
    TMP3Quality VBRQuality() const noexcept { return FVBRQuality; }
    void SetVBRQuality(TMP3Quality Value);
    // kbit/s; a run exchanges the two when the maximum is below the minimum.
    int32_t VBRMinBitrate() const noexcept { return FVBRMinBitrate; }
    void SetVBRMinBitrate(int32_t Value) { FVBRMinBitrate = Value; }
    int32_t VBRMaxBitrate() const noexcept { return FVBRMaxBitrate; }
    void SetVBRMaxBitrate(int32_t Value) { FVBRMaxBitrate = Value; }

    TAcceptedInput AcceptedInput() const override;

protected:
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;
    void CheckSetup() override;
    void CheckInput(TAudioInput& Input) override;
    void ConfigureRun(TAudioInput& Input) override;
    void UndoStart() override;

private:
    enum TTagField { TagTitle, TagArtist, TagAlbum, TagYear, TagTrack, TagComment, TagGenre, TagFieldCount };

    std::string Tag(TTagField Field) const;
    void SetTag(TTagField Field, const std::string& Value);
    void Configure(TAudioInput& Input);
    void HandTagToEncoder();
    void FinishStream();
    // Writes the library's finished VBR/Info frame over the placeholder it emitted as the run's first frame.
    void CompleteInfoFrame();
    // Releases whatever a run holds; safe to call in any state.
    void ReleaseRun();

    static constexpr int32_t PcmBlockBytes = 16384;
    // The library's worst case for one call of 8192 samples per channel: 1.25 * 8192 + 7200.
    static constexpr int32_t Mp3BufferSize = 17440;

    TMP3BitRate FBitRate = br128;
    std::array<std::string, TagFieldCount> FTag;
    mutable std::mutex FTagLock;
    TMP3Quality FQuality = ql5;
    TMP3SampleRate FSampleRate = srDefault;
    TMP3Mode FMode = TMP3Mode::STEREO;
    bool FCRC = false;
    bool FCopyright = false;
    bool FOriginal = true;
    bool FWriteVBRHeader = false;
    bool FEnableVBR = false;
    TMP3Quality FVBRQuality = ql5;
    int32_t FVBRMinBitrate = 128;
    int32_t FVBRMaxBitrate = 192;

    std::array<int16_t, PcmBlockBytes / 2> PcmBlock{};
    std::array<unsigned char, Mp3BufferSize> Mp3Buffer{};
    lame_global_struct* EncoderHandle = nullptr;
    int64_t FFirstBytePosition = 0;
    int32_t FChannels = 0;
};
