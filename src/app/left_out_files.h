// What an add of files and folders leaves out and why, so that nothing goes missing without a word: the
// reasons both front ends give and the window's one message for an add.
#pragma once

#include <string>
#include <vector>

struct TLeftOut {
    std::string Path;
    std::string Reason;
};

// A file named itself whose extension is of no kind the program reads.
extern const char* const UnknownKindReason;
// A folder given whose walk found no file of a kind the program reads.
extern const char* const NothingBelowReason;
// A file named twice in one add, or already in the list.
extern const char* const ListedTwiceReason;

// The window's message for one add: each file or folder left out on a line of its own with its reason.
std::string LeftOutMessage(const std::vector<TLeftOut>& LeftOut);
