/*
 * Holds the reason texts and joins left-out items into one message, a heading and then a line per
 * item.
 */
#include "app/left_out_files.h"

const char* const UnknownKindReason = "not of a format the program reads";
const char* const NothingBelowReason = "no file of a format the program reads below it";
const char* const ListedTwiceReason = "listed twice";

std::string LeftOutMessage(const std::vector<TLeftOut>& LeftOut) {
    // An empty list gets the plural heading.
    std::string message = LeftOut.size() == 1 ? "This was not added:" : "These were not added:";
    for (const TLeftOut& item : LeftOut)
        message += "\n" + item.Path + ": " + item.Reason;
    return message;
}
