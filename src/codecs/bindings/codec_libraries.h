// The start-up loading and end-of-program release of the codec libraries, and the library tests that the
// codec components make when they are created.
#pragma once

// Loads ogg, Codec, VorbisFile, VorbisEnc, MAD, FLAC, Opus, OpusFile and OpusEnc, in that order.
void LoadCodecLibraries();
// Releases the same libraries in the reverse order; no component may still call them.
void UnloadCodecLibraries();

// Each raises the message of the first library that is not loaded.
// Ogg Vorbis reader and writer: ogg, vorbis, vorbisfile, vorbisenc, as EAudioException.
void CheckVorbisLibraries();
// MP3 encoder: lame, as EAudioException.
void CheckLameLibrary();
// MP3 decoder: MAD, as the general Exception.
void CheckMADLibrary();
// FLAC reader and writer: FLAC, as EAudioException. They check when a run begins, so that a missing
// library fails only the files of that kind.
void CheckFLACLibrary();
// Opus reader: opus, opusfile; Opus writer: opus, opusenc; as EAudioException, when a run begins.
void CheckOpusInLibraries();
void CheckOpusOutLibraries();
