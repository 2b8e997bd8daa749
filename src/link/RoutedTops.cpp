// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/RoutedTops.h"

#include "link/LinkCore.h"

namespace orlisk {
RoutedTops::RoutedTops(const TopsLibrary& library, CallRunner& runner)
    : library_(library), runner_(runner) {
  // Looked up at each call: a member the library lacks fails, as the link module expects.
  auto route = [this](const auto& member, auto& routed) {
    routed = [this, &member](auto... args) -> int32_t {
      return stopped_ ? 0 : CallLibrary(runner_, member, args...);
    };
  };
  route(library_.TOPS_BeginSession, routed_.TOPS_BeginSession);
  route(library_.TOPS_GetUnexpectedResponse, routed_.TOPS_GetUnexpectedResponse);
  route(library_.TOPS_PutCommand, routed_.TOPS_PutCommand);
  route(library_.TOPS_GetSysInfo, routed_.TOPS_GetSysInfo);
  route(library_.TOPS_PutRecord, routed_.TOPS_PutRecord);
  route(library_.TOPS_GetRecord, routed_.TOPS_GetRecord);
  route(library_.TOPS_GetTags, routed_.TOPS_GetTags);
  route(library_.TOPS_PutTags, routed_.TOPS_PutTags);
  // Closing the session still reaches the line after a Stop.
  routed_.TOPS_EndSession = [this] { return CallLibrary(runner_, library_.TOPS_EndSession); };
}

}  // namespace orlisk
