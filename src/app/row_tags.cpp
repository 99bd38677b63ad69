#include "app/row_tags.h"

#include "platform/streams.h"

#include <array>
#include <exception>
#include <filesystem>
#include <utility>

namespace {

// A WAV header read as its first four bytes: "RF64" for a file past 4 GiB.
bool IsRf64(const std::string& FileName) {
    try {
        TFileStream file(FileName, fmOpenRead);
        std::array<char, 4> id{};
        return file.Read(id.data(), static_cast<int32_t>(id.size())) == 4 &&
               std::string(id.data(), 4) == "RF64";
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TTagFormat TagFormatOfTarget(const std::string& Name) {
    static const std::array<std::pair<const char*, TTagFormat>, 6> formats{{
        {"mp3", TTagFormat::Mp3},
        {"ogg", TTagFormat::OggVorbis},
        {"opus", TTagFormat::Opus},
        {"flac", TTagFormat::Flac},
        {"wav", TTagFormat::Wav},
        {"m4a", TTagFormat::Mp4},
    }};
    for (const auto& [name, format] : formats)
        if (Name == name)
            return format;
    return TTagFormat::Unknown;
}

TRowTagOutcome WriteRowTags(const std::string& WritePath, const TRowTags& Tags) {
    TRowTagOutcome outcome{{}, Tags.Notes};
    // An output the user pointed at a device or a pipe has nothing to tag that could be read back.
    std::error_code error;
    if (!CanWriteTags(Tags.Format) || !std::filesystem::is_regular_file(WritePath, error))
        return outcome;
    // A WAV file without tag fields stays as plain as its source: the program's name alone is no reason
    // for a LIST chunk.
    if (Tags.Format == TTagFormat::Wav && Tags.Tags.IsEmpty())
        return outcome;
    if (Tags.Format == TTagFormat::Wav && IsRf64(WritePath)) {
        outcome.Notes.push_back("the tags were left out: an RF64 file cannot hold them");
        return outcome;
    }
    try {
        WriteTags(WritePath, Tags.Format, Tags.Tags, Tags.Options);
    } catch (const std::exception& E) {
        outcome.Error = E.what();
    }
    return outcome;
}
