// Error classes of the runtime: the general Exception with its message text and the stream and
// conversion errors derived from it.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// The pipeline's error class (sources, converters, outputs and codec components).
class EAudioException : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    EFOpenError(const std::string& Path, const std::string& Reason);
};

class EFCreateError : public EStreamError {
public:
    EFCreateError(const std::string& Path, const std::string& Reason);
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The text of the last system error (errno), as the file system reports it.
std::string SystemErrorText(int ErrorNumber);
