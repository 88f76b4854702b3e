// The host's faults as the DOS-style conditions that the file layer's error
// tables are written in.
#pragma once

#include "host/file_system.h"

namespace veldrask::host {

// Error codes of the file functions, and the extended error codes.
namespace dos {
inline constexpr int kInvalidFunction = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInsufficientMemory = 8;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kFileExists = 80;
inline constexpr int kCannotMakeDirectoryEntry = 82;
}  // namespace dos

// Conditions that reach a critical-error handler instead of the caller.
namespace critical {
inline constexpr int kNone = -1;
inline constexpr int kWriteProtected = 0x00;
inline constexpr int kUnknownUnit = 0x01;
inline constexpr int kDriveNotReady = 0x02;
inline constexpr int kUnknownMedia = 0x07;
inline constexpr int kOutOfPaper = 0x09;
inline constexpr int kWriteFault = 0x0A;
inline constexpr int kReadFault = 0x0B;
inline constexpr int kGeneralFailure = 0x0C;
}  // namespace critical

struct DosCondition {
  int code = dos::kGeneralFailure;      // what the failed call returns
  int extended = dos::kGeneralFailure;  // the extended error behind it
  int critical = critical::kNone;       // a critical-error code, or kNone
  // On a write call: the disk took fewer bytes than asked, which the file
  // functions report as a short count rather than as an error.
  bool disk_full = false;
};

// The condition for a fault; kOther (and kNone) give a general failure.
DosCondition dos_condition(Fault fault);

}  // namespace veldrask::host
