/*
 * Converts between TagLib's types and the program's own: texts as UTF-8, byte vectors, property
 * maps and pictures. Reading goes through AddProperties and the PictureOf overloads into
 * TTagModel; writing goes through PropertiesOf and the functions that build pictures for a format.
 * Key renames are given in one list and applied in opposite directions by the two property
 * functions. Where a container gives no MIME type, ImageMimeType finds it from the first bytes of
 * the image.
 */
#include "fileinfo/taglib_fields.h"

#include "platform/byte_fields.h"

#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>

#include <array>

namespace {

// The order in which a new tag lists the common fields; other keys follow in their own order.
constexpr std::array<const char*, 17> CommonKeys{
    "TITLE",      "ARTIST",     "ALBUM",     "ALBUMARTIST", "DATE",      "TRACKNUMBER",
    "TRACKTOTAL", "DISCNUMBER", "DISCTOTAL", "GENRE",       "COMMENT",   "COMPOSER",
    "PERFORMER",  "ISRC",       "LYRICS",    "ENCODER",     "COPYRIGHT",
};

// Expects a key already in normal form, since the comparison is exact. A key not in the list, or
// an empty list, gives the key back unchanged.
std::string ProgramKeyOf(const std::string& TagLibKey, std::initializer_list<TKeyRename> Renames) {
    for (const TKeyRename& rename : Renames)
        if (TagLibKey == rename.TagLibKey)
            return rename.ProgramKey;
    return TagLibKey;
}

// The reverse of ProgramKeyOf: with Id3v2Renames, "ENCODER" becomes "ENCODING" on the way to
// TagLib.
std::string TagLibKeyOf(const std::string& ProgramKey, std::initializer_list<TKeyRename> Renames) {
    for (const TKeyRename& rename : Renames)
        if (ProgramKey == rename.ProgramKey)
            return rename.TagLibKey;
    return ProgramKey;
}

} // namespace

TagLib::String TagText(const std::string& Utf8) {
    // The encoding must be named: TagLib takes a std::string as Latin-1 by default, and the two
    // bytes of "é" would become two characters.
    return TagLib::String(Utf8, TagLib::String::UTF8);
}

std::string Utf8Of(const TagLib::String& Text) {
    // True asks for UTF-8; the default is Latin-1, which cannot hold characters above U+00FF.
    return Text.to8Bit(true);
}

std::vector<std::string> ValuesOf(const TagLib::StringList& List) {
    std::vector<std::string> values;
    for (const TagLib::String& value : List)
        values.push_back(Utf8Of(value));
    return values;
}

TagLib::ByteVector TagBytes(const std::vector<uint8_t>& Bytes) {
    // The length is passed along, so zero bytes inside an image do not end the data.
    return TagLib::ByteVector(reinterpret_cast<const char*>(Bytes.data()),
                              static_cast<unsigned int>(Bytes.size()));
}

std::vector<uint8_t> BytesOf(const TagLib::ByteVector& Bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
    return std::vector<uint8_t>(data, data + Bytes.size());
}

void AddProperties(TTagModel& Tags, const TagLib::PropertyMap& Properties, bool OnlyMissing,
                   std::initializer_list<TKeyRename> Renames) {
    TTagModel found;
    // Collected under the program's keys first, so that the common keys can be looked up by name
    // before anything goes into Tags.
    for (const auto& [key, values] : Properties)
        found.Set(ProgramKeyOf(TTagModel::NormalKey(Utf8Of(key)), Renames), ValuesOf(values));
    const auto take = [&](const std::string& Key) {
        if (!found.Has(Key) || (OnlyMissing && Tags.Has(Key)))
            return;
        Tags.Set(Key, found.Values(Key));
    };
    // Two passes give the order: the common keys in table order, then the rest. With TITLE, MOOD
    // and ARTIST found, Tags receives TITLE, ARTIST, MOOD. The second pass meets the common keys
    // again; with OnlyMissing they now count as present and are skipped, otherwise the same values
    // are set once more.
    for (const char* key : CommonKeys)
        take(key);
    for (const TTagField& field : found.Fields())
        take(field.Key);
}

TagLib::PropertyMap PropertiesOf(const TTagModel& Tags, std::initializer_list<TKeyRename> Renames) {
    TagLib::PropertyMap properties;
    for (const TTagField& field : Tags.Fields()) {
        TagLib::StringList values;
        for (const std::string& value : field.Values)
            values.append(TagText(value));
        // The values stay a list, so a field with several values reaches TagLib unjoined.
        properties.insert(TagText(TagLibKeyOf(field.Key, Renames)), values);
    }
    return properties;
}

std::string ImageMimeType(const std::vector<uint8_t>& Data) {
    // The length is tested first, so short or empty data is not read past its end.
    const auto starts = [&](const char* Magic, size_t Length) {
        return Data.size() >= Length && HasBytes(Data.data(), Magic, Length);
    };
    if (starts("\xFF\xD8\xFF", 3))
        return "image/jpeg";
    if (starts("\x89PNG", 4))
        return "image/png";
    if (starts("GIF8", 4))
        return "image/gif";
    if (starts("BM", 2))
        return "image/bmp";
    // "RIFF" alone also starts a WAV file, so the form name at offset 8 has to match too, which
    // takes 12 bytes.
    if (Data.size() >= 12 && HasBytes(Data.data(), "RIFF", 4) && HasBytes(Data.data() + 8, "WEBP", 4))
        return "image/webp";
    return {};
}

