// Makes the fuzz targets' seed corpora with the program's own writers and encoders: make_fuzz_seeds DIR
// writes DIR/wav, DIR/ogg, DIR/mp3, DIR/flac, DIR/opus, DIR/m4a, DIR/mpc, DIR/tags, DIR/settings and
// DIR/rate (run it with fuzz/seeds and commit the result).
#include "app/settings_file.h"
#include "codecs/bindings/codec_libraries.h"
#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "fileinfo/tag_writer.h"
#include "fileinfo/wave_header.h"
#include "fuzz_support.h"
#include "wav/ms_adpcm.h"
#include "wav/wave_out.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TBytes = std::vector<uint8_t>;

const std::vector<std::string> SeedComments = {"TITLE=Seed", "ARTIST=Quillaphonetix"};

// The PCM a seed is made of.
struct TSeedShape {
    int32_t Bits;
    int32_t Channels;
    int32_t Rate;
    // Counted per channel: 120 frames of 16-bit stereo are 480 bytes.
    int32_t Frames;
};

// Runs the output, set up by the caller, over a ramp of that shape into a memory stream and returns what it
// wrote.
TBytes Written(TAudioFileOut& Output, const TSeedShape& Shape) {
    TFuzzSource source(Shape.Bits, Shape.Channels, Shape.Rate, Shape.Frames);
    TMemoryStream stream;
    Output.AssignOutputStream(&stream);
    Output.SetInput(&source);
    // Ends the whole program, so that a failed run never returns a partial seed to be saved.
    Output.OnThreadException = [](TComponent*, const std::exception& E) {
        std::fprintf(stderr, "seed not written: %s\n", E.what());
        std::exit(1);
    };
    RunOutput(Output);
    // The source is a local of this function while the output belongs to the caller, so the output
    // must let go of it before the return.
    Output.SetInput(nullptr);
    return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

TBytes Wav(TWavType Type, int32_t Bits, int32_t Channels, int32_t Rate, int32_t Frames,
           uint16_t Block = 256) {
    TWaveOut writer(nullptr);
    writer.SetWavType(Type);
    // Set whatever the type, so PCM callers simply leave the default; the stereo IMA seed passes
    // 512 to give each channel as much room as the mono one has in 256.
    writer.SetBlockSize(Block);
    return Written(writer, {Bits, Channels, Rate, Frames});
}

// Sample formats the program reads but does not write: a header of those fields and Bytes of pattern data.
TBytes FormatWav(const TWaveFormatFields& Format, int32_t Bytes) {
    TMemoryStream stream;
    TWaveHeaderWriter header(Format);
    // The header goes out first with the final data length, so the loop must write exactly Bytes
    // bytes for the two to agree.
    header.Write(stream, Bytes, 0);
    for (int32_t i = 0; i < Bytes; ++i) {
        // 37 is odd, so the pattern runs through all 256 byte values before it repeats.
        const auto byte = static_cast<uint8_t>(i * 37 + 11);
        stream.WriteBuffer(&byte, 1);
    }
    return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Works on its own copy and changes the tag alone; rates and sizes stay as Pcm computed them,
// which suits formats with a fixed number of bits per sample.
TWaveFormatFields WithTag(TWaveFormatFields Format, uint16_t Tag) {
    Format.FormatTag = Tag;
    return Format;
}

// Microsoft ADPCM has no writer in the program: a header in the reader's layout with the seven standard
// coefficient pairs, and two blocks of codes.
TBytes MsAdpcmWav(uint16_t Channels) {
    const uint16_t blockAlign = 64 * Channels;
    // Each channel spends 7 bytes on its block header, which already holds two samples, and every
    // other byte holds two codes. Mono gives (64 - 7) * 2 + 2 = 116, stereo (128 - 14) * 2 / 2 + 2
    // = 116 as well.
    const uint16_t samplesPerBlock = static_cast<uint16_t>((blockAlign - 7 * Channels) * 2 / Channels + 2);
    const int16_t coefs[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                 {240, 0}, {460, -208}, {392, -232}};
    // 22 bytes of fields and 7 pairs of 4 bytes make 50.
    TBytes format(22 + 7 * 4);
    PutLE16(&format[0], 2);
    PutLE16(&format[2], Channels);
    PutLE32(&format[4], 8000);
    // Average bytes per second, rounded down: 8000 * 64 / 116 = 4413 for mono.
    PutLE32(&format[8], 8000u * blockAlign / samplesPerBlock);
    PutLE16(&format[12], blockAlign);
    PutLE16(&format[14], 4);
    // The size of what follows the 18-byte base: two 16-bit fields and the pairs, 32 bytes.
    PutLE16(&format[16], 4 + 7 * 4);
    PutLE16(&format[18], samplesPerBlock);
    PutLE16(&format[20], 7);
    for (int i = 0; i < 7; ++i) {
        PutLE16(&format[22 + 4 * i], static_cast<uint16_t>(coefs[i][0]));
        PutLE16(&format[24 + 4 * i], static_cast<uint16_t>(coefs[i][1]));
    }
    // The pattern fills both blocks first, and the loop below then overwrites part of each block
    // header, so the order matters.
    TBytes data(2u * blockAlign);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t block = 0; block < 2; ++block)
        for (uint16_t c = 0; c < Channels; ++c) {
            uint8_t* header = &data[block * blockAlign];
            // The predictor index must stay below 7, the number of pairs. With two channels and
            // two blocks it reaches 2 at most, whereas the pattern's first byte would have been
            // 11.
            header[c] = static_cast<uint8_t>(c + block);
            // The step sizes follow all the predictor bytes, two bytes a channel: at offset 1 for
            // mono, at 2 and 4 for stereo. The starting samples behind them keep the pattern.
            PutLE16(header + Channels + 2 * c, 16);
        }
    // Room for the RIFF header, which is filled in last because its size field needs the finished
    // length.
    TBytes image(12);
    // Appends the id, the body's size and the body, without a pad byte. That holds here because
    // all three bodies have even lengths: 50, 4 and 128 or 256.
    auto chunk = [&image](const char* Id, const TBytes& Body) {
        const size_t at = image.size();
        image.resize(at + 8);
        std::copy(Id, Id + 4, &image[at]);
        PutLE32(&image[at + 4], static_cast<uint32_t>(Body.size()));
        image.insert(image.end(), Body.begin(), Body.end());
    };
    chunk("fmt ", format);
    TBytes fact(4);
    // Samples per channel over both blocks: 2 * 116 = 232.
    PutLE32(fact.data(), 2u * samplesPerBlock);
    chunk("fact", fact);
    chunk("data", data);
    std::copy_n("RIFF", 4, image.begin());
    // A RIFF size leaves out the id and the size field itself, 8 bytes.
    PutLE32(&image[4], static_cast<uint32_t>(image.size() - 8));
    std::copy_n("WAVE", 4, &image[8]);
    return image;
}

// A PCM file with a "LIST" chunk between "fmt " and "data", as many editors write them.
TBytes WithListChunk(TBytes Pcm) {
    const TBytes list = {'L', 'I', 'S', 'T', 6, 0, 0, 0, 'I', 'N', 'F', 'O', 'x', 0};
    // Offset 36 is where "data" starts after a 12-byte RIFF header and a "fmt " chunk of 8 + 16
    // bytes. A longer "fmt " body would be cut in two here.
    Pcm.insert(Pcm.begin() + 36, list.begin(), list.end());
    // The file has grown by the 14 inserted bytes, so the RIFF size has to be written again; the
    // data chunk's own size still holds.
    PutLE32(&Pcm[4], static_cast<uint32_t>(Pcm.size() - 8));
    return Pcm;
}

TBytes Mp3(int32_t Channels, int32_t Rate, int32_t Frames, bool Vbr, bool Tag) {
    TMP3Out encoder(nullptr);
    encoder.SetBitRate(br32);
    encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::JOINT_STEREO);
    encoder.SetEnableVBR(Vbr);
    // The VBR header follows the VBR switch, so a constant rate stream is written without one.
    encoder.SetWriteVBRHeader(Vbr);
    encoder.SetVBRMinBitrate(32);
    encoder.SetVBRMaxBitrate(64);
    if (Tag) {
        encoder.SetId3TagTitle("Seed");
        encoder.SetId3TagArtist("Quillaphonetix");
        encoder.SetId3TagYear("2024");
        encoder.SetId3TagTrack("3");
        encoder.SetId3TagGenre("Blues");
    }
    return Written(encoder, {16, Channels, Rate, Frames});
}

