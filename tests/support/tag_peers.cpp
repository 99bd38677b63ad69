/*
 * Runs external tag tools and turns what they print into maps from key to values. ProgramOutput
 * sends a child's standard output to a scratch file and reads it back after the exit; MutagenTags
 * and FfprobeTags build on it and let ParseLines split the lines. RunMutagen and RunFfmpeg look at
 * the exit status alone. The mutagen calls share the interpreter that MutagenPython finds once per
 * process.
 */
#include "support/tag_peers.h"

#include "support/external_program.h"
#include "support/scratch_files.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Prints one line per value as key, tab and value, the form ParseLines expects. Line feeds inside
// a value become a backslash and an n, so the value stays on its line. The dictionaries ID3 and
// MP4 replace the imported classes of the same names, which is why the type tests spell out
// mutagen.id3.ID3 and mutagen.mp4.MP4. k[22:] cuts the 22 characters of "----:com.apple.iTunes:".
// RENAMES is applied at the end, to the keys of all formats. The raw literal leaves escapes such
// as \xa9 for Python to read.
const char* const DumpScript = R"PY(
import base64, hashlib, sys
import mutagen
from mutagen.apev2 import APEv2File
from mutagen.flac import Picture
from mutagen.id3 import ID3
from mutagen.mp4 import MP4
sys.stdout.reconfigure(encoding='utf-8')
f = mutagen.File(sys.argv[1])
out = []
def emit(k, v):
    out.append((k, str(v)))
def pic(kind, mime, data):
    emit('PICTURE', '%d %s %d %s' % (kind, mime, len(data), hashlib.sha1(data).hexdigest()))
RENAMES = {'MUSICBRAINZ TRACK ID': 'MUSICBRAINZ_TRACKID', 'MUSICBRAINZ ALBUM ID': 'MUSICBRAINZ_ALBUMID',
           'MUSICBRAINZ ARTIST ID': 'MUSICBRAINZ_ARTISTID', 'UFID:http://musicbrainz.org': 'MUSICBRAINZ_TRACKID'}
ID3 = {'TIT2': 'TITLE', 'TPE1': 'ARTIST', 'TALB': 'ALBUM', 'TPE2': 'ALBUMARTIST', 'TDRC': 'DATE',
       'TRCK': 'TRACKNUMBER', 'TPOS': 'DISCNUMBER', 'TCON': 'GENRE', 'TCOM': 'COMPOSER', 'TSSE': 'ENCODER',
       'TSRC': 'ISRC', 'TPE3': 'CONDUCTOR', 'TCOP': 'COPYRIGHT', 'TMOO': 'MOOD'}
MP4 = {'\xa9nam': 'TITLE', '\xa9ART': 'ARTIST', '\xa9alb': 'ALBUM', 'aART': 'ALBUMARTIST', '\xa9day': 'DATE',
       '\xa9gen': 'GENRE', '\xa9cmt': 'COMMENT', '\xa9wrt': 'COMPOSER', '\xa9too': 'ENCODER', '\xa9lyr': 'LYRICS',
       'cprt': 'COPYRIGHT'}
tags = f.tags if f is not None else None
if tags is None:
    pass
elif isinstance(tags, mutagen.id3.ID3):
    emit('ID3V2', tags.version[1])
    for fr in tags.values():
        fid = fr.FrameID
        if fid == 'APIC':
            pic(fr.type, fr.mime, fr.data)
        elif fid == 'TXXX':
            for t in fr.text: emit(fr.desc.upper(), t)
        elif fid == 'COMM':
            for t in fr.text: emit('COMMENT' if fr.desc == '' else 'COMMENT:' + fr.desc, t)
        elif fid == 'USLT':
            emit('LYRICS', fr.text)
        elif fid == 'UFID':
            emit('UFID:' + fr.owner, fr.data.decode())
        elif fid in ID3:
            for t in fr.text: emit(ID3[fid], t)
        else:
            emit(fid, fr)
elif isinstance(f, mutagen.mp4.MP4):
    for k, vals in tags.items():
        if k == 'covr':
            for c in vals: pic(3, 'image/png' if c.imageformat == c.FORMAT_PNG else 'image/jpeg', bytes(c))
        elif k in ('trkn', 'disk'):
            for n, total in vals:
                emit('TRACKNUMBER' if k == 'trkn' else 'DISCNUMBER', '%d/%d' % (n, total) if total else n)
        elif k.startswith('----:com.apple.iTunes:'):
            for v in vals: emit(k[22:].upper(), bytes(v).decode())
        elif k in MP4:
            for v in vals: emit(MP4[k], v)
        else:
            emit(k, vals)
elif isinstance(f, APEv2File):
    for k, v in tags.items():
        if v.kind == 0:
            for t in v: emit(k.upper(), t)
else:
    for k, v in tags:
        if k.upper() == 'METADATA_BLOCK_PICTURE':
            p = Picture(base64.b64decode(v))
            pic(p.type, p.mime, p.data)
        else:
            emit(k.upper(), v)
    for p in getattr(f, 'pictures', []):
        pic(p.type, p.mime, p.data)
