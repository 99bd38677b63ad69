/*
 * Encodes 16-bit PCM into MP3 one block at a time through a single LAME handle that lives for one
 * run. ConfigureRun notes where the output begins, creates the handle and applies the options.
 * WriteNextChunk then reads, encodes and writes a block per call, and CloseOutput adds the tag,
 * the encoder's last frames and the completed info frame before everything is released. The
 * channel count taken in CheckInput decides how each block's bytes are counted, so it has to be
 * set before the other steps. Tag texts are the fields shared under a lock.
 */
#include "codecs/mp3_out.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/lame_library.h"
#include "fileinfo/id3v1_genres.h"
#include "platform/latin1_text.h"

#include <bit>
#include <exception>
#include <utility>

// The PCM block goes to the library as host-order samples of little-endian data.
static_assert(std::endian::native == std::endian::little);

namespace {

// Indexed by the ordinal of TMP3BitRate, so both must keep the same order: br128 has ordinal 11
// and finds 128 here.
constexpr std::array<int32_t, br320 + 1> BitRateKbps{8,  16,  24,  32,  40,  48,  56,  64,  80,
                                                     96, 112, 128, 144, 160, 192, 224, 256, 320};
// Indexed by the ordinal of TMP3SampleRate. The 0 for srDefault leaves the choice of the output
// rate to LAME.
constexpr std::array<int32_t, sr48kHz + 1> SampleRateHz{0, 11025, 22050, 44100, 32000, 41000, 48000};

// LAME spells some genres differently from the program's list and turns names it does not know into
// "Other"; a number leaves no room for either.
std::string GenreForEncoder(const std::string& Genre) {
    const int32_t number = ID3v1GenreNumber(Genre);
    return number >= 0 ? std::to_string(number) : Genre;
}

[[noreturn]] void RaiseEncoderError(int Result) {
    throw EAudioException("MP3 encoding failed (encoder error " + std::to_string(Result) + ").");
}

} // namespace

TMP3Out::TMP3Out(TComponent* AOwner) : TAudioFileOut(AOwner) {
    lame::LoadLameLibrary();
    CheckLameLibrary();
}

// The worker has to end first, because it calls into the library that is unloaded next.
TMP3Out::~TMP3Out() {
    TerminateWorker();
    lame::UnloadLameLibrary();
}

// A value outside the enumeration is ignored and the earlier one stays, which also keeps the index
// into BitRateKbps within the table.
void TMP3Out::SetBitRate(TMP3BitRate Value) {
    if (Value >= br8 && Value <= br320)
        FBitRate = Value;
}

void TMP3Out::SetQuality(TMP3Quality Value) {
    if (Value >= ql0 && Value <= ql9)
        FQuality = Value;
}

void TMP3Out::SetSampleRate(TMP3SampleRate Value) {
    if (Value >= srDefault && Value <= sr48kHz)
        FSampleRate = Value;
}

void TMP3Out::SetMode(TMP3Mode Value) {
    if (Value >= TMP3Mode::STEREO && Value <= TMP3Mode::MONO)
        FMode = Value;
}

void TMP3Out::SetVBRQuality(TMP3Quality Value) {
    if (Value >= ql0 && Value <= ql9)
        FVBRQuality = Value;
}

std::string TMP3Out::Tag(TTagField Field) const {
    // The copy to return is made while the lock is held, so a setter on another thread cannot
    // change the string halfway through.
    std::lock_guard lock(FTagLock);
    return FTag[Field];
}

void TMP3Out::SetTag(TTagField Field, const std::string& Value) {
    std::lock_guard lock(FTagLock);
    FTag[Field] = Value;
}

void TMP3Out::CheckSetup() {
    if (!StreamAssigned() && FileName().empty())
        throw EAudioException("File name is not assigned.");
}

TAcceptedInput TMP3Out::AcceptedInput() const {
    // The encoder is fed 16-bit samples only.
    return {{16}, 2, "The MP3 encoder takes mono or stereo input only."};
}

void TMP3Out::CheckInput(TAudioInput& Input) {
    FChannels = Input.Channels();
}

void TMP3Out::ConfigureRun(TAudioInput& Input) {
    // A caller's stream need not begin at 0; CompleteInfoFrame comes back to this position.
    FFirstBytePosition = FDestination->Position();
    EncoderHandle = lame::lame_init();
    if (EncoderHandle == nullptr)
        throw EAudioException("The MP3 encoder could not be started.");
    Configure(Input);
    if (lame::lame_init_params(EncoderHandle) < 0)
        throw EAudioException(
            "The MP3 encoder rejected the chosen settings (sample rate, bitrate or channel mode).");
}

void TMP3Out::UndoStart() {
    ReleaseRun();
}

