// Between TagLib's tag classes and TTagModel: texts, property maps under the program's keys, and pictures in
// each format's own container (ID3v2 APIC, FLAC/Vorbis picture blocks, MP4 covr, ASF WM/Picture, APE cover
// art items).
#pragma once

#include "fileinfo/tag_model.h"

#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2.h>
#include <taglib/mp4coverart.h>
#include <taglib/tpropertymap.h>

namespace TagLib::APE {
class Tag;
}
namespace TagLib::ID3v2 {
class Tag;
}

TagLib::String TagText(const std::string& Utf8);
std::string Utf8Of(const TagLib::String& Text);
std::vector<std::string> ValuesOf(const TagLib::StringList& List);
TagLib::ByteVector TagBytes(const std::vector<uint8_t>& Bytes);
std::vector<uint8_t> BytesOf(const TagLib::ByteVector& Bytes);

// A format's own name for a key where TagLib's property name differs from the program's (ID3v2's TSSE is
// TagLib's "ENCODING", the program's ENCODER).
struct TKeyRename {
    const char* ProgramKey;
    const char* TagLibKey;
};

// ID3v2's TSSE, TagLib's "ENCODING", is the program's ENCODER.
inline constexpr std::initializer_list<TKeyRename> Id3v2Renames{{"ENCODER", "ENCODING"}};
// MP4's encoder atom, and the prefix of the freeform atoms that hold the keys MP4 has no atom for.
inline constexpr const char* Mp4EncoderAtom = "\251too";
inline constexpr const char* Mp4FreeformPrefix = "----:com.apple.iTunes:";

// Adds the properties to Tags, the common keys first in their usual order; with OnlyMissing, only keys Tags
// does not hold yet. Keys are renamed from TagLib's name to the program's.
void AddProperties(TTagModel& Tags, const TagLib::PropertyMap& Properties, bool OnlyMissing,
                   std::initializer_list<TKeyRename> Renames = {});
// The fields as a property map, keys renamed to TagLib's names.
TagLib::PropertyMap PropertiesOf(const TTagModel& Tags, std::initializer_list<TKeyRename> Renames = {});

// The MIME type of well-known image bytes (JPEG, PNG, GIF, BMP, WebP); empty when unknown.
std::string ImageMimeType(const std::vector<uint8_t>& Data);

TTagPicture PictureOf(const TagLib::FLAC::Picture& Picture);
TagLib::FLAC::Picture* NewFlacPicture(const TTagPicture& Picture);
void AddId3v2Pictures(TTagModel& Tags, const TagLib::ID3v2::Tag& Tag);
void SetId3v2Pictures(TagLib::ID3v2::Tag& Tag, const std::vector<TTagPicture>& Pictures,
                      TagLib::ID3v2::Version Version);
TTagPicture PictureOf(const TagLib::MP4::CoverArt& Cover);
TagLib::MP4::CoverArtList CoverArtOf(const std::vector<TTagPicture>& Pictures);
TTagPicture PictureOf(const TagLib::ASF::Picture& Picture);
void AddApePictures(TTagModel& Tags, const TagLib::APE::Tag& Tag);
