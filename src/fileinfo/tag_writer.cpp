/*
 * Replaces the tag of an existing file with the fields and pictures of a TTagModel. WriteTags
 * works on a copy, puts the program's name into ENCODER and checks that the file really has the
 * target format before WriteFormat picks the writer. The writers clear the old fields first, then
 * set the new ones, and give keys without a native place a free-form one where the format has it.
 * TagLib saves through its file classes except for FLAC, where the blocks are rendered here and
 * written by WriteFlacTagBlocks. Failures reach the caller as ETagError.
 */
#include "fileinfo/tag_writer.h"

#include "fileinfo/flac_tag_blocks.h"
#include "fileinfo/mp3_stream_info.h"
#include "fileinfo/opus_gain.h"
#include "fileinfo/riff_info_fields.h"
#include "fileinfo/taglib_fields.h"

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <memory>

namespace {

// Frames ID3v2.3 does not have; TagLib leaves them out of a version 2.3 tag.
constexpr std::array<const char*, 8> Id3v24OnlyFrames{"TMOO", "TSOA", "TSOP", "TSOT",
                                                      "TSST", "TPRO", "TDRL", "TDTG"};

// The order matters for the message: TagLib also reports a file it could not open as invalid, so
// isOpen is asked first.
void CheckOpened(const std::string& FileName, const TagLib::File& File) {
    if (!File.isOpen())
        throw ETagError(FileName, "The file cannot be opened.");
    if (!File.isValid())
        throw ETagError(FileName, "The file is damaged or not of its format.");
    if (File.readOnly())
        throw ETagError(FileName, "The file is read-only.");
}

// TagLib reports a failed save by its return value, which would otherwise go unnoticed.
void CheckSaved(const std::string& FileName, bool Saved) {
    if (!Saved)
        throw ETagError(FileName, "The tag could not be saved.");
}

// ID3v2 and MP4 hold a track or disc number with its total as "3/12".
TTagModel WithJoinedTotals(TTagModel Tags) {
    // The totals are read here and removed afterwards; the other order would lose them. Tags is a
    // copy, so the caller's model keeps its separate totals.
    Tags.Set("TRACKNUMBER", NumberWithTotal(Tags.Value("TRACKNUMBER"), Tags.Value("TRACKTOTAL")));
    Tags.Set("DISCNUMBER", NumberWithTotal(Tags.Value("DISCNUMBER"), Tags.Value("DISCTOTAL")));
    Tags.Remove("TRACKTOTAL");
    Tags.Remove("DISCTOTAL");
    return Tags;
}

void AddUserText(TagLib::ID3v2::Tag& Tag, const TagLib::String& Key, const TagLib::StringList& Values) {
    // The tag takes ownership of the frame in addFrame, so it must not be deleted here.
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(Key);
    frame->setText(Values);
    Tag.addFrame(frame);
}

// Whether TagLib puts the key into a frame that only version 2.4 has.
bool HasVersion24Frame(const TagLib::String& Key, const TagLib::StringList& Values) {
    // Asks TagLib itself instead of keeping a second key table: the single property is set on an
    // empty tag, and the frame that appears tells the answer. MOOD yields TMOO and gives true;
    // TITLE yields TIT2 and gives false.
    TagLib::ID3v2::Tag probe;
    TagLib::PropertyMap one;
    one.insert(Key, Values);
    probe.setProperties(one);
    for (const char* id : Id3v24OnlyFrames)
        if (!probe.frameList(id).isEmpty())
            return true;
    return false;
}

void WriteMp3(const std::string& FileName, const TTagModel& Tags, TId3v2Version Version) {
    TagLib::MPEG::File file(FileName.c_str(), false);
    CheckOpened(FileName, file);
    // None means removing an existing ID3v2 tag, and no fields or pictures are written.
    if (Version == TId3v2Version::None) {
        if (file.hasID3v2Tag())
            CheckSaved(FileName, file.strip(TagLib::MPEG::File::ID3v2));
        return;
    }
    const TagLib::ID3v2::Version version =
        Version == TId3v2Version::V24 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    // Drops frames of any kind, including those the model cannot express. removeFrame deletes the
    // frame, so the front is fetched anew in each round.
    while (!tag->frameList().isEmpty())
        tag->removeFrame(tag->frameList().front());
    TagLib::PropertyMap properties = PropertiesOf(WithJoinedTotals(Tags), Id3v2Renames);
    // A field whose frame exists in version 2.4 only goes into a version 2.3 tag as TXXX under its key.
    TagLib::PropertyMap left;
    if (version == TagLib::ID3v2::v3)
        for (const auto& [key, values] : properties)
            if (HasVersion24Frame(key, values))
                left.insert(key, values);
    // A loop of its own, because erasing inside the loop above would invalidate its iterator.
    for (const auto& [key, values] : left)
        properties.erase(key);
    // What TagLib refuses joins the version 2.4 keys. The TXXX frames and pictures are added after
    // this call, since setProperties removes frames that its map does not account for.
    left.merge(tag->setProperties(properties));
    // Keys TagLib has no frame for (not even TXXX, such as ones with characters ID3v2 forbids) go as TXXX.
    for (const auto& [key, values] : left)
        AddUserText(*tag, key, values);
    SetId3v2Pictures(*tag, Tags.Pictures, version);
    // Only the ID3v2 tag is written: the encoder's ID3v1 tag at the end stays byte for byte.
    CheckSaved(FileName, file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                                   TagLib::File::DoNotDuplicate));
}

