/*
 * Opens a file with the TagLib class for its format and merges the tags found there into one
 * TTagModel. ReadKnown fixes the order of the sources: the main tag is added first, and later ones
 * fill keys that are still free. Pictures from ID3v2 or APEv2 are taken when the model holds none
 * yet. The Add helpers accept a null tag and do nothing then, so the switch can pass whatever the
 * file offers. Number totals are split once, after the sources are merged.
 */
#include "fileinfo/tag_reader.h"

#include "fileinfo/id3v1_genres.h"
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/opus_gain.h"
#include "fileinfo/riff_info_fields.h"
#include "fileinfo/tag_format.h"
#include "fileinfo/taglib_fields.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace {

// A genre given by its ID3v1 number ("17", "(17)") is named from the program's list, not TagLib's.
std::string GenreText(const std::string& Text) {
    // "(17)" loses its brackets and leaves "17"; "()" is too short for that and comes back
    // unchanged through the digit test below.
    std::string digits = Text;
    if (digits.size() > 2 && digits.front() == '(' && digits.back() == ')')
        digits = digits.substr(1, digits.size() - 2);
    // At most three digits get through, so std::stoi cannot overflow. "1984" and "Rock" are
    // returned as given.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return Text;
    const std::string name = ID3v1GenreName(std::stoi(digits));
    // A number without a name in the list keeps its text as written, brackets included.
    return name.empty() ? Text : name;
}

// Without OnlyMissing the tag's values overwrite those in Tags; with it they fill gaps left by a
// stronger source.
void AddId3v2(TTagModel& Tags, const TagLib::ID3v2::Tag* Tag, bool OnlyMissing) {
    if (Tag == nullptr)
        return;
    // Must be asked before AddProperties, which may itself set GENRE. Asked later, it would take
    // this tag's own genre for an earlier one and skip the TCON step.
    const bool hadGenre = Tags.Has("GENRE");
    AddProperties(Tags, Tag->properties(), OnlyMissing, Id3v2Renames);
    const TagLib::ID3v2::FrameList genres = Tag->frameList("TCON");
    // Sets the genre again from the raw frame, so that its numbers pass through GenreText. With
    // "Jazz" already in a FLAC comment and "(17)" in the ID3v2 tag, hadGenre is true and "Jazz"
    // stays.
    if (!genres.isEmpty() && !(OnlyMissing && hadGenre))
        if (const auto* frame = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(genres.front())) {
            std::vector<std::string> names;
            for (const TagLib::String& text : frame->fieldList())
                names.push_back(GenreText(Utf8Of(text)));
            Tags.Set("GENRE", names);
        }
    if (Tags.Pictures.empty())
        AddId3v2Pictures(Tags, *Tag);
}

// APEv2 acts as a filler: after ID3v2 in an MP3 it takes the keys still free, and where it is the
// first source, that means all its keys.
void AddApe(TTagModel& Tags, const TagLib::APE::Tag* Tag) {
    if (Tag == nullptr)
        return;
    AddProperties(Tags, Tag->properties(), true);
    if (Tags.Pictures.empty())
        AddApePictures(Tags, *Tag);
}

// The ID3v1 fields (by the program's own reader, for its genre list and text rule) where still empty.
void AddId3v1(TTagModel& Tags, const std::string& FileName) {
    TID3v1Tag tag;
    if (!tag.ReadFileInfo(FileName))
        return;
    // Track 0 stands for no number and becomes an empty text. It is a named local because the
    // table below points to it until the loop ends.
    const std::string track = tag.AlbumTrack() == 0 ? std::string() : std::to_string(tag.AlbumTrack());
    const std::array<std::pair<const char*, const std::string*>, 7> fields{{
        {"TITLE", &tag.SongName()},
        {"ARTIST", &tag.Artist()},
        {"ALBUM", &tag.Album()},
        {"DATE", &tag.Year()},
        {"TRACKNUMBER", &track},
        {"GENRE", &tag.Genre()},
        {"COMMENT", &tag.Comment()},
    }};
    for (const auto& [key, value] : fields)
        if (!Tags.Has(key))
            Tags.Set(key, *value);
}

