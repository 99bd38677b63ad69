// Other programs that read and write tags, for checking the program's tags at test time: mutagen (through
// Python), ffmpeg and ffprobe. Their readings come back under Vorbis-comment style keys, normalised here from
// each format's own names as the common taggers map them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Key -> values as a peer read them; a picture reads as PICTURE "<type> <mime> <bytes> <sha1>".
using TPeerTags = std::map<std::string, std::vector<std::string>>;

// The standard output of a program run with Arguments (Arguments[0] a path), nothing when it failed.
std::optional<std::string> ProgramOutput(const std::vector<std::string>& Arguments);

// A Python interpreter that has mutagen, empty when there is none.
std::string MutagenPython();
// What mutagen reads from the file's tag (ID3v2 with ID3V2 giving its version; Vorbis comments of Ogg, Opus
// and FLAC; MP4 atoms; APEv2), nothing when mutagen fails.
std::optional<TPeerTags> MutagenTags(const std::string& Path);
// Runs a mutagen script with the file's path as sys.argv[1]; true when it succeeded.
bool RunMutagen(const std::string& Script, const std::string& Path);

// What ffprobe reads as the file's format tags (lower-case keys as ffprobe names them).
std::optional<TPeerTags> FfprobeTags(const std::string& Path);

// The PICTURE line a peer gives for these bytes.
std::string PeerPictureLine(int Type, const std::string& Mime, const std::vector<unsigned char>& Data);

// Runs ffmpeg quietly with the arguments (no program path); true when it succeeded.
bool RunFfmpeg(const std::vector<std::string>& Arguments);
