// What a row gives its target: its tag model (the source's tag read once, the tag window's values and
// per-file rules, the command line's removals, the folder's cover and the picture limit), the MP3 encoder's
// ID3v1 texts and mode, and what writing the tags onto the finished file gave the row.
#include "app/form1.h"

#include "app/form2.h"
#include "app/tag_values_view.h"
#include "codecs/mp3_out.h"
#include "fileinfo/folder_cover.h"
#include "fileinfo/tag_reader.h"
#include "platform/numbers.h"

#include <algorithm>
#include <array>
#include <exception>

const std::string TForm1::ProgramComment = "Made with Quillaphonetix";
const std::string TForm1::EncoderName = "Quillaphonetix";

void TForm1::KeepMp3Mode(TMP3Out& Output, int32_t Channels) {
    if (!RadioButton16.Checked())
        return;
    // More than two channels reach the encoder downmixed to stereo.
    Output.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::STEREO);
}

TTagValues TForm1::RowTagValues(int32_t Row) {
    // Computed afresh for every row, so no rule of one row lands on the next.
    TTagValues tag = TagWindowValues;
    if (Form2 != nullptr) {
        if (Form2->FilenameAsTitleCheckBox.Checked())
            tag.Title = ListView1.Row(Row).Name;
        if (Form2->IncrementTrackCheckBox.Checked())
            tag.Track = std::to_string(AddWrap32(StrToInt(Form2->TrackEdit.Text()), Row));
    }
    return tag;
}

TRowTags TForm1::RowTags(int32_t Row, const std::string& SourcePath) {
    TTagModel own;
    try {
        own = ReadTags(SourcePath);
    } catch (const std::exception&) {
        // A source that cannot be read has no tag to give; its stage tells why it cannot be converted.
    }
    const TTargetKind& target = SelectedTarget();
    TRowTags row;
    row.Format = TagFormatOfTarget(target.Name);
    row.EncoderTag = RowTagValues(Row);
    // The MP3 carries the tag window's values, or with "Copy from original" the source's whole tag; its
    // ID3v1 tag holds the same values. The other targets carry the source's tag with the row's values.
    const bool mp3 = target.Name == "mp3";
    const bool copy = mp3 && Form2 != nullptr && Form2->CopyFromOriginalCheckBox.Checked() && !own.IsEmpty();
    if (mp3 && !copy) {
        row.Tags = TagModelOf(row.EncoderTag);
    } else {
        row.Tags = own;
        if (!mp3)
            ApplyTagValues(row.Tags, row.EncoderTag);
        // A file converted before carries the program's comment already; only Ogg Vorbis files are given it.
        std::vector<std::string> comments = row.Tags.Values("COMMENT");
        comments.erase(std::remove(comments.begin(), comments.end(), ProgramComment), comments.end());
        row.Tags.Set("COMMENT", comments);
    }
    for (const std::string& key : RemovedTagFields)
        row.Tags.Remove(key);
    if (copy)
        row.EncoderTag = TagValuesOf(row.Tags);
    if (target.Name == "ogg")
        row.Tags.Add("COMMENT", ProgramComment);
    if (CoverFromFolderCheckBox.Checked())
        AddFolderCover(row.Tags, SourcePath);
    // A FLAC metadata block holds less than 16 MiB: a larger picture is left out with a note, not silently.
    constexpr int64_t FlacPictureBytes = (int64_t{1} << 24) - 1024;
    const bool flac = row.Format == TTagFormat::Flac;
    row.Notes = DropLargePictures(
        row.Tags, flac && (MaxPictureBytes <= 0 || MaxPictureBytes > FlacPictureBytes) ? FlacPictureBytes
                                                                                       : MaxPictureBytes);
    static constexpr std::array<TId3v2Version, 3> versions{TId3v2Version::V23, TId3v2Version::V24,
                                                           TId3v2Version::None};
    row.Options.Id3v2 = versions.at(static_cast<size_t>(std::clamp(Id3v2VersionBox.ItemIndex(), 0, 2)));
    row.Options.Encoder = WritesEncoderTag ? EncoderName : std::string();
    return row;
}

void TForm1::ApplyRowTag(TMP3Out& Output, const TTagValues& Tag) {
    Output.SetId3TagTitle(Tag.Title);
    Output.SetId3TagArtist(Tag.Artist);
    Output.SetId3TagAlbum(Tag.Album);
    Output.SetId3TagYear(Tag.Year);
    Output.SetId3TagTrack(Tag.Track);
    Output.SetId3TagComment(Tag.Comment);
    Output.SetId3TagGenre(Tag.Genre);
}

void TForm1::ShowRowTagOutcome(int32_t Row, const TRowTagOutcome& Outcome, const std::string& WritePath,
                               const std::string& OutputPath) {
    if (Row < 0 || Row >= ListView1.Count())
        return;
    if (!Outcome.Error.empty()) {
        // The user knows the file by its final name, not by the temporary one the error names.
        std::string message = Outcome.Error;
        for (size_t at = message.find(WritePath); !WritePath.empty() && at != std::string::npos;
             at = message.find(WritePath, at + OutputPath.size()))
            message.replace(at, WritePath.size(), OutputPath);
        SetRowOutcome(Row, TRowState::Failed, TRowReason::Failure, message);
        return;
    }
    FileRow& row = ListView1.Row(Row);
    for (const std::string& note : Outcome.Notes)
        row.Warning += (row.Warning.empty() ? "" : "; ") + note;
    if (!Outcome.Notes.empty())
        ListView1.RowsChanged();
}
