// The codec libraries' loading, each the first time a component needs it, their release at program end, and
// the library tests that the codec components make.
#pragma once

// Loads ogg, Codec, VorbisFile, VorbisEnc, MAD, FLAC, Opus, OpusFile, OpusEnc and FFmpeg's libavutil,
// libavcodec and libavformat now, in that order (again, those loaded before), for a program that uses them
// all at once. The components need none of this: their checks load what they need.
void LoadCodecLibraries();
// Releases every library loaded so far, in the reverse order; no component may still call them. A later
// need loads a library again.
void UnloadCodecLibraries();

// Each loads the libraries it tests the first time it is called (from any thread) and raises the message of
// the first one that is not loaded.
// Ogg Vorbis reader and writer: ogg, vorbis, vorbisfile, vorbisenc, as EAudioException.
void CheckVorbisLibraries();
// MP3 encoder: lame, as EAudioException (TMP3Out loads it itself).
void CheckLameLibrary();
// MP3 decoder: MAD, as the general Exception.
void CheckMADLibrary();
// Whether MAD is loaded (loading it when first asked), for the WAV reader's MPEG layer 3 data.
bool MADLibraryAvailable();
// FLAC reader and writer: FLAC, as EAudioException. They check when a run begins, so that a missing
// library fails only the files of that kind.
void CheckFLACLibrary();
// Opus reader: opus, opusfile; Opus writer: opus, opusenc; as EAudioException, when a run begins.
void CheckOpusInLibraries();
void CheckOpusOutLibraries();
// The FFmpeg source, its file information and the M4A writer: libavformat, libavcodec, libavutil, as
// EAudioException, when a run begins or a file is looked at.
void CheckFFmpegLibraries();