TTagPicture PictureOf(const TagLib::FLAC::Picture& Picture) {
    return {static_cast<int32_t>(Picture.type()), Utf8Of(Picture.mimeType()), Utf8Of(Picture.description()),
            BytesOf(Picture.data())};
}

// The caller owns the result: WriteOgg hands it to the comment, WriteFlac holds it in a
// unique_ptr. Width, height and colour depth are not set and stay at TagLib's zero.
TagLib::FLAC::Picture* NewFlacPicture(const TTagPicture& Picture) {
    auto* picture = new TagLib::FLAC::Picture();
    picture->setType(static_cast<TagLib::FLAC::Picture::Type>(Picture.Type));
    picture->setMimeType(TagText(Picture.MimeType));
    picture->setDescription(TagText(Picture.Description));
    picture->setData(TagBytes(Picture.Data));
    return picture;
}

void AddId3v2Pictures(TTagModel& Tags, const TagLib::ID3v2::Tag& Tag) {
    const TagLib::ID3v2::FrameListMap& frames = Tag.frameListMap();
    const auto found = frames.find("APIC");
    if (found == frames.end())
        return;
    // The cast passes over an APIC frame that TagLib did not turn into a picture frame.
    for (const TagLib::ID3v2::Frame* frame : found->second)
        if (const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
            Tags.Pictures.push_back({static_cast<int32_t>(apic->type()), Utf8Of(apic->mimeType()),
                                     Utf8Of(apic->description()), BytesOf(apic->picture())});
}

// Version must be the one the tag is saved with, because it decides the text encoding. "Café" fits
// Latin-1 in both versions; a Cyrillic description becomes UTF-16 in version 2.3 and UTF-8 in 2.4.
void SetId3v2Pictures(TagLib::ID3v2::Tag& Tag, const std::vector<TTagPicture>& Pictures,
                      TagLib::ID3v2::Version Version) {
    Tag.removeFrames("APIC");
    for (const TTagPicture& picture : Pictures) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
        const TagLib::String description = TagText(picture.Description);
        // ID3v2.3 knows no UTF-8.
        frame->setTextEncoding(description.isLatin1()         ? TagLib::String::Latin1
                               : Version == TagLib::ID3v2::v3 ? TagLib::String::UTF16
                                                              : TagLib::String::UTF8);
        frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(picture.Type));
        frame->setMimeType(TagText(picture.MimeType));
        frame->setDescription(description);
        frame->setPicture(TagBytes(picture.Data));
        // The tag owns the frame from here on.
        Tag.addFrame(frame);
    }
}

// A cover atom carries no picture type or description, so those keep the defaults of TTagPicture.
TTagPicture PictureOf(const TagLib::MP4::CoverArt& Cover) {
    TTagPicture picture;
    picture.Data = BytesOf(Cover.data());
    picture.MimeType = ImageMimeType(picture.Data);
    return picture;
}

TagLib::MP4::CoverArtList CoverArtOf(const std::vector<TTagPicture>& Pictures) {
    TagLib::MP4::CoverArtList covers;
    for (const TTagPicture& picture : Pictures) {
        // The bytes decide, not the stored MimeType. Data of another kind, WebP included, is
        // labelled JPEG.
        const std::string mime = ImageMimeType(picture.Data);
        const TagLib::MP4::CoverArt::Format format = mime == "image/png"   ? TagLib::MP4::CoverArt::PNG
                                                     : mime == "image/gif" ? TagLib::MP4::CoverArt::GIF
                                                     : mime == "image/bmp" ? TagLib::MP4::CoverArt::BMP
                                                                           : TagLib::MP4::CoverArt::JPEG;
        // The front cover goes first: players show the first.
        const TagLib::MP4::CoverArt cover(format, TagBytes(picture.Data));
        // Back, front, artist becomes front, back, artist: the front cover is put before what is
        // there, the others keep their order.
        if (picture.Type == TTagPicture::FrontCover)
            covers.prepend(cover);
        else
            covers.append(cover);
    }
    return covers;
}

TTagPicture PictureOf(const TagLib::ASF::Picture& Picture) {
    return {static_cast<int32_t>(Picture.type()), Utf8Of(Picture.mimeType()), Utf8Of(Picture.description()),
            BytesOf(Picture.picture())};
}

void AddApePictures(TTagModel& Tags, const TagLib::APE::Tag& Tag) {
    // APEv2 cover items hold a file name, a zero byte, then the image.
    constexpr std::array<std::pair<const char*, int32_t>, 2> items{{
        {"COVER ART (FRONT)", TTagPicture::FrontCover},
        {"COVER ART (BACK)", 4},
    }};
    const TagLib::APE::ItemListMap& map = Tag.itemListMap();
    for (const auto& [key, type] : items) {
        // TagLib keeps APE item keys in upper case, so the names in the table must be upper case
        // to be found.
        const auto found = map.find(key);
        if (found == map.end() || found->second.type() != TagLib::APE::Item::Binary)
            continue;
        const TagLib::ByteVector data = found->second.binaryData();
        // For "cover.jpg", a zero byte and the image, end is 9: bytes 0 to 8 become the
        // description and the image starts at 10. An item without a zero byte is skipped.
        const int end = data.find('\0');
        if (end < 0)
            continue;
        TTagPicture picture;
        picture.Type = type;
        picture.Description =
            Utf8Of(TagLib::String(data.mid(0, static_cast<unsigned int>(end)), TagLib::String::UTF8));
        picture.Data = BytesOf(data.mid(static_cast<unsigned int>(end) + 1));
        picture.MimeType = ImageMimeType(picture.Data);
        Tags.Pictures.push_back(std::move(picture));
    }
}
