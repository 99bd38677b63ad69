// The names of the values in the settings file "para.ini": the window writes and reads them, the command
// line's --settings reads them. Renaming one makes older files lose that value.
#pragma once

namespace SettingsKeys {

// Output folder, its tree, existing outputs, the maker's site.
inline constexpr const char* OutputFolder = "inidir";
inline constexpr const char* KeepTree = "keeptree";
inline constexpr const char* ExistingOutputs = "ifexists";
inline constexpr const char* Site = "site";

// General choices and the window's place.
inline constexpr const char* Format = "format";
inline constexpr const char* RemoveConverted = "removeconverted";
inline constexpr const char* CoverFromFolder = "coverfromfolder";
inline constexpr const char* OutputName = "outputname";
inline constexpr const char* FilesAtOnce = "filesatonce";
inline constexpr const char* ReplayGain = "replaygain";
inline constexpr const char* AlbumBy = "albumby";
inline constexpr const char* Normalize = "normalize";
inline constexpr const char* UseTags = "usetags";
inline constexpr const char* Window = "window";
inline constexpr const char* Maximized = "maximized";

// Wav page.
inline constexpr const char* WavBits = "wavbits";
inline constexpr const char* WavChannels = "wavchannels";
inline constexpr const char* WavRate = "wavrate";
inline constexpr const char* WavType = "wavtype";

// Mp3 page.
inline constexpr const char* Mp3Bitrate = "mp3bitrate";
inline constexpr const char* Mp3Copyright = "mp3copyright";
inline constexpr const char* Mp3Crc = "mp3crc";
inline constexpr const char* Mp3Vbr = "mp3vbr";
inline constexpr const char* Mp3Original = "mp3original";
inline constexpr const char* Mp3VbrHeader = "mp3vbrheader";
inline constexpr const char* Mp3Channels = "mp3channels";
inline constexpr const char* Mp3Rate = "mp3rate";
inline constexpr const char* Mp3Id3v2 = "mp3id3v2";
inline constexpr const char* Mp3Quality = "mp3quality";
inline constexpr const char* Mp3VbrQuality = "mp3vbrquality";
inline constexpr const char* Mp3VbrRange = "mp3vbrrange";

// Ogg page.
inline constexpr const char* OggQuality = "oggquality";
inline constexpr const char* OggNominal = "oggnominal";
inline constexpr const char* OggMaximum = "oggmaximum";
inline constexpr const char* OggMinimum = "oggminimum";
inline constexpr const char* OggChannels = "oggchannels";

// FLAC, Opus and M4a pages.
inline constexpr const char* FlacLevel = "flaclevel";
inline constexpr const char* OpusBitrate = "opusbitrate";
inline constexpr const char* OpusMode = "opusmode";
inline constexpr const char* OpusChannels = "opuschannels";
inline constexpr const char* M4aBitrate = "m4abitrate";
inline constexpr const char* M4aChannels = "m4achannels";

} // namespace SettingsKeys
