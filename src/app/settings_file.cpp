#include "app/settings_file.h"

#include "platform/exceptions.h"
#include "platform/streams.h"

#include <filesystem>
#include <system_error>

namespace {

std::string OpeningTag(const std::string& Name) {
    return "<" + Name + ">";
}
std::string ClosingTag(const std::string& Name) {
    return "</" + Name + ">";
}

std::string ReadWholeFile(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead);
    std::string bytes;
    char block[4096];
    for (;;) {
        const int32_t count = file.Read(block, static_cast<int32_t>(sizeof block));
        if (count <= 0)
            break;
        bytes.append(block, static_cast<size_t>(count));
    }
    if (file.LastError() != 0)
        throw EReadError("Stream read error. " + SystemErrorText(file.LastError()));
    return bytes;
}

// Replaces the file's content with Text.
void WriteWholeFile(const std::string& FileName, const std::string& Text) {
    TFileStream file(FileName, fmCreate);
    file.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

void ReplaceAll(std::string& Text, const std::string& Old, const std::string& New) {
    for (size_t at = Text.find(Old); at != std::string::npos; at = Text.find(Old, at + New.size()))
        Text.replace(at, Old.size(), New);
}

// The general escapes of a desktop entry's string values.
std::string EscapeEntryString(const std::string& Value) {
    std::string escaped;
    for (const char c : Value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// One argument of an entry's command line: quoted whole, the four characters that stay special inside the
// quotes escaped, and '%' doubled so that it is never taken for a field code.
std::string QuoteEntryArgument(const std::string& Argument) {
    std::string quoted = "\"";
    for (const char c : Argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + "\"";
}

} // namespace

std::string ReadTagValue(const std::string& Text, const std::string& Name) {
    const std::string opening = OpeningTag(Name);
    const size_t start = Text.find(opening);
    const size_t end = Text.find(ClosingTag(Name));
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return Text.substr(start + opening.size(), end - start - opening.size());
}

std::string LoadFileText(const std::string& FileName) {
    const std::string bytes = ReadWholeFile(FileName);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", at);
        const size_t lineEnd = end == std::string::npos ? bytes.size() : end;
        text.append(bytes, at, lineEnd - at);
        text += "\r\n";
        at = lineEnd;
        if (at < bytes.size() && bytes[at] == '\r')
            ++at;
        if (at < bytes.size() && bytes[at] == '\n')
            ++at;
    }
    return text;
}

bool WriteTagValue(const std::string& FileName, const std::string& Name, bool CreateIfMissing,
                   const std::string& Value) {
    std::error_code error;
    if (!std::filesystem::exists(FileName, error) && !error)
        WriteWholeFile(FileName, {});
    const std::string opening = OpeningTag(Name);
    const std::string closing = ClosingTag(Name);
    const std::string element = opening + Value + closing;
    std::string text = LoadFileText(FileName);
    const size_t start = text.find(opening);
    if (start == std::string::npos) {
        if (!CreateIfMissing)
            return false;
        text += element;
    } else {
        const size_t end = text.find(closing, start);
        if (end == std::string::npos) {
            // An opening tag that is never closed: the element takes its place, so the value written is the
            // one read back (replacing "nothing" would lose it while reporting success).
            text.replace(start, opening.size(), element);
        } else {
            ReplaceAll(text, text.substr(start, end + closing.size() - start), element);
        }
    }
    WriteWholeFile(FileName, text);
    return true;
}

void WriteSetting(const std::string& FileName, const std::string& Name, const std::string& Value) {
    // The user's configuration folder may not exist yet; a failure shows when the file is written.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    WriteTagValue(FileName, Name, true, Value);
}

std::string ProgramExecutablePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw Exception("The program's location cannot be found. " + error.message());
    return path.string();
}

std::string DesktopEntryText(const std::string& Program, const std::string& Folder, const std::string& Icon) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Quillaphonetix\n"
           "Comment=Converter for audio files\n"
           "Exec=" +
           EscapeEntryString(QuoteEntryArgument(Program)) +
           "\n"
           "Path=" +
           EscapeEntryString(Folder) +
           "\n"
           "Icon=" +
           EscapeEntryString(Icon) +
           "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n";
}

void WriteDesktopEntry(const std::string& FileName, const std::string& Program, const std::string& Folder,
                       const std::string& Icon) {
    WriteWholeFile(FileName, DesktopEntryText(Program, Folder, Icon));
    std::error_code error;
    namespace fs = std::filesystem;
    fs::permissions(FileName, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    if (error)
        throw Exception("Cannot create file \"" + FileName + "\". " + error.message());
}
