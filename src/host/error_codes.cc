#include "host/error_codes.h"

namespace veldrask::host {
namespace {

struct FaultEntry {
  Fault fault;
  DosCondition condition;
};

// Fault -> DOS condition.
//
//   kNotFound          file not found (2)
//   kPathNotFound      path not found (3)
//   kTooManyOpen       too many open files (4)
//   kAccessDenied      access denied (5)
//   kSharingViolation  access denied, extended: sharing violation (32)
//   kLockViolation     access denied, extended: lock violation (33)
//   kNoSpace           access denied, extended: no room for a directory entry
//                      (82) when a file is made; on a write, a disk that took
//                      fewer bytes than asked
//   kTooLarge          access denied; on a write, fewer bytes taken
//   kExists            file exists (80)
//   kNoMemory          insufficient memory (8)
//   kBadHandle         invalid handle (6)
//   kInvalid           invalid function (1)
//   kWriteProtected    critical: write-protected medium (0)
//   kNoDevice          critical: unit not recognised (1)
//   kNotReady          critical: drive not ready (2)
//   kUnknownMedia      critical: medium not recognised (7)
//   kIoError           critical: general failure (0Ch)
//   kOther             general failure (31), not critical
constexpr FaultEntry kFaultTable[] = {
    {Fault::kNotFound, {dos::kFileNotFound, dos::kFileNotFound, critical::kNone, false}},
    {Fault::kPathNotFound, {dos::kPathNotFound, dos::kPathNotFound, critical::kNone, false}},
    {Fault::kTooManyOpen, {dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, critical::kNone, false}},
    {Fault::kAccessDenied, {dos::kAccessDenied, dos::kAccessDenied, critical::kNone, false}},
    {Fault::kSharingViolation, {dos::kAccessDenied, dos::kSharingViolation, critical::kNone, false}},
    {Fault::kLockViolation, {dos::kAccessDenied, dos::kLockViolation, critical::kNone, false}},
    {Fault::kNoSpace, {dos::kAccessDenied, dos::kCannotMakeDirectoryEntry, critical::kNone, true}},
    {Fault::kTooLarge, {dos::kAccessDenied, dos::kAccessDenied, critical::kNone, true}},
    {Fault::kExists, {dos::kFileExists, dos::kFileExists, critical::kNone, false}},
    {Fault::kNoMemory, {dos::kInsufficientMemory, dos::kInsufficientMemory, critical::kNone, false}},
    {Fault::kBadHandle, {dos::kInvalidHandle, dos::kInvalidHandle, critical::kNone, false}},
    {Fault::kInvalid, {dos::kInvalidFunction, dos::kInvalidFunction, critical::kNone, false}},
    {Fault::kWriteProtected, {dos::kAccessDenied, dos::kGeneralFailure, critical::kWriteProtected, false}},
    {Fault::kNoDevice, {dos::kAccessDenied, dos::kGeneralFailure, critical::kUnknownUnit, false}},
    {Fault::kNotReady, {dos::kAccessDenied, dos::kGeneralFailure, critical::kDriveNotReady, false}},
    {Fault::kUnknownMedia, {dos::kAccessDenied, dos::kGeneralFailure, critical::kUnknownMedia, false}},
    {Fault::kIoError, {dos::kAccessDenied, dos::kGeneralFailure, critical::kGeneralFailure, false}},
};

}  // namespace

DosCondition dos_condition(Fault fault) {
  for (const FaultEntry& entry : kFaultTable) {
    if (entry.fault == fault) return entry.condition;
  }
  return DosCondition{};
}

}  // namespace veldrask::host
