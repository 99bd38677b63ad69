// TTagModel: one file's tag as the program carries it between formats: ordered, multi-valued text fields
// under upper-case Vorbis-comment style keys (TITLE, ARTIST, TRACKNUMBER, REPLAYGAIN_TRACK_GAIN, any other
// key), and the attached pictures.
#pragma once

#include "platform/exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

// A tag that cannot be written: "Cannot write the tags of \"<path>\". <reason>".
class ETagError : public Exception {
public:
    ETagError(const std::string& FileName, const std::string& Reason);
};

struct TTagPicture {
    // The ID3v2 / FLAC picture type: 3 is the front cover.
    static constexpr int32_t FrontCover = 3;

    int32_t Type = FrontCover;
    std::string MimeType;
    std::string Description;
    std::vector<uint8_t> Data;

    bool operator==(const TTagPicture&) const = default;
};

struct TTagField {
    std::string Key;
    std::vector<std::string> Values;

    bool operator==(const TTagField&) const = default;
};

class TTagModel {
public:
    // Keys match in any case and are stored upper-case; a field keeps the place where it was first set.
    static std::string NormalKey(const std::string& Key);

    const std::vector<TTagField>& Fields() const { return FFields; }
    bool Has(const std::string& Key) const;
    // Empty when the field is missing.
    const std::vector<std::string>& Values(const std::string& Key) const;
    // The first value, empty when the field is missing.
    std::string Value(const std::string& Key) const;

    // Replaces the field's values; no values (or only empty ones) removes the field.
    void Set(const std::string& Key, std::vector<std::string> Values);
    void Set(const std::string& Key, const std::string& Value);
    // Appends one more value (empty values are not kept).
    void Add(const std::string& Key, const std::string& Value);
    void Remove(const std::string& Key);

    std::vector<TTagPicture> Pictures;

    bool IsEmpty() const { return FFields.empty() && Pictures.empty(); }
    bool operator==(const TTagModel&) const = default;

private:
    std::vector<TTagField> FFields;

    TTagField* Find(const std::string& NormalKey);
    const TTagField* Find(const std::string& NormalKey) const;
};

// Several values as one text, for formats and names that hold one.
std::string JoinedValues(const std::vector<std::string>& Values, const std::string& Separator);

// Track and disc numbers stored as "3/12" are split into TRACKNUMBER 3 and TRACKTOTAL 12 (DISCNUMBER and
// DISCTOTAL alike) unless the total is already there; TOTALTRACKS and TOTALDISCS become TRACKTOTAL and
// DISCTOTAL.
void SplitNumberTotals(TTagModel& Tags);
// "3" and "12" as "3/12", as ID3v2 and MP4 hold a number with its total; the number alone without a total.
std::string NumberWithTotal(const std::string& Number, const std::string& Total);