void FillComment(TagLib::Ogg::XiphComment& Comment, const TTagModel& Tags) {
    // Clearing first matters because addField is told not to replace: the values of a key are
    // appended one by one, so two artists stay two fields.
    Comment.removeAllFields();
    Comment.removeAllPictures();
    for (const TTagField& field : Tags.Fields())
        for (const std::string& value : field.Values)
            Comment.addField(TagText(field.Key), TagText(value), false);
}

template <class TOggFile> void WriteOgg(const std::string& FileName, const TTagModel& Tags) {
    TOggFile file(FileName.c_str(), false);
    CheckOpened(FileName, file);
    TagLib::Ogg::XiphComment* comment = file.tag();
    FillComment(*comment, Tags);
    // addPicture takes ownership of the new picture. The pictures go in after FillComment, which
    // clears them.
    for (const TTagPicture& picture : Tags.Pictures)
        comment->addPicture(NewFlacPicture(picture));
    CheckSaved(FileName, file.save());
}

void WriteFlac(const std::string& FileName, const TTagModel& Tags) {
    // Built on the file's own comment block, so the encoder's vendor string stays.
    TagLib::Ogg::XiphComment comment(TagBytes(FlacCommentBlock(FileName)));
    FillComment(comment, Tags);
    // The false leaves out the framing bit, which Ogg Vorbis has and a FLAC block does not.
    const std::vector<uint8_t> body = BytesOf(comment.render(false));
    std::vector<std::vector<uint8_t>> pictures;
    for (const TTagPicture& picture : Tags.Pictures) {
        // Nothing takes over the picture here, unlike in WriteOgg, so the unique_ptr frees it
        // after rendering.
        const std::unique_ptr<TagLib::FLAC::Picture> block(NewFlacPicture(picture));
        pictures.push_back(BytesOf(block->render()));
    }
    WriteFlacTagBlocks(FileName, body, pictures);
}

void WriteWav(const std::string& FileName, const TTagModel& Tags) {
    // As in reading, this must come before the File, whose constructor parses the INFO chunk.
    UseUtf8RiffInfoTexts();
    TagLib::RIFF::WAV::File file(FileName.c_str(), false);
    CheckOpened(FileName, file);
    TagLib::RIFF::Info::Tag* info = file.InfoTag();
    for (const TRiffInfoField& field : RiffInfoFields) {
        // The field is removed even when nothing replaces it, so no old value stays behind; a
        // ReadOnly field is just removed. Ids outside RiffInfoFields are left alone.
        info->removeField(field.Id);
        if (!field.ReadOnly && Tags.Has(field.Key))
            info->setFieldText(field.Id, TagText(JoinedValues(Tags.Values(field.Key), "; ")));
    }
    // Saves the INFO tag and strips the others, so an old ID3v2 chunk cannot contradict the new
    // fields when ReadTags prefers it.
    CheckSaved(FileName, file.save(TagLib::RIFF::WAV::File::Info, TagLib::File::StripOthers));
}

