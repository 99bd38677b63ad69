// What a row gives its target: the MP3 encoder's tag with the tag window's per-file rules and its mode, and
// the Vorbis comments a FLAC or Opus file is given from the row's tag.
#include "app/form1.h"

#include "app/form2.h"
#include "app/source_kinds.h"
#include "codecs/mp3_out.h"
#include "platform/numbers.h"

#include <array>
#include <exception>
#include <utility>

const std::string TForm1::ProgramComment = "Made with Quillaphonetix";

void TForm1::KeepMp3Mode(TMP3Out& Output, int32_t Channels) {
    if (!RadioButton16.Checked())
        return;
    // More than two channels reach the encoder downmixed to stereo.
    Output.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::STEREO);
}

TTagValues TForm1::RowTag(const TSourceKind& Kind) {
    // Computed afresh for every row, so no rule of one row lands on the next.
    TTagValues tag = TagWindowValues;
    if (Form2 != nullptr) {
        if (Form2->FilenameAsTitleCheckBox.Checked())
            tag.Title = ListView1.Row(CurrentRow).Name;
        if (Form2->IncrementTrackCheckBox.Checked())
            tag.Track = std::to_string(AddWrap32(StrToInt(Form2->TrackEdit.Text()), CurrentRow));
        if (Form2->CopyFromOriginalCheckBox.Checked())
            if (const std::optional<TTagValues> own = Kind.ReadTag(CurrentSourcePath))
                tag = *own;
    }
    return tag;
}

void TForm1::ApplyRowTag(TMP3Out& Output, const TSourceKind& Kind) {
    const TTagValues tag = RowTag(Kind);
    Output.SetId3TagTitle(tag.Title);
    Output.SetId3TagArtist(tag.Artist);
    Output.SetId3TagAlbum(tag.Album);
    Output.SetId3TagYear(tag.Year);
    Output.SetId3TagTrack(tag.Track);
    Output.SetId3TagComment(tag.Comment);
    Output.SetId3TagGenre(tag.Genre);
}

std::vector<std::string> TForm1::RowComments(const TSourceKind& Kind) {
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
