// The sample size a row's source hands out: the sources that can keep their samples as stored (FLAC, WAV)
// keep them for an output that takes them, and reduce them to 16 bits where the route's converters need it.
#pragma once

class TAudioInput;

// Ignored by a source that always hands out 16 bits or less, and during a run.
void KeepStoredSampleSize(TAudioInput& Source, bool Keep);
// What Input hands out is 32-bit IEEE float: a source keeping its float samples, or a converter making
// them.
bool DeliversFloat(TAudioInput& Input);
