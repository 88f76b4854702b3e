#include "files/file_errors.h"

#include "error/numbered_error.h"
#include "host/error_codes.h"

namespace veldrask::files {
namespace {

namespace dos = host::dos;
namespace critical = host::critical;

bool sharing_or_lock(const host::DosCondition& c) {
  return c.extended == dos::kSharingViolation || c.extended == dos::kLockViolation;
}

// A condition that goes to the critical-error handler: the interrupted call
// is abandoned and this error raised instead.
int critical_error(const host::DosCondition& c) {
  if (sharing_or_lock(c)) return err::kPermissionDenied;
  switch (c.critical) {
    case critical::kWriteProtected: return err::kPermissionDenied;
    case critical::kUnknownUnit: return err::kDeviceUnavailable;
    case critical::kOutOfPaper: return err::kOutOfPaper;
    case critical::kWriteFault: return err::kDeviceFault;
    case critical::kDriveNotReady:
      return err::kDiskNotReady;
    case critical::kUnknownMedia:
      return err::kDiskMediaError;
    default: return err::kDeviceIoError;
  }
}

int access_denied(const host::DosCondition& c) {
  return sharing_or_lock(c) ? err::kPermissionDenied : err::kPathFileAccessError;
}

}  // namespace

// Critical conditions first (write-protected 70, unit unknown 68, drive not
// ready 71, medium unknown 72, anything else 57; a sharing or lock violation
// is 70). Then by step:
//   open_input   path not found 76; access denied 75 (70 on sharing or
//                lock); anything else 53, too many open files included
//   first_open   path not found 76; access denied 75/70; else 67
//   create       access denied 75, or 67 when no directory entry is left;
//                file not found 53; else 67
//   second_open  access denied 75/70; file not found 53; else 67
//   transfer     75/70
// A short write is not a failed call: the channel turns it into 61.
int numbered_error(FileStep step, host::Fault fault) {
  const host::DosCondition c = host::dos_condition(fault);
  if (c.critical != critical::kNone) return critical_error(c);
  switch (step) {
    case FileStep::open_input:
      if (c.code == dos::kPathNotFound) return err::kPathNotFound;
      if (c.code == dos::kAccessDenied) return access_denied(c);
      return err::kFileNotFound;
    case FileStep::first_open:
      if (c.code == dos::kPathNotFound) return err::kPathNotFound;
      if (c.code == dos::kAccessDenied) return access_denied(c);
      return err::kTooManyFiles;
    case FileStep::create:
      if (c.code == dos::kAccessDenied) {
        return c.extended == dos::kCannotMakeDirectoryEntry ? err::kTooManyFiles
                                                            : err::kPathFileAccessError;
      }
      if (c.code == dos::kFileNotFound) return err::kFileNotFound;
      return err::kTooManyFiles;
    case FileStep::second_open:
      if (c.code == dos::kAccessDenied) return access_denied(c);
      if (c.code == dos::kFileNotFound) return err::kFileNotFound;
      return err::kTooManyFiles;
    case FileStep::transfer:
      return access_denied(c);
  }
  return err::kDeviceIoError;
}

bool is_disk_full(host::Fault fault) {
  const host::DosCondition c = host::dos_condition(fault);
  return c.disk_full && c.critical == critical::kNone;
}

}  // namespace veldrask::files
