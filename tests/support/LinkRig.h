#pragma once
// A ViveZir over the in-memory organizer, with its library calls and messages recorded in one
// journal, in order.

#include "link/ViveZir.h"
#include "support/FakeOrganizer.h"
#include "support/Journal.h"
#include "support/RecordingPlatform.h"

namespace orlisk::test {

struct LinkRig {
  Journal journal;
  FakeOrganizer organizer{journal};
  RecordingMessageSink messages{journal};
  ViveZir link{organizer.Library(), messages};
};

}  // namespace orlisk::test
