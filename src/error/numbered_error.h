// Numbered run-time errors: the one exception type of the program.
//
// Every service reports a failure by calling raise_error(n). The exception
// travels up to the single place that writes the fatal report (run_program in
// termination/termination.h); only the keyboard item input catches it on the
// way, to ask for the line again. This header depends on nothing else of the
// program, so every layer may raise.
#pragma once

#include <exception>

namespace veldrask {

// The numbers the program can raise, with the texts of the message catalogue
// (a number is 1..255; one without a text is "Unprintable error"). A number
// is a value of its own type: no int becomes one without a cast, while a
// number reads as its int where it is shown or becomes the exit status.
// kNone (0) is no error, for the steps that answer with one or none.
namespace err {
enum ErrorNumber : int {
  kNone = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};
}  // namespace err

using err::ErrorNumber;

class NumberedError : public std::exception {
 public:
  explicit NumberedError(ErrorNumber number) noexcept : number_(number) {}
  ErrorNumber number() const noexcept { return number_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
};

[[noreturn]] void raise_error(ErrorNumber number);

}  // namespace veldrask
