// The row's output name from the "Output name" pattern of General options: its name and, where the pattern
// names a field, its source's tag.
#include "app/form1.h"

#include "app/output_name_pattern.h"
#include "app/tag_values_view.h"
#include "fileinfo/tag_reader.h"

#include <exception>

namespace {

// Whether Pattern names anything besides the row's name, so that the source's tag must be read.
bool NamesTagFields(std::string Pattern) {
    for (size_t at = Pattern.find("{name}"); at != std::string::npos; at = Pattern.find("{name}"))
        Pattern.erase(at, 6);
    return Pattern.find('{') != std::string::npos;
}

} // namespace

std::string TForm1::OutputNamePattern() const {
    const std::string& pattern = OutputNameEdit.Text();
    return pattern.empty() ? DefaultOutputNamePattern : pattern;
}

bool TForm1::OutputNameMakesFolders() const {
    return OutputNamePattern().find_first_of("/\\") != std::string::npos;
}

std::string TForm1::RowOutputName(const FileRow& Row) const {
    const std::string pattern = OutputNamePattern();
    TTagModel tags;
    if (NamesTagFields(pattern)) {
        try {
            tags = ReadTags(Row.FullPath);
        } catch (const std::exception&) {
            // A source that cannot be read names its fields "Unknown" or nothing; its route says why.
        }
        // The tag window's and the command line's values name the file as they tag it; the per-file rules
        // are the route's.
        ApplyTagValues(tags, TagWindowValues);
        for (const std::string& key : RemovedTagFields)
            tags.Remove(key);
    }
    return OutputNameFromPattern(pattern, Row.Name, tags);
}
