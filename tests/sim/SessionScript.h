// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Recorded sessions replayed through the device, as readable text files (sessions/*.session).
//
//   # What the session shows, in a few comment lines.
//   sim --password pw --lose-final-answer 3     simulator flags (optional, first)
//   session 0x1234                              session id of the frames that follow
//   > 1 get-sys-info 30 3609                    a request: sequence, op, arguments
//   < done id 1                                 the answer expected, as Render writes it
//   = 1 2 "Trip" 5                              after the last line: the store holds exactly
//                                               these memos (id, category, title, body length)
//
// Requests: begin [MODE] | end | put-command PASSWORD [COMMAND] | get-sys-info CODE SIZE |
// put-record TYPE ID CATEGORY TITLE BODY | get-record TYPE ID | get-tags TYPE FLAGS |
// put-tags TYPE ID:STATE ... | raw OP HEX. Text is a word or "quoted" (\" \\ \xHH), and may
// be repeated: "ab"*3 is ababab. A password "-" is empty.
// Answers: nothing | refused CODE | done [id N | status S memo CAT "TITLE" body N |
// categories A,B,... | tags ID:STATE ...], followed by (cached) when it came from the cache.

#include <string>
#include <vector>

namespace orlisk::sim {

struct ReplayLine {
  int number = 0;        // in the file, for messages
  std::string expected;  // as the file says it
  std::string actual;    // as the device answered
};

struct ReplayResult {
  std::string error;  // a script that cannot be read: the line and why
  std::vector<ReplayLine> answers;
  std::vector<std::string> expectedStore;
  std::vector<std::string> actualStore;
};

[[nodiscard]] ReplayResult ReplaySession(const std::string& scriptText);

}  // namespace orlisk::sim
