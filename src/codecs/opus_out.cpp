#include "codecs/opus_out.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/opus_library.h"
#include "codecs/vorbis_channel_order.h"
#include "platform/byte_fields.h"

#include <opus.h>

#include <utility>

namespace {

constexpr int32_t MaxChannels = 8;
constexpr int32_t Complexity = 10;

std::string ChannelText(int32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " channel" : " channels");
}

} // namespace

TOpusOut::TOpusOut(TComponent* AOwner) : TAudioFileOut(AOwner) {}

TOpusOut::~TOpusOut() {
    TerminateWorker();
}

void TOpusOut::SetBitrate(int32_t Value) {
    if (!Busy() && Value >= 6 && Value <= 510)
        FBitrate = Value;
}

void TOpusOut::SetBitrateMode(TOpusBitrateMode Value) {
    if (!Busy() && Value >= obmVBR && Value <= obmCBR)
        FBitrateMode = Value;
}

void TOpusOut::SetComments(const std::vector<std::string>& Value) {
    if (!Busy())
        FComments = Value;
}

void TOpusOut::SetSerial(int32_t Value) {
    if (!Busy())
        FSerial = Value;
}

void TOpusOut::CheckSetup() {
    CheckOpusOutLibraries();
}

TAcceptedInput TOpusOut::AcceptedInput() const {
    // libopusenc's resampler fails an assertion on rates far below Opus's own, which would end the program:
    // such input goes through the rate converter first.
    TAcceptedInput accepted{
        {16}, MaxChannels, "The Opus encoder takes 16-bit samples in one to eight channels"};
    accepted.MinRate = MinSampleRate;
    accepted.MaxRate = MaxSampleRate;
    accepted.RateRefusal = "The Opus encoder takes sampling rates of " + std::to_string(MinSampleRate) +
                           " to " + std::to_string(MaxSampleRate) + " Hz";
    return accepted;
}

void TOpusOut::ConfigureRun(TAudioInput& Input) {
    EndOfStream = false;
    FChannels = Input.Channels();
    FWroteAudio = false;
    SetUpEncoder(FChannels, Input.SampleRate());
}

void TOpusOut::UndoStart() {
    ReleaseRun();
}

void TOpusOut::SetUpEncoder(int32_t Channels, int32_t SampleRate) {
    FEncoderComments = OpusEnc::ope_comments_create();
    if (FEncoderComments == nullptr)
        throw EAudioException("The Opus comments cannot be made: out of memory");
    for (const std::string& line : FComments)
        if (OpusEnc::ope_comments_add_string(FEncoderComments, line.c_str()) != OPE_OK)
            throw EAudioException("The Opus comment \"" + line + "\" is not of the form NAME=VALUE");
    const OpusEncCallbacks callbacks{WriteCallback, CloseCallback};
    int error = OPE_OK;
    // Mapping family 1 (the Vorbis channel layouts) for more than two channels.
    FEncoder = OpusEnc::ope_encoder_create_callbacks(&callbacks, this, FEncoderComments, SampleRate, Channels,
                                                     Channels > 2 ? 1 : 0, &error);
    if (FEncoder == nullptr)
        throw EAudioException("The Opus encoder cannot be set up for " + std::to_string(SampleRate) +
                              " Hz in " + ChannelText(Channels) + ": " + OpusEnc::ope_strerror(error));
    Check(OpusEnc::ope_encoder_ctl(FEncoder, OPE_SET_SERIALNO(FSerial)), "take its serial number");
    Check(OpusEnc::ope_encoder_ctl(FEncoder, OPUS_SET_BITRATE(FBitrate * 1000)), "take its bitrate");
    Check(OpusEnc::ope_encoder_ctl(FEncoder, OPUS_SET_VBR(FBitrateMode == obmCBR ? 0 : 1)), "take its mode");
    if (FBitrateMode != obmCBR)
        Check(OpusEnc::ope_encoder_ctl(FEncoder, OPUS_SET_VBR_CONSTRAINT(FBitrateMode == obmCVBR ? 1 : 0)),
              "take its mode");
    Check(OpusEnc::ope_encoder_ctl(FEncoder, OPUS_SET_COMPLEXITY(Complexity)), "take its complexity");
    // The headers go out now, as the other outputs write theirs at the start; the library also cannot
    // finish a stream without audio whose headers it has not written.
    Check(OpusEnc::ope_encoder_flush_header(FEncoder), "write its headers");
}

void TOpusOut::Check(int Result, const char* Doing) {
    if (FCallbackError)
        std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    if (Result == OPE_OK)
        return;
    // The encoder's own codes lie below -10; above are those of the codec it passes requests on to.
    const char* reason = Result <= -10 ? OpusEnc::ope_strerror(Result) : Opus::opus_strerror(Result);
    throw EAudioException(std::string("The Opus encoder could not ") + Doing + ": " + reason);
}

bool TOpusOut::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    if (Abort || EndOfStream)
        return false;
    if (ReadWholeFrames(PcmBlock, 2 * FChannels, [this](int32_t Frames) { EncodeBlock(Frames); }))
        return true;
    // The library cannot finish a stream that holds no audio at all (it reads memory it never set and may
    // abort the program), so such a stream gets one silent sample.
    if (!FWroteAudio) {
        FSamples.fill(0);
        Check(OpusEnc::ope_encoder_write(FEncoder, FSamples.data(), 1), "encode");
    }
    // The last packets and the page with the end-of-stream mark.
    Check(OpusEnc::ope_encoder_drain(FEncoder), "finish the stream");
    EndOfStream = true;
    return true;
}

void TOpusOut::EncodeBlock(int32_t Frames) {
    // Opus frames of three to eight channels stand in the Vorbis order.
    const TVorbisChannelMap& vorbisChannel = VorbisChannelOfWav[static_cast<size_t>(FChannels)];
    const int32_t frameBytes = 2 * FChannels;
    const uint8_t* pcm = PcmBlock.data();
    opus_int16* out = FSamples.data();
    for (int32_t i = 0; i < Frames; ++i, pcm += frameBytes, out += FChannels)
        for (size_t w = 0; w < static_cast<size_t>(FChannels); ++w)
            out[vorbisChannel[w]] = GetSample16(pcm + 2 * w);
    Check(OpusEnc::ope_encoder_write(FEncoder, FSamples.data(), Frames), "encode");
    FWroteAudio = true;
}

void TOpusOut::CloseOutput() {
    ReleaseRun();
}

void TOpusOut::ReleaseRun() {
    // After a stop or a failure the encoder's remaining pages go nowhere.
    ReleaseDestination();
    if (FEncoder != nullptr) {
        OpusEnc::ope_encoder_destroy(FEncoder);
        FEncoder = nullptr;
    }
    if (FEncoderComments != nullptr) {
        OpusEnc::ope_comments_destroy(FEncoderComments);
        FEncoderComments = nullptr;
    }
    FCallbackError = nullptr;
    FComments.clear();
    // Last, since it may raise: everything of this output is released by then.
    EndInputRun();
}

int TOpusOut::WriteCallback(void* User, const unsigned char* Bytes, opus_int32 Length) {
    auto* self = static_cast<TOpusOut*>(User);
    if (self->FDestination == nullptr)
        return 1;
    try {
        self->FDestination->WriteBuffer(Bytes, Length);
        return 0;
    } catch (...) {
        if (!self->FCallbackError)
            self->FCallbackError = std::current_exception();
        return 1;
    }
}

// The destination belongs to this component, which closes it itself.
int TOpusOut::CloseCallback(void*) {
    return 0;
}