for k, v in out:
    print(RENAMES.get(k, k) + '\t' + v.replace('\n', '\\n'))
)PY";

// Splits at the first Separator, so a value may contain more of them: with '=', "TAG:comment=a=b"
// gives "a=b" under "TAG:comment". Lines without one are skipped, and a repeated key collects its
// values in the order printed.
TPeerTags ParseLines(const std::string& Text, char Separator) {
    TPeerTags tags;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(Separator);
        if (at != std::string::npos)
            tags[line.substr(0, at)].push_back(line.substr(at + 1));
    }
    return tags;
}

} // namespace

// posix_spawn does not search PATH, so a bare program name would not be found there. Standard
// error is not redirected and goes where this process sends its own.
std::optional<std::string> ProgramOutput(const std::vector<std::string>& Arguments) {
    if (Arguments.empty())
        return std::nullopt;
    // A file cannot fill up and block the child as a pipe can, so it is enough to wait first and
    // read afterwards. The folder has to stay until FileBytes has copied the content.
    TScratchDir dir;
    const std::string output = dir.Path("stdout");
    // The pointers refer to the strings in Arguments, which outlive the call; the list ends with
    // the null pointer posix_spawn needs.
    std::vector<char*> argv;
    for (const std::string& argument : Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return std::nullopt;
    int status = 0;
    // A signal can interrupt the wait with EINTR, and then it is repeated; any other error gives
    // up.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return std::nullopt;
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first. A child
    // ended by a signal counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const std::vector<uint8_t> bytes = FileBytes(output);
    return std::string(bytes.begin(), bytes.end());
}

// The search starts Python processes, so it runs at the first call only and its result is kept,
// even when nothing was found.
std::string MutagenPython() {
    // Debian's mutagen belongs to the system's interpreter, which need not be the first on PATH.
    static const std::string found = [] {
        // find_spec looks for the module without importing it. The script exits with True, which
        // is status 1, when mutagen is absent, so 0 means it is there.
        for (const std::string& candidate : {FindProgram("python3"), std::string("/usr/bin/python3")})
            if (!candidate.empty() &&
                RunProgram({candidate, "-c",
                            "import importlib.util, sys\n"
                            "sys.exit(importlib.util.find_spec('mutagen') is None)"}) == 0)
                return candidate;
        return std::string();
    }();
    return found;
}

bool RunMutagen(const std::string& Script, const std::string& Path) {
    const std::string python = MutagenPython();
    return !python.empty() && RunProgram({python, "-c", Script, Path}) == 0;
}

std::optional<TPeerTags> MutagenTags(const std::string& Path) {
    const std::string python = MutagenPython();
    if (python.empty())
        return std::nullopt;
    const std::optional<std::string> output = ProgramOutput({python, "-c", DumpScript, Path});
    // Only a failed run ends here: a file without tags prints nothing, exits with 0 and gives an
    // empty map.
    if (!output)
        return std::nullopt;
    return ParseLines(*output, '\t');
}

std::optional<TPeerTags> FfprobeTags(const std::string& Path) {
    const std::string ffprobe = FindProgram("ffprobe");
    if (ffprobe.empty())
        return std::nullopt;
    const std::optional<std::string> output =
        ProgramOutput({ffprobe, "-v", "quiet", "-show_entries", "format_tags", "-of", "default=nw=1", Path});
    if (!output)
        return std::nullopt;
    TPeerTags tags;
    // ffprobe prints "TAG:title=..." here; cutting the four characters of the prefix leaves
    // "title" as the key.
    for (auto& [key, values] : ParseLines(*output, '='))
        tags[key.starts_with("TAG:") ? key.substr(4) : key] = values;
    return tags;
}

std::string PeerPictureLine(int Type, const std::string& Mime, const std::vector<unsigned char>& Data) {
    const std::string python = MutagenPython();
    TScratchDir dir;
    const std::string path = dir.Write("picture", Data);
    const std::optional<std::string> sha1 = ProgramOutput(
        {python, "-c", "import hashlib,sys;print(hashlib.sha1(open(sys.argv[1],'rb').read()).hexdigest())",
         path});
    // When Python could not be run the digest stays empty and the line ends with a space, so it
    // equals no line that has a digest.
    std::string digest = sha1.value_or("");
    while (!digest.empty() && digest.back() == '\n')
        digest.pop_back();
    return std::to_string(Type) + " " + Mime + " " + std::to_string(Data.size()) + " " + digest;
}

bool RunFfmpeg(const std::vector<std::string>& Arguments) {
    const std::string ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty())
        return false;
    // -nostdin keeps ffmpeg away from the test's own input, and -y overwrites an existing output
    // without asking.
    std::vector<std::string> command{ffmpeg, "-v", "error", "-nostdin", "-y"};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    return RunProgram(command) == 0;
}
