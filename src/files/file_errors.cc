#include "files/file_errors.h"

#include "host/error_codes.h"
#include "termination/error.h"

namespace veldrask::files {
namespace {

namespace dos = host::dos;
namespace critical = host::critical;

bool sharing_or_lock(const host::DosCondition& c) {
  return c.extended == dos::kSharingViolation || c.extended == dos::kLockViolation;
}

// A condition that goes to the critical-error handler: the interrupted call
// is abandoned and this error raised instead.
int critical_error(const host::DosCondition& c, bool device) {
  if (sharing_or_lock(c)) return err::kPermissionDenied;
  switch (c.critical) {
    case critical::kWriteProtected: return err::kPermissionDenied;
    case critical::kUnknownUnit: return err::kDeviceUnavailable;
    case critical::kOutOfPaper: return err::kOutOfPaper;
    case critical::kWriteFault: return err::kDeviceFault;
    case critical::kDriveNotReady: return device ? err::kDeviceTimeout : err::kDiskNotReady;
    case critical::kUnknownMedia: return device ? err::kDeviceIoError : err::kDiskMediaError;
    default: return err::kDeviceIoError;
  }
}

int access_denied(const host::DosCondition& c) {
  return sharing_or_lock(c) ? err::kPermissionDenied : err::kPathFileAccessError;
}

}  // namespace

int numbered_error(FileStep step, int errno_value, bool device) {
  const host::DosCondition c = host::dos_condition(errno_value);
  if (c.critical != critical::kNone) return critical_error(c, device);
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
      if (device) return err::kDeviceIoError;
      return access_denied(c);
  }
  return err::kDeviceIoError;
}

}  // namespace veldrask::files