// MPEG layer 3 inside a WAV file: "fmt " with format tag 85, "fact" and the MP3 frames as "data".
TBytes Mp3InWav(const TBytes& Frames) {
    TBytes image = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 30, 0, 0, 0};
    // Starts zeroed, and the fields not set below, such as the bits per sample at offset 14, stay
    // 0. The length must match the 30 in the chunk header above.
    TBytes format(30);
    PutLE16(&format[0], 85);
    PutLE16(&format[2], 1);
    PutLE32(&format[4], 22050);
    PutLE32(&format[8], 4000);
    PutLE16(&format[12], 1);
    // The extension's size: 30 bytes less the 18-byte base.
    PutLE16(&format[16], 12);
    image.insert(image.end(), format.begin(), format.end());
    // Ends with the header of the "data" chunk, so its size field is the last four bytes of the
    // image until the frames are appended. The sample count in "fact" is a fixed 8000, not derived
    // from the frames.
    const TBytes fact = {'f', 'a', 'c', 't', 4, 0, 0, 0, 0x40, 0x1F, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    image.insert(image.end(), fact.begin(), fact.end());
    PutLE32(&image[image.size() - 4], static_cast<uint32_t>(Frames.size()));
    image.insert(image.end(), Frames.begin(), Frames.end());
    PutLE32(&image[4], static_cast<uint32_t>(image.size() - 8));
    return image;
}