// ffmpeg writes the comment as DESCRIPTION in Vorbis comments and ASF.
void CommentFromDescription(TTagModel& Tags) {
    // When both keys are there, both stay as they are.
    if (Tags.Has("COMMENT") || !Tags.Has("DESCRIPTION"))
        return;
    Tags.Set("COMMENT", Tags.Values("DESCRIPTION"));
    Tags.Remove("DESCRIPTION");
}

void AddXiph(TTagModel& Tags, TagLib::Ogg::XiphComment* Comment) {
    if (Comment == nullptr)
        return;
    AddProperties(Tags, Comment->properties(), false);
    CommentFromDescription(Tags);
    for (const TagLib::FLAC::Picture* picture : Comment->pictureList())
        Tags.Pictures.push_back(PictureOf(*picture));
}

void AddRiffInfo(TTagModel& Tags, const TagLib::RIFF::Info::Tag* Info) {
    if (Info == nullptr)
        return;
    // The order of RiffInfoFields decides when two ids share a key: the first one found sets it,
    // and the next then sees the key as taken. Values from an ID3v2 tag added before are kept in
    // the same way.
    const TagLib::RIFF::Info::FieldListMap fields = Info->fieldListMap();
    for (const TRiffInfoField& field : RiffInfoFields) {
        const auto found = fields.find(field.Id);
        if (found != fields.end() && !Tags.Has(field.Key))
            Tags.Set(field.Key, Utf8Of(found->second));
    }
}

void ReadMp4(TTagModel& Tags, TagLib::MP4::File& File) {
    TagLib::MP4::Tag* tag = File.tag();
    if (tag == nullptr)
        return;
    const TagLib::PropertyMap properties = tag->properties();
    AddProperties(Tags, properties, false);
    // Freeform atoms TagLib has no name for are kept under their own name.
    const std::string freeform = Mp4FreeformPrefix;
    for (const TagLib::String& atom : properties.unsupportedData()) {
        const std::string name = Utf8Of(atom);
        // An atom named with the prefix plus "MYKEY" becomes the key MYKEY; WriteMp4 puts the
        // prefix back.
        if (name.starts_with(freeform) && tag->contains(atom))
            Tags.Set(name.substr(freeform.size()), ValuesOf(tag->item(atom).toStringList()));
    }
    // TagLib's property map lists this atom as ENCODEDBY. Its text is stored as ENCODER, several
    // values joined by a space, and the other key is dropped so that the text does not appear
    // twice.
    if (tag->contains(Mp4EncoderAtom)) {
        Tags.Set("ENCODER", Utf8Of(tag->item(Mp4EncoderAtom).toStringList().toString(" ")));
        Tags.Remove("ENCODEDBY");
    }
    if (tag->contains("covr"))
        for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList())
            Tags.Pictures.push_back(PictureOf(cover));
}

void ReadAsf(TTagModel& Tags, TagLib::ASF::File& File) {
    TagLib::ASF::Tag* tag = File.tag();
    if (tag == nullptr)
        return;
    AddProperties(Tags, tag->properties(), false);
    const TagLib::ASF::AttributeListMap& attributes = tag->attributeListMap();
    // Attributes of a name of their own (ffmpeg's "date") are kept under it where TagLib gave that key
    // nothing; "/" names TagLib does not map are the format's own bookkeeping.
    for (const auto& [name, values] : attributes) {
        const std::string key = Utf8Of(name);
        // Has is asked once per attribute, before its values are added, so a second value of the
        // same name still gets in through Add. "WM/Picture" is passed over here too and read at
        // the end.
        if (key.find('/') != std::string::npos || Tags.Has(key))
            continue;
        for (const TagLib::ASF::Attribute& value : values)
            if (value.type() == TagLib::ASF::Attribute::UnicodeType)
                Tags.Add(key, Utf8Of(value.toString()));
    }
    // Has to come before CommentFromDescription, which moves DESCRIPTION only while COMMENT is
    // free.
    if (!Tags.Has("COMMENT"))
        Tags.Set("COMMENT", Utf8Of(tag->comment()));
    CommentFromDescription(Tags);
    const auto found = attributes.find("WM/Picture");
    if (found == attributes.end())
        return;
    for (const TagLib::ASF::Attribute& attribute : found->second) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        // An attribute that does not hold a readable picture converts to an invalid one and is
        // skipped.
        if (picture.isValid())
            Tags.Pictures.push_back(PictureOf(picture));
    }
}

