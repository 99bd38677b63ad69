/*
 * Opens a decoder on one file and copies its parameters into the object, asking it for no frames.
 * Each reading first resets the object, so a refusal or an exception leaves nothing of the
 * previous file behind. Description() gives text only after a reading that succeeded.
 */
#include "codecs/ffmpeg_file_info.h"

#include "codecs/ffmpeg_decoder.h"
#include "fileinfo/channel_layout_name.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"

#include <cctype>

namespace {

// "aac" as "Aac"; the first of a container's names ("aiff", "mov,mp4,m4a,...") likewise.
std::string DisplayName(std::string Name) {
    // Without a comma, find gives npos and substr keeps the whole name; "mov,mp4,m4a" becomes
    // "mov", then "Mov".
    Name = Name.substr(0, Name.find(','));
    if (!Name.empty())
        Name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[0])));
    return Name;
}

} // namespace

bool TFFmpegFileInfo::ReadFileInfo(const std::string& FileName) {
    *this = TFFmpegFileInfo();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    try {
        CheckFFmpeg();
    } catch (const EAudioException& E) {
        FRefusal = E.Message();
        return false;
    }
    const TFFmpegDecoder decoder(file);
    FRefusal = decoder.Refusal();
    if (!FRefusal.empty())
        return false;
    FSampleRate = decoder.SampleRate();
    FChannels = decoder.Channels();
    // From bits to kilobits per second: 127999 gives 128, and 128500, lying halfway, goes to the
    // even 128.
    FKbps = static_cast<int32_t>(RoundHalfEven(static_cast<double>(decoder.BitRate()) / 1000.0));
    if (decoder.StatedFrames() > 0)
        FPlayTime = static_cast<double>(decoder.StatedFrames()) / FSampleRate;
    const std::string codec = decoder.CodecName();
    FName = DisplayName(codec.rfind("pcm_", 0) == 0 ? decoder.FormatName() : codec);
    return true;
}

std::string TFFmpegFileInfo::Description() const {
    if (!IsValid())
        return {};
    return FName + " " + std::to_string(FKbps) + "kb " + std::to_string(FSampleRate) + "Hz " +
           ChannelLayoutName(FChannels);
}