// An ID3v2.3 tag of 10 header bytes and 20 bytes of padding in front of the stream.
TBytes WithLeadingTag(const TBytes& Stream) {
    // The tag size excludes the 10 header bytes and is stored seven bits to a byte, so 20 fits in
    // the last one. The resize to 30 adds the padding as zeros.
    TBytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(30);
    tagged.insert(tagged.end(), Stream.begin(), Stream.end());
    return tagged;
}

TBytes Ogg(int32_t Channels, int32_t Rate, int32_t Frames, float Quality) {
    TVorbisOut encoder(nullptr);
    encoder.SetCompression(Quality);
    encoder.SetComments(SeedComments);
    return Written(encoder, {16, Channels, Rate, Frames});
}

// The rate converter target's input: rates, channels less one, the kernel width less two (its ninth bit in
// the low bit of the next byte, the window above it), piece and read size factors, then sines as PCM.
TBytes RateSeed(uint16_t In, uint16_t Out, int32_t Channels, int32_t Width, int32_t Window, uint8_t Piece,
                uint8_t Read, int32_t Frames) {
    const int32_t width = Width - 2;
    // For 22050 to 44100 Hz, 2 channels, width 128 and window 3, the bytes are 0x22 0x56, 0x44
    // 0xAC, 1, 126 and 6, then Piece and Read. A width of 258 or more sets the low bit of the
    // window's byte.
    TBytes bytes{static_cast<uint8_t>(In),
                 static_cast<uint8_t>(In >> 8),
                 static_cast<uint8_t>(Out),
                 static_cast<uint8_t>(Out >> 8),
                 static_cast<uint8_t>(Channels - 1),
                 static_cast<uint8_t>(width),
                 static_cast<uint8_t>((width >> 8 & 1) | Window << 1),
                 Piece,
                 Read};
    for (int32_t k = 0; k < Frames; ++k)
        for (int32_t c = 0; c < Channels; ++c) {
            // The amplitude of 12000 stays well inside 16 bits, and each channel has its own
            // frequency, so swapped channels would give different output.
            const auto sample = static_cast<int16_t>(12000 * std::sin(k * 0.07 * (1 + c)));
            bytes.push_back(static_cast<uint8_t>(sample));
            bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
        }
    return bytes;
}

TBytes Flac(int32_t Bits, int32_t Channels, int32_t Rate, int32_t Frames, int32_t Level) {
    TFLACOut encoder(nullptr);
    encoder.SetCompressionLevel(Level);
    encoder.SetComments(SeedComments);
    return Written(encoder, {Bits, Channels, Rate, Frames});
}

TBytes Opus(int32_t Channels, int32_t Rate, int32_t Frames, int32_t Kbps) {
    TOpusOut encoder(nullptr);
    encoder.SetBitrate(Kbps);
    encoder.SetComments({"TITLE=Seed", "COMMENT=Made with Quillaphonetix"});
    return Written(encoder, {16, Channels, Rate, Frames});
}

TBytes M4A(int32_t Channels, int32_t Rate, int32_t Frames, int32_t Kbps) {
    TM4AOut encoder(nullptr);
    encoder.SetBitrate(Kbps);
    return Written(encoder, {16, Channels, Rate, Frames});
}

