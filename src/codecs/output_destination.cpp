/*
 * Picks where an output writes, an assigned stream before a named file, and removes a file by
 * name.
 */
#include "codecs/output_destination.h"

#include <filesystem>

TStream* OpenDestination(TAudioFileOut& Output, std::unique_ptr<TStream>& File, bool& Created) {
    if (Output.StreamAssigned())
        return Output.Stream();
    if (Output.FileName().empty())
        throw EAudioException("File name is not assigned.");
    File = std::make_unique<TFileStream>(Output.FileName(), fmCreate | fmShareExclusive);
    // Set after construction, so a failed create leaves Created unchanged.
    Created = true;
    return File.get();
}

void RemoveDestination(const std::string& FileName) {
    std::error_code ignored;
    std::filesystem::remove(FileName, ignored);
}
