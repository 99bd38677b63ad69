// The formats the program writes, one entry per target in the order of the "Output format" group: its names,
// the output component that writes it, what the plan needs of it and what each row prepares on its output.
// The window's radio buttons, its outputs, the job and the command line's format names all come from here;
// a new format is one more entry.
#pragma once

#include "app/route_plan.h"

#include <string>
#include <vector>

class TForm1;
class TComponent;
class TAudioFileOut;
struct TSourceKind;
struct TRowTags;

struct TTargetKind {
    // Lower case: the command line's name of the format; the written files end in "." and the name.
    std::string Name;
    // The "Output format" radio button's caption.
    std::string Caption;
    // Makes an engine's output of this format, owned by Owner, with its settings at creation.
    TAudioFileOut* (*CreateOutput)(TComponent& Owner) = nullptr;
    // The WAV page's rules decide its chain (see TTargetPlanning).
    bool UsesWavPage = false;
    // WAV sources are staged at this rate first (see TTargetPlanning); 0: none.
    int32_t StagedRate = 0;
    // The channels its own page asks for; null: every channel kept.
    TChannelChoice (*Channels)(const TForm1& Form) = nullptr;
    // What a row sets on the output before its route starts (the encoder's own tag, mode) from its source's
    // kind, the signal its header announces and the row's tags; null: nothing.
    void (*PrepareRow)(TForm1& Form, TAudioFileOut& Output, const TSourceKind& Source,
                       const TSignal& Announced, const TRowTags& Tags) = nullptr;
    // Gives To (an output of this format) the page settings From holds, for the window's further engines;
    // null: nothing to copy.
    void (*CopySettings)(const TAudioFileOut& From, TAudioFileOut& To) = nullptr;
    // Its files keep every sample as it came ("Adjust volume" leaves them alone).
    bool Lossless = false;

    TTargetPlanning Planning(const TAudioFileOut& Output) const;

    std::string Extension() const { return "." + Name; }
};

// Every target, in the window's order.
const std::vector<TTargetKind>& TargetKinds();
// Adds a format written by a component of its own at the end of the table; before any window is made.
void AddTargetKind(TTargetKind Kind);
// The position of the target named Name, -1 for none.
int32_t TargetKindIndex(const std::string& Name);
// The names joined with Separator ("wav, mp3, ..."), for texts and help.
std::string TargetNames(const std::string& Separator, const std::string& Prefix = {});
