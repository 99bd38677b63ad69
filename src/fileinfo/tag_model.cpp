/*
 * Holds the fields as a plain list searched from the front, and splits or joins number and total
 * texts. Public methods bring the key to upper case before they call Find, which compares exactly.
 * Set and Add keep the list's rules: one field per key, no empty key, no empty value and no field
 * without values. The helpers further down change a tag only through these public methods.
 */
#include "fileinfo/tag_model.h"

#include <algorithm>

ETagError::ETagError(const std::string& FileName, const std::string& Reason)
    : Exception("Cannot write the tags of \"" + FileName + "\". " + Reason) {}

// Changes only ASCII letters and ignores the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string TTagModel::NormalKey(const std::string& Key) {
    std::string key = Key;
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

TTagField* TTagModel::Find(const std::string& NormalKey) {
    const auto found =
        std::find_if(FFields.begin(), FFields.end(), [&](const TTagField& F) { return F.Key == NormalKey; });
    return found == FFields.end() ? nullptr : &*found;
}

// The cast only shares the search: the other overload changes nothing, and its result goes back as
// const.
const TTagField* TTagModel::Find(const std::string& NormalKey) const {
    return const_cast<TTagModel*>(this)->Find(NormalKey);
}

bool TTagModel::Has(const std::string& Key) const {
    return Find(NormalKey(Key)) != nullptr;
}

const std::vector<std::string>& TTagModel::Values(const std::string& Key) const {
    // Gives a missing field something lasting to refer to. For a field that exists, the reference
    // holds only until the tag is changed.
    static const std::vector<std::string> none;
    const TTagField* field = Find(NormalKey(Key));
    return field == nullptr ? none : field->Values;
}

std::string TTagModel::Value(const std::string& Key) const {
    const std::vector<std::string>& values = Values(Key);
    return values.empty() ? std::string() : values.front();
}

// Values is taken by copy, so a caller may pass a list that belongs to this same tag, as
// SplitTotal does.
void TTagModel::Set(const std::string& Key, std::vector<std::string> Values) {
    std::erase(Values, std::string());
    const std::string key = NormalKey(Key);
    if (key.empty())
        return;
    if (Values.empty()) {
        Remove(key);
        return;
    }
    if (TTagField* field = Find(key))
        field->Values = std::move(Values);
    else
        FFields.push_back({key, std::move(Values)});
}

void TTagModel::Set(const std::string& Key, const std::string& Value) {
    Set(Key, std::vector<std::string>{Value});
}

void TTagModel::Add(const std::string& Key, const std::string& Value) {
    const std::string key = NormalKey(Key);
    if (Value.empty() || key.empty())
        return;
    if (TTagField* field = Find(key))
        field->Values.push_back(Value);
    else
        FFields.push_back({key, {Value}});
}

void TTagModel::Remove(const std::string& Key) {
    // The copy also keeps the comparison sound when Key refers to a string inside the list being
    // erased from.
    const std::string key = NormalKey(Key);
    std::erase_if(FFields, [&](const TTagField& F) { return F.Key == key; });
}

namespace {

// "3/12" leaves 3 under NumberKey and 12 under TotalKey; a total already there wins, and the part
// after the slash is then dropped. "3/" sets no total, as Set ignores an empty value, and "/12"
// removes the number field.
void SplitTotal(TTagModel& Tags, const char* NumberKey, const char* TotalKey, const char* OtherTotalKey) {
    if (!Tags.Has(TotalKey) && Tags.Has(OtherTotalKey))
        Tags.Set(TotalKey, Tags.Values(OtherTotalKey));
    Tags.Remove(OtherTotalKey);
    const std::string number = Tags.Value(NumberKey);
    const size_t slash = number.find('/');
    if (slash == std::string::npos)
        return;
    const std::string total = number.substr(slash + 1);
    if (!Tags.Has(TotalKey))
        Tags.Set(TotalKey, total);
    Tags.Set(NumberKey, number.substr(0, slash));
}

} // namespace

void SplitNumberTotals(TTagModel& Tags) {
    SplitTotal(Tags, "TRACKNUMBER", "TRACKTOTAL", "TOTALTRACKS");
    SplitTotal(Tags, "DISCNUMBER", "DISCTOTAL", "TOTALDISCS");
}

// Separators start once some text is there: "" and "A" give "A", while "A" and "" give "A"
// followed by the separator.
std::string JoinedValues(const std::vector<std::string>& Values, const std::string& Separator) {
    std::string text;
    for (const std::string& value : Values)
        text += (text.empty() ? "" : Separator) + value;
    return text;
}

// A total without a number gives an empty text, not "/12".
std::string NumberWithTotal(const std::string& Number, const std::string& Total) {
    if (Number.empty() || Total.empty())
        return Number;
    return Number + "/" + Total;
}
