// Where a run of the FLAC and Opus outputs writes: the caller's stream, or the file FileName, created anew.
#pragma once

#include "pipeline/audio_output.h"

#include <memory>
#include <string>

// The assigned stream, or the file Output names, created (an existing one replaced) into File; Created tells
// whether a file was made. Raises "File name is not assigned." without a stream and a name.
TStream* OpenDestination(TAudioFileOut& Output, std::unique_ptr<TStream>& File, bool& Created);

// Removes the file a run made before it could start; a failure to remove it is ignored.
void RemoveDestination(const std::string& FileName);
