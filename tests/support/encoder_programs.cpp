/*
 * Makes and decodes sound files by running external programs. The target's extension selects the
 * program and the shape of its command line, which is then run to its end. A missing program is
 * reported as a plain false, so callers can tell that no file was made.
 */
#include "support/encoder_programs.h"

#include "support/external_program.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

constexpr const char* JmacArchive = "/usr/share/java/jmac.jar";

std::string LowerExtension(const std::string& Path) {
    std::string extension = std::filesystem::path(Path).extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return extension;
}

std::vector<std::string> EncoderCommand(const std::string& Source, const std::vector<std::string>& Arguments,
                                        const std::string& Target) {
    const std::string extension = LowerExtension(Target);
    // Stays empty when the Java archive is missing, and starts with an empty string when the
    // program is not found; the caller checks for both.
    std::vector<std::string> command;
    if (extension == ".mpc") {
        command = {FindProgram("mpcenc"), "--silent", "--overwrite"};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        command.insert(command.end(), {Source, Target});
    } else if (extension == ".ape") {
        // "c2": normal compression.
        if (std::filesystem::exists(JmacArchive))
            command = {FindProgram("java"), "-jar", JmacArchive, "c2", Source, Target};
    } else {
        command = {FindProgram("ffmpeg"), "-nostdin", "-v", "error", "-y", "-i", Source};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        command.push_back(Target);
    }
    return command;
}

} // namespace

bool EncodeWithProgram(const std::string& Source, const std::vector<std::string>& Arguments,
                       const std::string& Target) {
    const std::vector<std::string> command = EncoderCommand(Source, Arguments, Target);
    std::error_code error;
    // An old target is removed first, or it could pass for fresh output in the size check. The
    // error code form does not throw when there is no such file.
    std::filesystem::remove(Target, error);
    if (command.empty() || command[0].empty() || RunProgram(command) != 0)
        return false;
    // JMAC ends well even when it could not write.
    return std::filesystem::file_size(Target, error) > 0 && !error;
}

bool FFmpegDecodeToWav(const std::string& Source, const std::string& Target) {
    const std::string ffmpeg = FindProgram("ffmpeg");
    return !ffmpeg.empty() && RunProgram({ffmpeg, "-nostdin", "-v", "error", "-y", "-i", Source, "-c:a",
                                          "pcm_s16le", Target}) == 0;
}