void TMP3Out::Configure(TAudioInput& Input) {
    lame_global_flags* h = EncoderHandle;
    // Bytes of one sample for all channels. For 16-bit stereo this is 4, so 1,764,000 bytes of
    // input announce 441,000 samples per channel; an input without a positive size announces
    // nothing.
    const int32_t frameBytes = Input.BitsPerSample() / 8 * FChannels;
    if (Input.Size() > 0 && frameBytes > 0)
        lame::lame_set_num_samples(h, static_cast<unsigned long>(Input.Size() / frameBytes));
    lame::lame_set_in_samplerate(h, Input.SampleRate());
    // Always two channels: mono input is fed as two identical ones, and Mode alone decides the stream's.
    lame::lame_set_num_channels(h, 2);
    lame::lame_set_out_samplerate(h, SampleRateHz[FSampleRate]);
    lame::lame_set_mode(h, static_cast<MPEG_mode>(FMode));
    lame::lame_set_copyright(h, FCopyright ? 1 : 0);
    lame::lame_set_original(h, FOriginal ? 1 : 0);
    lame::lame_set_error_protection(h, FCRC ? 1 : 0);
    // The two branches use separate settings: FBitRate and FQuality count only at a constant
    // bitrate, the VBR fields only here.
    if (FEnableVBR) {
        if (FWriteVBRHeader)
            lame::lame_set_bWriteVbrTag(h, 1);
        lame::lame_set_VBR(h, vbr_rh);
        lame::lame_set_VBR_q(h, FVBRQuality);
        if (FVBRMaxBitrate < FVBRMinBitrate)
            std::swap(FVBRMinBitrate, FVBRMaxBitrate);
        lame::lame_set_VBR_min_bitrate_kbps(h, FVBRMinBitrate);
        lame::lame_set_VBR_max_bitrate_kbps(h, FVBRMaxBitrate);
    } else {
        lame::lame_set_brate(h, BitRateKbps[FBitRate]);
        lame::lame_set_quality(h, FQuality);
    }
}

bool TMP3Out::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    if (Abort)
        return false;
    // A full block of 16384 bytes is 4096 samples per channel in stereo and 8192 in mono; the mono
    // case is the one Mp3BufferSize is calculated for.
    const int32_t n = ReadInput(reinterpret_cast<uint8_t*>(PcmBlock.data()), PcmBlockBytes);
    if (n == 0)
        return false;
    // Counts are per channel; an incomplete last sample frame of the block is dropped.
    const int r = FChannels == 2 ? lame::lame_encode_buffer_interleaved(EncoderHandle, PcmBlock.data(), n / 4,
                                                                        Mp3Buffer.data(), Mp3BufferSize)
                                 : lame::lame_encode_buffer(EncoderHandle, PcmBlock.data(), PcmBlock.data(),
                                                            n / 2, Mp3Buffer.data(), Mp3BufferSize);
    if (r < 0)
        RaiseEncoderError(r);
    // The result is a byte count, and it can be 0 while LAME is still collecting samples for a
    // frame.
    FDestination->WriteBuffer(Mp3Buffer.data(), r);
    return true;
}

void TMP3Out::CloseOutput() {
    FinishThenRelease(
        [this] {
            // A run that never got its encoder has no stream to finish.
            if (EncoderHandle != nullptr)
                FinishStream();
        },
        [this] { ReleaseRun(); });
}

void TMP3Out::HandTagToEncoder() {
    lame_global_flags* h = EncoderHandle;
    std::array<std::string, TagFieldCount> tag;
    {
        // Copying all fields under one lock gives a consistent set and keeps setters from waiting
        // during the conversions below.
        std::lock_guard lock(FTagLock);
        tag = FTag;
    }
    tag[TagGenre] = GenreForEncoder(tag[TagGenre]);
    // ID3v1 holds Latin-1, one byte a character, so the library's cut at the field's size splits none.
    for (const TTagField field : {TagTitle, TagArtist, TagAlbum, TagYear, TagComment})
        tag[field] = Utf8ToLatin1(tag[field]);
    // This resets the handle's tag data, so it has to precede the setters.
    lame::id3tag_init(h);
    // Set this late, a long field or an unknown genre would make LAME add a version 2 tag after the audio.
    lame::id3tag_v1_only(h);
    lame::id3tag_set_title(h, tag[TagTitle].c_str());
    lame::id3tag_set_artist(h, tag[TagArtist].c_str());
    lame::id3tag_set_album(h, tag[TagAlbum].c_str());
    lame::id3tag_set_year(h, tag[TagYear].c_str());
    lame::id3tag_set_track(h, tag[TagTrack].c_str());
    lame::id3tag_set_comment(h, tag[TagComment].c_str());
    lame::id3tag_set_genre(h, tag[TagGenre].c_str());
}

void TMP3Out::FinishStream() {
    // The library appends the ID3v1 tag to what the flush returns.
    HandTagToEncoder();
    const int r = lame::lame_encode_flush(EncoderHandle, Mp3Buffer.data(), Mp3BufferSize);
    if (r < 0)
        RaiseEncoderError(r);
    FDestination->WriteBuffer(Mp3Buffer.data(), r);
    // Only after the flush are the stream's totals final, and the flushed bytes must be written
    // first so that the end position is right.
    CompleteInfoFrame();
}

void TMP3Out::CompleteInfoFrame() {
    const size_t bytes = lame::lame_get_lametag_frame(EncoderHandle, Mp3Buffer.data(), Mp3Buffer.size());
    // LAME gives 0 when there is no such frame, and the size it needs, without filling the buffer,
    // when the buffer is too small.
    if (bytes == 0 || bytes > Mp3Buffer.size())
        return;
    const int64_t end = FDestination->Position();
    // With fewer bytes written than the frame is long, no whole placeholder can be there, and
    // overwriting would run past the end of the data.
    if (end - FFirstBytePosition < static_cast<int64_t>(bytes))
        return;
    FDestination->SetPosition(FFirstBytePosition);
    FDestination->WriteBuffer(Mp3Buffer.data(), static_cast<int32_t>(bytes));
    // Back to the end, so the destination is left behind the last byte of the MP3 data, not in the
    // middle of it.
    FDestination->SetPosition(end);
}

void TMP3Out::ReleaseRun() {
    ReleaseDestination();
    // Clearing the handle after closing it lets a repeated call pass over this step.
    if (EncoderHandle != nullptr) {
        lame::lame_close(EncoderHandle);
        EncoderHandle = nullptr;
    }
    EndInputRun();
}
