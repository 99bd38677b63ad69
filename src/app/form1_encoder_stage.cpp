// What the Ogg Vorbis, FLAC and Opus targets share: their one encoding stage (an MP3 source decoded into the
// staging stream first), the wiring with a "Channels" group's choice, and the Vorbis comments a FLAC or Opus
// file is given from the row's tag.
#include "app/form1.h"

#include "app/source_kinds.h"
#include "converters/audio_converters.h"
#include "pipeline/audio_output.h"
#include "wav/wave_in.h"

#include <array>
#include <exception>
#include <utility>

void TForm1::WireWithChannels(TAudioFileIn* Source, TAudioOutput* Output, bool TakesEightBit, bool Mono,
                              bool Stereo) {
    TAudioInput* input = Source;
    if (Mono)
        input = WithChannels(Source, 1);
    else if (Stereo)
        input = WithChannels(Source, 2);
    Output->SetInput(TakesEightBit ? input : SixteenBit(input));
}

void TForm1::AddEncoderStage(const TSourceKind& Kind, const std::string& Path, TAudioFileOut* Output,
                             const std::function<void(TAudioFileIn*)>& Wire) {
    TRowRoute& route = *Route;
    if (Kind.Reader == nullptr) {
        AddDecodeStage(route, true);
        AddOutputStage(route, Output, false, [this, Wire] {
            ReadStaging();
            Wire(WaveIn1);
            return true;
        });
        return;
    }
    TAudioFileIn* source = Kind.Reader(*this);
    AddOutputStage(route, Output, false, [this, source, Path, Wire] {
        if (source == WaveIn1)
            WaveIn1->AssignInputStream(nullptr);
        source->SetFileName(Path);
        Wire(source);
        Route->FileSource = source;
        return true;
    });
}

std::vector<std::string> TForm1::RowComments(const TSourceKind& Kind) {
    const std::string ProgramComment = "Made with Quillaphonetix";
    TTagValues tag;
    try {
        tag = Kind.ReadTag(CurrentSourcePath).value_or(TTagValues{});
    } catch (const std::exception&) {
        // A source that cannot be read has no tag to give; its stage tells why it cannot be converted.
    }
    const TTagValues row = RowTag(Kind);
    const std::array<std::pair<std::string*, const std::string*>, 7> fields{{
        {&tag.Title, &row.Title},
        {&tag.Artist, &row.Artist},
        {&tag.Album, &row.Album},
        {&tag.Year, &row.Year},
        {&tag.Track, &row.Track},
        {&tag.Genre, &row.Genre},
        {&tag.Comment, &row.Comment},
    }};
    for (const auto& [own, chosen] : fields)
        if (!chosen->empty())
            *own = *chosen;
    // An ID3v1 tag without a track number reads as track 0; a file converted before carries the program's
    // comment already.
    if (tag.Track == "0")
        tag.Track.clear();
    if (tag.Comment == ProgramComment)
        tag.Comment.clear();
    std::vector<std::string> lines;
    const std::array<std::pair<const char*, const std::string*>, 7> names{{
        {"TITLE", &tag.Title},
        {"ARTIST", &tag.Artist},
        {"ALBUM", &tag.Album},
        {"DATE", &tag.Year},
        {"TRACKNUMBER", &tag.Track},
        {"GENRE", &tag.Genre},
        {"COMMENT", &tag.Comment},
    }};
    for (const auto& [name, value] : names)
        if (!value->empty())
            lines.push_back(std::string(name) + "=" + *value);
    lines.push_back("COMMENT=" + ProgramComment);
    return lines;
}