void WriteMp4(const std::string& FileName, const TTagModel& Tags) {
    TagLib::MP4::File file(FileName.c_str(), false);
    CheckOpened(FileName, file);
    TagLib::MP4::Tag* tag = file.tag();
    if (tag == nullptr)
        throw ETagError(FileName, "The file is damaged or not of its format.");
    // The keys are collected first, because removing items while walking itemMap would invalidate
    // the iterator.
    TagLib::StringList items;
    for (const auto& [key, item] : tag->itemMap())
        items.append(key);
    for (const TagLib::String& key : items)
        tag->removeItem(key);
    TTagModel fields = WithJoinedTotals(Tags);
    // ENCODER is kept out of the property map and written below straight to its atom, where
    // ReadMp4 looks for it.
    fields.Remove("ENCODER");
    const TagLib::PropertyMap left = tag->setProperties(PropertiesOf(fields));
    for (const auto& [key, values] : left)
        tag->setItem(TagLib::String(Mp4FreeformPrefix) + key, TagLib::MP4::Item(values));
    if (Tags.Has("ENCODER"))
        tag->setItem(Mp4EncoderAtom, TagLib::MP4::Item(TagLib::StringList(TagText(Tags.Value("ENCODER")))));
    // The old covers went with the other items above, so an empty picture list leaves the file
    // without any.
    if (!Tags.Pictures.empty())
        tag->setItem("covr", TagLib::MP4::Item(CoverArtOf(Tags.Pictures)));
    CheckSaved(FileName, file.save());
}

void WriteFormat(const std::string& FileName, TTagFormat Format, TTagModel& Tags, TId3v2Version Id3v2) {
    switch (Format) {
    case TTagFormat::Mp3:
        WriteMp3(FileName, Tags, Id3v2);
        return;
    case TTagFormat::OggVorbis:
        WriteOgg<TagLib::Ogg::Vorbis::File>(FileName, Tags);
        return;
    case TTagFormat::Opus:
        // Changes the model in place, which is why Tags is not const here; WriteTags passes its
        // own copy.
        ReplayGainToR128(Tags);
        WriteOgg<TagLib::Ogg::Opus::File>(FileName, Tags);
        return;
    case TTagFormat::Flac:
        WriteFlac(FileName, Tags);
        return;
    case TTagFormat::Wav:
        WriteWav(FileName, Tags);
        return;
    case TTagFormat::Mp4:
        WriteMp4(FileName, Tags);
        return;
    default:
        return;
    }
}

} // namespace

// Must name the same formats as WriteFormat: one listed just here would fall into that switch's
// default and return without writing or raising anything.
bool CanWriteTags(TTagFormat Format) {
    switch (Format) {
    case TTagFormat::Mp3:
    case TTagFormat::OggVorbis:
    case TTagFormat::Opus:
    case TTagFormat::Flac:
    case TTagFormat::Wav:
    case TTagFormat::Mp4:
        return true;
    default:
        return false;
    }
}

void WriteTags(const std::string& FileName, TTagFormat Format, const TTagModel& Tags,
               const TTagWriteOptions& Options) {
    TTagModel tags = Tags;
    tags.Set("ENCODER", Options.Encoder);
    try {
        if (!CanWriteTags(Format))
            throw ETagError(FileName, "The program does not write tags of this format.");
        // TagLib takes any bytes for MPEG audio or a RIFF file: the file must show its format first.
        TMP3StreamInfo mp3;
        // IsValid is asked only once ReadFileInfo has succeeded. This check must stay ahead of
        // WriteFormat, which opens the file for changing.
        const bool isFormat = Format == TTagFormat::Mp3 ? mp3.ReadFileInfo(FileName) && mp3.IsValid()
                                                        : TagFormatOf(FileName) == Format;
        if (!isFormat)
            throw ETagError(FileName, "The file is damaged or not of its format.");
        WriteFormat(FileName, Format, tags, Options.Id3v2);
    } catch (const EStreamError& error) {
        // Errors from the stream readers get the same type as the failures found by the writers.
        throw ETagError(FileName, error.Message());
    }
}