// Monkey's Audio, WavPack and Musepack files end with an APEv2 tag, maybe followed by an ID3v1 tag.
template <typename TFile> void ReadApeTagged(TTagModel& Tags, const std::string& FileName) {
    // The false here and in ReadKnown tells TagLib not to read the audio properties, which tags do
    // not need.
    TFile file(FileName.c_str(), false);
    if (file.isValid())
        AddApe(Tags, file.hasAPETag() ? file.APETag() : nullptr);
    // Stands outside the validity test because the ID3v1 reader takes the file by name, so its
    // fields can be found even where TagLib rejects the file.
    AddId3v1(Tags, FileName);
}

TTagModel ReadKnown(const std::string& FileName, TTagFormat Format) {
    TTagModel tags;
    const char* name = FileName.c_str();
    switch (Format) {
    case TTagFormat::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (file.isValid()) {
            // TagLib may hand out an empty tag object for a tag the file lacks, so the has-tests
            // decide, here and below, whether a source counts.
            AddId3v2(tags, file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, false);
            AddApe(tags, file.hasAPETag() ? file.APETag() : nullptr);
        }
        AddId3v1(tags, FileName);
        break;
    }
    case TTagFormat::Flac: {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            break;
        AddXiph(tags, file.hasXiphComment() ? file.xiphComment() : nullptr);
        // Picture blocks are added to any pictures AddXiph found inside the comment.
        for (const TagLib::FLAC::Picture* picture : file.pictureList())
            tags.Pictures.push_back(PictureOf(*picture));
        // Comes last and fills gaps, so the FLAC file's own comment and pictures win over an ID3v2
        // tag.
        AddId3v2(tags, file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, true);
        break;
    }
    case TTagFormat::OggVorbis: {
        TagLib::Ogg::Vorbis::File file(name, false);
        if (file.isValid())
            AddXiph(tags, file.tag());
        break;
    }
    case TTagFormat::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (file.isValid())
            AddXiph(tags, file.tag());
        // Runs after the comment is in the model, as it works on its keys; WriteFormat applies the
        // counterpart before writing.
        R128ToReplayGain(tags);
        break;
    }
    case TTagFormat::OggFlac: {
        TagLib::Ogg::FLAC::File file(name, false);
        if (file.isValid())
            AddXiph(tags, file.tag());
        break;
    }
    case TTagFormat::Wav: {
        // Has to precede the File below, whose constructor already parses the INFO texts.
        UseUtf8RiffInfoTexts();
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            break;
        AddId3v2(tags, file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, false);
        AddRiffInfo(tags, file.hasInfoTag() ? file.InfoTag() : nullptr);
        break;
    }
    case TTagFormat::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (file.isValid())
            AddId3v2(tags, file.hasID3v2Tag() ? file.tag() : nullptr, false);
        break;
    }
    case TTagFormat::Mp4: {
        TagLib::MP4::File file(name, false);
        if (file.isValid())
            ReadMp4(tags, file);
        break;
    }
    case TTagFormat::Asf: {
        TagLib::ASF::File file(name, false);
        if (file.isValid())
            ReadAsf(tags, file);
        break;
    }
    case TTagFormat::Ape:
        ReadApeTagged<TagLib::APE::File>(tags, FileName);
        break;
    case TTagFormat::WavPack:
        ReadApeTagged<TagLib::WavPack::File>(tags, FileName);
        break;
    case TTagFormat::Musepack:
        ReadApeTagged<TagLib::MPC::File>(tags, FileName);
        break;
    case TTagFormat::Unknown:
        break;
    }
    // The cases leave by break, damaged files included, so this step is reached for each format. A
    // return inside a case would skip it.
    SplitNumberTotals(tags);
    return tags;
}

} // namespace

TTagModel ReadTags(const std::string& FileName) {
    return ReadKnown(FileName, TagFormatOf(FileName));
}
