#include "platform/exceptions.h"

#include <cstring>

EFOpenError::EFOpenError(const std::string& Path, const std::string& Reason)
    : EStreamError("Cannot open file \"" + Path + "\". " + Reason) {}

EFCreateError::EFCreateError(const std::string& Path, const std::string& Reason)
    : EStreamError("Cannot create file \"" + Path + "\". " + Reason) {}

std::string SystemErrorText(int ErrorNumber) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in the buffer.
    const char* text = strerror_r(ErrorNumber, buffer, sizeof buffer);
    return text;
}
