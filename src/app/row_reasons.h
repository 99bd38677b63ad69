// Why a row's route ended as it did, as a type: one value per reason and one table of the texts shown for
// them (the row's tooltip, the command line's report). Front ends compare reasons, never texts.
#pragma once

#include <cstdint>
#include <string>

enum class TRowReason : int32_t {
    None,
    NoKind,
    Aborted,
    SourceChanged,
    // A file of the output's name was there, and "If the output exists" keeps it.
    Exists,
    OutputIsSource,
    OutputIsRowSource,
    FolderNotMade,
    NotSaved,
    // A component's or the system's own message.
    Failure,
    // Done, under another name than the row's own: another row of the job writes that one.
    WrittenAs,
    // The source announced audio and its decoder gave none.
    NoAudio,
    // Its decoder skipped damaged frames (the text of DamagedFramesText), which --strict does not accept.
    Damaged,
    // Done, but its album got no album gain: another of its rows was not converted, or the gain was not
    // written.
    NoAlbumGain,
};

// The text of Reason with its blanks filled: First and Second are the paths or messages it names.
// "1 damaged frame skipped", "2 damaged frames skipped".
std::string DamagedFramesText(int64_t Frames);

std::string ReasonText(TRowReason Reason, const std::string& First = {}, const std::string& Second = {});