void Save(const fs::path& Folder, const std::string& Name, const TBytes& Bytes) {
    fs::create_directories(Folder);
    // Creating replaces a file of the same name, so a second run starts each seed afresh.
    TFileStream file((Folder / Name).string(), fmCreate);
    file.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

// A tag with what the readers treat apart: two values of a field, a number with its total, a key of no
// standard name, non-Latin text and a small front cover.
TTagModel SeedTags() {
    TTagModel tags;
    tags.Set("TITLE", "Seed \u00e9t\u00e9 \u97f3");
    tags.Set("ARTIST", std::vector<std::string>{"Quillaphonetix", "Second"});
    tags.Set("TRACKNUMBER", "3");
    tags.Set("TRACKTOTAL", "12");
    tags.Set("GENRE", "Blues");
    tags.Set("REPLAYGAIN_TRACK_GAIN", "-6.52 dB");
    TTagPicture cover;
    cover.MimeType = "image/jpeg";
    cover.Description = "front";
    // Only the opening and closing markers of a JPEG with a stub between them; there is no picture
    // to decode.
    cover.Data = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 0xFF, 0xD9};
    tags.Pictures.push_back(cover);
    return tags;
}

void SaveTagged(const fs::path& Folder, const std::string& Name, const TBytes& Bytes, TTagFormat Format,
                TId3v2Version Id3v2 = TId3v2Version::V23) {
    // The file has to be complete on disk first, because WriteTags works on it by name.
    Save(Folder, Name, Bytes);
    WriteTags((Folder / Name).string(), Format, SeedTags(), {Id3v2, "Quillaphonetix"});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // Comes before the first encoder is made; the matching unload waits until the last one is
    // gone.
    LoadCodecLibraries();

    const fs::path wav = root / "wav";
    Save(wav, "pcm16_stereo.wav", Wav(wtPCM, 16, 2, 44100, 120));
    Save(wav, "pcm8_mono.wav", Wav(wtPCM, 8, 1, 8000, 150));
    Save(wav, "pcm16_mono_list.wav", WithListChunk(Wav(wtPCM, 16, 1, 22050, 100)));
    Save(wav, "ima_mono.wav", Wav(wtDVIADPCM, 16, 1, 11025, 1200, 256));
    Save(wav, "ima_stereo.wav", Wav(wtDVIADPCM, 16, 2, 22050, 1200, 512));
    Save(wav, "ms_adpcm_mono.wav", MsAdpcmWav(1));
    Save(wav, "ms_adpcm_stereo.wav", MsAdpcmWav(2));
    // Made without tag or VBR header, so the same frames can serve as the WAV file's data here and
    // behind the leading tag further down.
    const TBytes frames = Mp3(1, 22050, 2000, false, false);
    Save(wav, "mp3_in_wav.wav", Mp3InWav(frames));
    Save(wav, "pcm16_six_extensible.wav", Wav(wtPCM, 16, 6, 48000, 100));
    // 600 bytes are 100 frames of 2 * 3 bytes.
    Save(wav, "pcm24_stereo.wav", FormatWav(TWaveFormatFields::Pcm(2, 48000, 24), 600));
    // Format tag 3 is IEEE float; 800 bytes are 100 frames of 2 * 4 bytes.
    Save(wav, "float32_stereo.wav", FormatWav(WithTag(TWaveFormatFields::Pcm(2, 48000, 32), 3), 800));
    // Format tag 6 is A-law, one byte a sample, so 400 bytes last 50 ms at 8000 Hz.
    Save(wav, "alaw_mono.wav", FormatWav(WithTag(TWaveFormatFields::Pcm(1, 8000, 8), 6), 400));

    const fs::path mp3 = root / "mp3";
    Save(mp3, "cbr_mono_tagged.mp3", Mp3(1, 22050, 3000, false, true));
    Save(mp3, "vbr_stereo_xing.mp3", Mp3(2, 44100, 3000, true, false));
    Save(mp3, "leading_tag.mp3", WithLeadingTag(frames));

    const fs::path ogg = root / "ogg";
    Save(ogg, "mono_8000.ogg", Ogg(1, 8000, 2000, 0.0f));
    Save(ogg, "stereo_44100.ogg", Ogg(2, 44100, 3000, 0.1f));

    const fs::path rate = root / "rate";
    Save(rate, "up_stereo", RateSeed(22050, 44100, 2, 128, 3, 30, 100, 600));
    Save(rate, "down_mono", RateSeed(48000, 44100, 1, 30, 2, 3, 40, 900));
    // The rate falls by a factor of six, against 48000 to 44100 in the seed above.
    Save(rate, "down_far_six", RateSeed(48000, 8000, 6, 64, 0, 200, 7, 300));
    Save(rate, "equal_three", RateSeed(11025, 11025, 3, 6, 1, 1, 1, 200));

    const fs::path flac = root / "flac";
    Save(flac, "stereo16_44100.flac", Flac(16, 2, 44100, 3000, 5));
    Save(flac, "mono8_8000.flac", Flac(8, 1, 8000, 2000, 0));
    Save(flac, "six16_48000.flac", Flac(16, 6, 48000, 1000, 8));
    Save(flac, "leading_tag.flac", WithLeadingTag(Flac(16, 1, 22050, 1500, 5)));

    const fs::path opus = root / "opus";
    Save(opus, "stereo_48000.opus", Opus(2, 48000, 3000, 32));
    Save(opus, "mono_44100.opus", Opus(1, 44100, 2000, 16));
    Save(opus, "six_48000.opus", Opus(6, 48000, 1000, 64));

    const fs::path m4a = root / "m4a";
    Save(m4a, "stereo_44100.m4a", M4A(2, 44100, 3000, 64));
    Save(m4a, "mono_8000.m4a", M4A(1, 8000, 2000, 32));

    // Musepack stream headers as mpcenc writes them: one second of stereo at 44100 Hz, and ten seconds
    // after a replay gain packet, each followed by the start of an audio packet.
    const fs::path mpc = root / "mpc";
    Save(mpc, "one_second.mpc", {'M',  'P',  'C',  'K',  'S',  'H',  0x0E, 0x73, 0x5B, 0xDD, 0x4E, 0x08,
                                 0x82, 0xD8, 0x44, 0x00, 0x1B, 0x1B, 'A',  'P',  0xB1, 0x59, 0xD8});
    Save(mpc, "after_gain.mpc", {'M',  'P',  'C',  'K',  'R',  'G',  0x0C, 0x01, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 'S',  'H',  0x0E, 0xD4, 0x7F, 0xFE, 0xB6, 0x08,
                                 0x9A, 0xF5, 0x28, 0x00, 0x1B, 0x1B, 'A',  'P',  0x81, 0x00, 0x00});

    const fs::path tags = root / "tags";
    // This stream is encoded with tag fields of its own before WriteTags runs, while the next one
    // is encoded without them.
    SaveTagged(tags, "id3v23.mp3", Mp3(1, 22050, 1200, false, true), TTagFormat::Mp3);
    SaveTagged(tags, "id3v24.mp3", Mp3(1, 22050, 1200, false, false), TTagFormat::Mp3, TId3v2Version::V24);
    SaveTagged(tags, "comments.ogg", Ogg(1, 8000, 800, 0.0f), TTagFormat::OggVorbis);
    SaveTagged(tags, "comments.opus", Opus(1, 48000, 1000, 16), TTagFormat::Opus);
    SaveTagged(tags, "blocks.flac", Flac(16, 1, 8000, 800, 0), TTagFormat::Flac);
    SaveTagged(tags, "info.wav", Wav(wtPCM, 16, 1, 8000, 100), TTagFormat::Wav);
    SaveTagged(tags, "atoms.m4a", M4A(1, 8000, 1000, 32), TTagFormat::Mp4);

    const fs::path settings = root / "settings";
    fs::create_directories(settings);
    const std::string fresh = (settings / "fresh.ini").string();
    // A leftover from an earlier run would turn this into a change of an existing file; removed,
    // it makes WriteTagValue start from none.
    fs::remove(fresh);
    WriteTagValue(fresh, "inidir", true, "/home/user/Music/");
    const std::string lines = (settings / "lines.ini").string();
    // Mixes the line ends on purpose: CR LF, a bare LF and a bare CR at the very end. The value is
    // then written into this existing text, not into a new file.
    Save(settings, "lines.ini", {'[', 'x', ']', '\r', '\n', 'a', '=', '1', '\n', '<', 's', 'i',
                                 't', 'e', '>', 'h',  '<',  '/', 's', 'i', 't',  'e', '>', '\r'});
    WriteTagValue(lines, "inidir", true, "/tmp/out");
    UnloadCodecLibraries();
    return 0;
}
