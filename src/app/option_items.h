// The choices of the main window's option pages, in the order the window shows them: the caption of each
// and the short name scripts give it. One list serves the window's controls, the command line's parsing
// and its help, so a choice added here appears in all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TOptionItem {
    std::string Caption;
    // Lower case, no spaces; empty for a choice the window shows but the conversion cannot honour.
    std::string Name;
};
using TOptionItems = std::vector<TOptionItem>;

// "Output format": the targets' captions and names, in the order of their table.
const TOptionItems& OutputFormatItems();
// "If the output exists" (General options), in the order of TExistingOutputs; the settings file keeps the
// name.
const TOptionItems& ExistingOutputItems();
// "Files at once" (General options): "1" to "64"; the default is the processors' count within them.
const TOptionItems& FilesAtOnceItems();
int32_t DefaultFilesAtOnce();
// "ReplayGain" (General options): off, the track's gain, the track's and its album's.
const TOptionItems& ReplayGainItems();
// "Album by": what makes rows one album for the album gain: their folder, or their ALBUM and ALBUMARTIST
// tags.
const TOptionItems& AlbumGroupingItems();
// "Adjust volume" (General options): off, to the track's gain, to its album's.
const TOptionItems& NormalizeItems();
// "Wav settings"
const TOptionItems& BitsPerSampleItems();
const TOptionItems& WavChannelItems();
const TOptionItems& SamplingFrequencyItems();
const TOptionItems& WavTypeItems();
// "Mp3 settings"; the bitrates serve the VBR range spinners too.
const TOptionItems& Mp3BitrateItems();
const TOptionItems& Mp3SampleRateItems();
const TOptionItems& Mp3ChannelItems();
// "ID3v2 version" in the order of TId3v2Version's written versions, then none.
const TOptionItems& Id3v2VersionItems();
// "Ogg settings": position i stands for the TVorbisBitRate of ordinal i.
const TOptionItems& OggBitrateItems();
const TOptionItems& OggChannelItems();
// "Flac settings": position i stands for compression level i.
const TOptionItems& FlacLevelItems();
// "Opus settings": the modes in the order of TOpusBitrateMode.
const TOptionItems& OpusModeItems();
const TOptionItems& OpusChannelItems();
// "M4a settings": the channels as on the Opus page.
const TOptionItems& M4aChannelItems();

std::vector<std::string> Captions(const TOptionItems& Items);
// Position of the item named Name, -1 when none is.
int32_t PositionOfName(const TOptionItems& Items, const std::string& Name);

// The MP3 quality spinners' range and the Ogg compression slider's.
constexpr int32_t LowestMp3Quality = 1;
constexpr int32_t HighestMp3Quality = 9;
constexpr int32_t LowestOggQuality = 0;
constexpr int32_t HighestOggQuality = 100;
// The Opus bitrate slider's range in kbit/s, and where it starts.
constexpr int32_t LowestOpusBitrate = 6;
constexpr int32_t HighestOpusBitrate = 510;
constexpr int32_t DefaultOpusBitrate = 128;
// The M4a bitrate slider's range in kbit/s, and where it starts.
constexpr int32_t LowestM4aBitrate = 32;
constexpr int32_t HighestM4aBitrate = 320;
constexpr int32_t DefaultM4aBitrate = 192;
constexpr int32_t DefaultFlacLevel = 5;
