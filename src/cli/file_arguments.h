// The files a run converts: the names given as arguments and those read from a list (--files-from), each
// folder among them standing for the supported files below it.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct TFileArgument {
    std::string Path;
    // The folder given whose walk found Path; empty for a file named itself.
    std::string AddedFrom;
    // Path is a folder given that holds no supported file, so that the run can say so.
    bool EmptyFolder = false;
    // Why the folder Path, given or found, could not be read; empty for one that could.
    std::string Unreadable;
};

// One name a line (a line end of CR LF counts as one), or names ended by NUL characters when NulSeparated;
// empty names are passed over.
std::vector<std::string> ReadFileNames(std::istream& In, bool NulSeparated);

// Reads the list file, "-" being standard input; raises TUsageError when it cannot be opened or read.
std::vector<std::string> ReadFileList(const std::string& FileName, bool NulSeparated);

// Names in order, each folder replaced by the files below it that have a supported extension (in the order
// the window adds a folder's files); other files below a folder are left out without a word, and so is
// everything in OutputFolder and below it, which would otherwise be converted again on every run. A folder
// without any stays, marked EmptyFolder; each folder that could not be read follows the files found, marked
// Unreadable.
std::vector<TFileArgument> ExpandFolders(const std::vector<std::string>& Names,
                                         const std::string& OutputFolder);

// What tells one file from another however its name is spelt ("a.wav", "./a.wav", "/abs/a.wav", "ff//a.wav"
// and links to it alike): its device and inode, or for a file that cannot be looked at its absolute,
// normalised path.
std::string FileIdentity(const std::string& Path);
