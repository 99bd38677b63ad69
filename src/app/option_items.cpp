/*
 * Supplies option choices as pairs of a caption to show and a name to look up. The lists are
 * static and returned by reference, so callers share one copy of each. Captions extracts the
 * texts, and PositionOfName turns a name back into a position. The main window tests item indexes
 * against fixed numbers, so the order of the items matters as much as their content.
 */
#include "app/option_items.h"

#include "app/target_kinds.h"

#include <algorithm>
#include <thread>

namespace {

constexpr const char* KeepAsItIs = "Keep as it is";

// Items whose caption is their name.
TOptionItems Plain(std::initializer_list<const char*> Captions) {
    TOptionItems items;
    for (const char* caption : Captions)
        items.push_back({caption, caption});
    return items;
}

} // namespace

const TOptionItems& OutputFormatItems() {
    // Not const, unlike the other lists, because it follows the target table. It starts empty, so
    // the size test below also fills it on the first call.
    static TOptionItems items;
    // A target added to the table joins the list.
    if (items.size() != TargetKinds().size()) {
        // Emptied first so that kinds already listed are not doubled. The list object stays the
        // same, but references to its items do not survive this.
        items.clear();
        for (const TTargetKind& kind : TargetKinds())
            items.push_back({kind.Caption, kind.Name});
    }
    return items;
}

const TOptionItems& ExistingOutputItems() {
    static const TOptionItems items{{"Replace", "replace"}, {"Skip", "skip"}, {"Keep both", "rename"}};
    return items;
}

const TOptionItems& FilesAtOnceItems() {
    static const TOptionItems items = [] {
        TOptionItems counts;
        // Counting from 1 puts each count at the position one below it: 4 files sit at position 3.
        for (int32_t count = 1; count <= 64; ++count)
            counts.push_back({std::to_string(count), std::to_string(count)});
        return counts;
    }();
    return items;
}

int32_t DefaultFilesAtOnce() {
    // hardware_concurrency may return 0 when the number is unknown, which becomes 1. The upper
    // bound matches the last item of FilesAtOnceItems, so 128 threads give 64.
    return std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, 64);
}

const TOptionItems& ReplayGainItems() {
    // The main window measures loudness for positions above 0 and groups albums at position 2
    // alone.
    static const TOptionItems items{{"Off", "off"}, {"Track", "track"}, {"Track and album", "album"}};
    return items;
}

const TOptionItems& AlbumGroupingItems() {
    // Position 1 selects grouping by tags; the window takes any other as by folder.
    static const TOptionItems items{{"Folder", "folder"}, {"Album tags", "tag"}};
    return items;
}

const TOptionItems& NormalizeItems() {
    static const TOptionItems items{{"Off", "off"}, {"to track gain", "track"}, {"to album gain", "album"}};
    return items;
}

const TOptionItems& BitsPerSampleItems() {
    static const TOptionItems items{{KeepAsItIs, "keep"}, {"8", "8"}, {"16", "16"}, {"24", "24"}};
    return items;
}

const TOptionItems& WavChannelItems() {
    static const TOptionItems items{{KeepAsItIs, "keep"}, {"Mono", "mono"}, {"Stereo", "stereo"}};
    return items;
}

const TOptionItems& SamplingFrequencyItems() {
    // Added choices come last, so that a remembered position keeps its meaning.
    static const TOptionItems items = [] {
        TOptionItems list = Plain({"88200", "44100", "32000", "22050", "11025", "8000"});
        // This lands at position 6, between 8000 and 48000, so the rates are not in numeric order.
        list.push_back({KeepAsItIs, "keep"});
        for (const TOptionItem& item : Plain({"48000", "96000", "192000"}))
            list.push_back(item);
        return list;
    }();
    return items;
}

// The writer takes only PCM and IMA ADPCM.
const TOptionItems& WavTypeItems() {
    // The entries with empty names hold their positions, which keeps "ima" at 2, but
    // PositionOfName never finds them.
    static const TOptionItems items{{"Pcm", "pcm"}, {"Acm", ""}, {"DviAdPcm", "ima"}, {"MsAdPcm", ""}};
    return items;
}

const TOptionItems& Mp3BitrateItems() {
    static const TOptionItems items = Plain(
        {"32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "160", "192", "224", "256", "320"});
    return items;
}

const TOptionItems& Mp3SampleRateItems() {
    static const TOptionItems items{{"Default", "default"},
                                    {"22 kHz", "22050"},
                                    {"32 KHz", "32000"},
                                    {"44 kHz", "44100"},
                                    {"48 kHz", "48000"}};
    return items;
}

const TOptionItems& Mp3ChannelItems() {
    // Stereo comes before Mono here, the reverse of the other channel lists, so position 1 means a
    // different choice.
    static const TOptionItems items{{KeepAsItIs, "keep"}, {"Stereo", "stereo"}, {"Mono", "mono"}};
    return items;
}

const TOptionItems& OggBitrateItems() {
    static const TOptionItems items = [] {
        TOptionItems list{{"AutoSelect", "auto"}};
        for (const TOptionItem& item : Plain({"45", "48", "56", "64", "80", "96", "112", "128", "144", "160",
                                              "192", "224", "256", "320", "499"}))
            list.push_back(item);
        return list;
    }();
    return items;
}

const TOptionItems& OggChannelItems() {
    static const TOptionItems items{{KeepAsItIs, "keep"}, {"Mono", "mono"}, {"Stereo", "stereo"}};
    return items;
}

const TOptionItems& FlacLevelItems() {
    static const TOptionItems items = Plain({"0", "1", "2", "3", "4", "5", "6", "7", "8"});
    return items;
}

const TOptionItems& OpusModeItems() {
    static const TOptionItems items{{"VBR", "vbr"}, {"Constrained VBR", "cvbr"}, {"CBR", "cbr"}};
    return items;
}

const TOptionItems& Id3v2VersionItems() {
    // RowTags uses the position as an index into its array of versions, so both must keep the same
    // order.
    static const TOptionItems items{{"2.3", "2.3"}, {"2.4", "2.4"}, {"None", "none"}};
    return items;
}

const TOptionItems& OpusChannelItems() {
    static const TOptionItems items{{KeepAsItIs, "keep"}, {"Mono", "mono"}, {"Stereo", "stereo"}};
    return items;
}

const TOptionItems& M4aChannelItems() {
    // Returns the very same list, so a change to the Opus choices changes these too.
    return OpusChannelItems();
}

std::vector<std::string> Captions(const TOptionItems& Items) {
    std::vector<std::string> captions;
    for (const TOptionItem& item : Items)
        captions.push_back(item.Caption);
    return captions;
}

// Gives the first item whose name matches exactly, case included, or -1. In the WAV types "pcm"
// gives 0 and "PCM" gives -1.
int32_t PositionOfName(const TOptionItems& Items, const std::string& Name) {
    const auto found = std::find_if(Items.begin(), Items.end(), [&](const TOptionItem& Item) {
        // Without the empty test, an empty name would select the first item that has none.
        return !Item.Name.empty() && Item.Name == Name;
    });
    return found == Items.end() ? -1 : static_cast<int32_t>(found - Items.begin());
}
