// TVorbisOut: the Ogg Vorbis encoder output (libvorbis analysis in quality or managed-bitrate mode, libogg
// pages into a file or a caller's stream), with TVorbisBitRate and its bit rates.
#pragma once

#include "pipeline/audio_output.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Ordinals rise with the bit rate; the setters compare them.
enum TVorbisBitRate {
    bbrAutoSelect = 0,
    bbr45 = 1,
    bbr48 = 2,
    bbr56 = 3,
    bbr64 = 4,
    bbr80 = 5,
    bbr96 = 6,
    bbr112 = 7,
    bbr128 = 8,
    bbr144 = 9,
    bbr160 = 10,
    bbr192 = 11,
    bbr224 = 12,
    bbr256 = 13,
    bbr320 = 14,
    bbr499 = 15,
};

// Bits per second of Value; -1 for bbrAutoSelect (not set).
int32_t BitrateOfVorbisBitRate(TVorbisBitRate Value);

class TVorbisOut : public TAudioFileOut {
public:
    explicit TVorbisOut(TComponent* AOwner);
    ~TVorbisOut() override;

    // Quality in quality mode (0.00 to 1.00); a value the encoder refuses fails the run at its start.
    float Compression() const noexcept { return FCompression; }
    void SetCompression(float Value);
    // NAME=VALUE lines written into the stream's comment header; cleared when a run ends, so they are set
    // again before every run. Change them only while the output is idle.
    std::vector<std::string>& Comments() noexcept { return FComments; }
    void SetComments(const std::vector<std::string>& Value);
    TVorbisBitRate DesiredMaximumBitrate() const noexcept { return FDesiredMaximumBitrate; }
    // Taken only in managed mode, and only bbrAutoSelect or a value not below the nominal bit rate.
    void SetDesiredMaximumBitrate(TVorbisBitRate Value);
    // bbrAutoSelect selects quality mode. Pulls the minimum down and the maximum up to the new value.
    TVorbisBitRate DesiredNominalBitrate() const noexcept { return FDesiredNominalBitrate; }
    void SetDesiredNominalBitrate(TVorbisBitRate Value);
    TVorbisBitRate MinimumBitrate() const noexcept { return FMinimumBitrate; }
    // Taken only when not above the nominal bit rate.
    void SetMinimumBitrate(TVorbisBitRate Value);
    int32_t Serial() const noexcept { return FSerial; }
    void SetSerial(int32_t Value);

    // Stores the value: foAppend writes the new stream after the destination's last byte.
    void SetFileMode(TFileOutputMode Value) override;

    TAcceptedInput AcceptedInput() const override;

protected:
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;
    void CheckInput(TAudioInput& Input) override;
    void OpenDestination(bool& Created) override;
    void ConfigureRun(TAudioInput& Input) override;
    void UndoStart() override;

private:
    // The library records of one run, valid from PrepareOutput to CloseOutput.
    struct TVorbisState {
        ogg_stream_state Stream;
        ogg_page Page;
        ogg_packet Packet;
        vorbis_info Info;
        vorbis_comment Comment;
        vorbis_dsp_state Dsp;
        vorbis_block Block;
        ogg_packet Header;
        ogg_packet HeaderComment;
        ogg_packet HeaderCode;
    };
    // How far PrepareOutput got, so that releasing undoes exactly that, once.
    enum TRunStage { rsNone, rsDestination, rsInfo, rsEncoder };

    void SetUpEncoder(int32_t Channels, int32_t SampleRate);
    void AddComments();
    void WritePage();
    // Feeds the first Frames sample frames of PcmBlock to the analysis.
    void AnalyseBlock(int32_t Frames);
    void DrainEncoder();
    void ReleaseRun();

    static constexpr int32_t PcmBlockSize = 65536;

    std::array<uint8_t, PcmBlockSize> PcmBlock;
    std::vector<std::string> FComments;
    int32_t FSerial = 0;
    TVorbisBitRate FDesiredMaximumBitrate = bbrAutoSelect;
    TVorbisBitRate FDesiredNominalBitrate = bbrAutoSelect;
    TVorbisBitRate FMinimumBitrate = bbrAutoSelect;
    TVorbisState VorbisState{};
    float FCompression = 0.2f;
    bool EndOfStream = false;

    TRunStage FStage = rsNone;
    // Frame layout fixed when the encoder was set up; an input swapped in later cannot change it.
    int32_t FChannels = 0;
};
