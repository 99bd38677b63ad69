#include "app/output_name_pattern.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

// Room for an extension and a temporary suffix within the usual 255-byte limit of a file name.
constexpr size_t MaxNameBytes = 200;

struct TAlias {
    const char* Name;
    const char* Key;
};
constexpr std::array<TAlias, 3> Aliases{{{"YEAR", "DATE"}, {"TRACK", "TRACKNUMBER"}, {"DISC", "DISCNUMBER"}}};

std::string Upper(std::string Text) {
    for (char& c : Text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return Text;
}

std::string Trimmed(const std::string& Text) {
    const size_t first = Text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

// Cut at most MaxNameBytes, never inside a UTF-8 character.
std::string Shortened(std::string Text) {
    if (Text.size() <= MaxNameBytes)
        return Text;
    size_t length = MaxNameBytes;
    while (length > 0 && (static_cast<unsigned char>(Text[length]) & 0xC0) == 0x80)
        --length;
    Text.resize(length);
    return Text;
}

// Leading digits padded with zeros to Width; other text as it is.
std::string Padded(const std::string& Value, int Width) {
    size_t digits = 0;
    while (digits < Value.size() && Value[digits] >= '0' && Value[digits] <= '9')
        ++digits;
    if (digits == 0 || digits >= static_cast<size_t>(Width))
        return Value;
    return std::string(static_cast<size_t>(Width) - digits, '0') + Value;
}

std::string FieldValue(const std::string& Field, const std::string& RowName, const TTagModel& Tags) {
    std::string name = Upper(Field);
    int width = 0;
    if (const size_t colon = name.find(':'); colon != std::string::npos) {
        const std::string format = name.substr(colon + 1);
        const auto [end, error] = std::from_chars(format.data(), format.data() + format.size(), width);
        if (error != std::errc() || end != format.data() + format.size())
            width = 0;
        name.resize(colon);
    }
    name = Trimmed(name);
    if (name == "NAME")
        return RowName;
    std::string key = name;
    for (const TAlias& alias : Aliases)
        if (name == alias.Name)
            key = alias.Key;
    std::string value = JoinedValues(Tags.Values(key), ", ");
    if (key == "DATE" && name == "YEAR")
        value = value.substr(0, 4);
    if (key == "TRACKNUMBER" || key == "DISCNUMBER")
        value = value.substr(0, value.find('/'));
    if (Trimmed(value).empty() && (key == "ARTIST" || key == "ALBUM"))
        return "Unknown";
    return Padded(value, std::min(width, 9));
}

// The row's name is its source's own file name, or one made safe when the user typed it: only a "/", which
// would make a folder, goes.
std::string NameText(std::string Text) {
    for (char& c : Text)
        if (c == '/')
            c = '-';
    return Text;
}

// A value inside a name: a "/" in it must not make a folder, and a tag's text may hold characters that
// other file systems refuse.
std::string SafeText(const std::string& Text) {
    std::string safe;
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\')
            safe += '-';
        else if (byte < 0x20 || byte == 0x7F ||
                 std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            safe += '_';
        else
            safe += c;
    }
    return safe;
}

bool IsNameField(const std::string& Field) {
    return Upper(Trimmed(Field.substr(0, Field.find(':')))) == "NAME";
}

// A folder or file name of the path: nothing when it would be empty, "." or "..".
std::string SafeComponent(const std::string& Text) {
    std::string name = Trimmed(Text);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    name = Trimmed(Shortened(name));
    return name;
}

// The row's name as a folder or file name, as long as it is (a name too long is the file system's to
// refuse): nothing when it would be "." or "..".
std::string NameComponent(const std::string& Text) {
    return Text == "." || Text == ".." ? std::string() : Text;
}

} // namespace

std::string SafeFileName(const std::string& Name) {
    if (Name.empty())
        return {};
    const std::string safe = SafeComponent(SafeText(Name));
    return safe.empty() ? "_" : safe;
}

std::string OutputNameFromPattern(const std::string& Pattern, const std::string& RowName,
                                  const TTagModel& Tags) {
    // Each piece is made safe once, before it joins the others: the pattern's own "/" alone makes folders.
    // A part that is the row's name alone is kept as the file system took it, spaces, dots and length
    // included.
    struct TPart {
        std::string Text;
        bool NameOnly = true;
    };
    std::vector<TPart> parts{TPart{}};
    const auto addPatternText = [&](const std::string& Text) {
        for (const char c : Text) {
            if (c == '/' || c == '\\') {
                parts.emplace_back();
            } else {
                parts.back().Text += SafeText(std::string(1, c));
                parts.back().NameOnly = false;
            }
        }
    };
    size_t at = 0;
    while (at < Pattern.size()) {
        const size_t open = Pattern.find('{', at);
        const size_t close = open == std::string::npos ? std::string::npos : Pattern.find('}', open);
        if (close == std::string::npos) {
            addPatternText(Pattern.substr(at));
            break;
        }
        addPatternText(Pattern.substr(at, open - at));
        const std::string field = Pattern.substr(open + 1, close - open - 1);
        const std::string value = FieldValue(field, RowName, Tags);
        const bool name = IsNameField(field);
        parts.back().Text += name ? NameText(value) : SafeText(value);
        parts.back().NameOnly = parts.back().NameOnly && name;
        at = close + 1;
    }
    std::vector<std::string> components;
    components.reserve(parts.size());
    for (const TPart& part : parts)
        components.push_back(part.NameOnly ? NameComponent(part.Text) : SafeComponent(part.Text));
    // A pattern whose file name came out empty, or as bare separators (" - " of two missing fields), still
    // names the file: by the row's name.
    const std::string& file = components.back();
    const bool wordless = std::none_of(file.begin(), file.end(), [](char C) {
        return std::isalnum(static_cast<unsigned char>(C)) || static_cast<unsigned char>(C) >= 0x80;
    });
    if (wordless) {
        components.back() = NameComponent(NameText(RowName));
        if (components.back().empty() && !RowName.empty())
            components.back() = "_";
    }
    std::string name;
    for (const std::string& component : components)
        if (!component.empty())
            name += (name.empty() ? "" : "/") + component;
    return name;
}
