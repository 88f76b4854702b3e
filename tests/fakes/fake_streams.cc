/*
 * Serves the scripted input in order, then -1 at its end.
 */
#include "fakes/fake_streams.h"

namespace veldrask::host {

int FakeStreams::read_stdin_byte() {
  if (position_ >= input_.size()) return -1;
  // Without the cast, byte 0xFF could come out as -1, the end mark.
  return static_cast<unsigned char>(input_[position_++]);
}

}  // namespace veldrask::host
