// The numbered error of a host fault at each step, where the channel tests
// cannot reach it: the steps that tell one fault apart differently, and a
// fault without a row of its own.
#include "files/file_errors.h"

#include <gtest/gtest.h>

#include "error/numbered_error.h"
#include "support/printers.h"

namespace veldrask::files {
namespace {

using host::Fault;

TEST(FileError, EachStepTellsTheFaultsApartInItsOwnWay) {
  const struct {
    Fault fault;
    FileStep step;
    int expected;
  } cases[] = {
      // Another program holding the file is refused permission, except when
      // the file is made.
      {Fault::kSharingViolation, FileStep::kOpenOutput, err::kPermissionDenied},
      {Fault::kLockViolation, FileStep::kCreate, err::kPathFileAccessError},
      {Fault::kLockViolation, FileStep::kOpenFileCall, err::kPermissionDenied},
      // A full disk is a full disk only where bytes are stored.
      {Fault::kNoSpace, FileStep::kStore, err::kDiskFull},
      {Fault::kTooLarge, FileStep::kStore, err::kDiskFull},
      {Fault::kNoSpace, FileStep::kOpenFileCall, err::kPathFileAccessError},
      {Fault::kNoSpace, FileStep::kOpenInput, err::kPathFileAccessError},
      {Fault::kTooLarge, FileStep::kCreate, err::kPathFileAccessError},
      // A missing folder on the way, when the file is made.
      {Fault::kPathNotFound, FileStep::kCreate, err::kTooManyFiles},
      {Fault::kNotFound, FileStep::kStore, err::kPathFileAccessError},
      // A failure without a cause of its own.
      {Fault::kOther, FileStep::kOpenInput, err::kFileNotFound},
      {Fault::kOther, FileStep::kOpenOutput, err::kTooManyFiles},
      {Fault::kOther, FileStep::kCreate, err::kTooManyFiles},
      {Fault::kOther, FileStep::kStore, err::kPathFileAccessError},
      {Fault::kOther, FileStep::kOpenFileCall, err::kPathFileAccessError},
      {Fault::kExists, FileStep::kOpenInput, err::kFileNotFound},
      {Fault::kInvalid, FileStep::kOpenOutput, err::kTooManyFiles},
      // No handle left, at every step.
      {Fault::kTooManyOpen, FileStep::kOpenInput, err::kTooManyFiles},
      {Fault::kTooManyOpen, FileStep::kCreate, err::kTooManyFiles},
      {Fault::kTooManyOpen, FileStep::kOpenFileCall, err::kTooManyFiles},
      // A failing device, at every step.
      {Fault::kNotReady, FileStep::kCreate, err::kDiskNotReady},
      {Fault::kUnknownMedia, FileStep::kStore, err::kDiskMediaError},
      {Fault::kIoError, FileStep::kOpenOutput, err::kDeviceIoError},
      {Fault::kNoDevice, FileStep::kStore, err::kDeviceUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fault << " at step " << static_cast<int>(c.step));
    EXPECT_EQ(file_error(c.step, c.fault), c.expected);
  }
}

TEST(FileError, ADriveWithoutACurrentDirectoryIsUnavailableWhateverTheReason) {
  for (const Fault fault : {Fault::kNoDevice, Fault::kNotFound, Fault::kAccessDenied, Fault::kIoError, Fault::kOther}) {
    SCOPED_TRACE(fault);
    EXPECT_EQ(file_error(FileStep::kCurrentDirectory, fault), err::kDeviceUnavailable);
  }
}

// A value the table has no row for is taken as a failure without a cause.
TEST(FileError, AFaultWithoutARowIsAFailureWithoutACause) {
  for (const FileStep step :
       {FileStep::kOpenInput, FileStep::kOpenOutput, FileStep::kCreate, FileStep::kStore, FileStep::kOpenFileCall}) {
    SCOPED_TRACE(static_cast<int>(step));
    EXPECT_EQ(file_error(step, static_cast<Fault>(200)), file_error(step, Fault::kOther));
  }
}

}  // namespace
}  // namespace veldrask::files
