#include "link/RoutedTops.h"

namespace orlisk {
namespace {

// Carries one call of fn out through runner; 0 (failed) when it is absent or not run.
template <typename Fn, typename... Args>
int32_t RunCall(CallRunner& runner, const Fn& fn, Args... args) {
  if (!fn) {
    return 0;
  }
  int32_t result = 0;
  if (!runner.Run([&] { result = fn(args...); })) {
    return 0;
  }
  return result;
}

}  // namespace

RoutedTops::RoutedTops(const TopsLibrary& library, CallRunner& runner)
    : library_(library), runner_(runner) {
  // Looked up at each call: a member the library lacks fails, as the link module expects.
  auto route = [this](const auto& member, auto& routed) {
    routed = [this, &member](auto... args) -> int32_t {
      return stopped_ ? 0 : RunCall(runner_, member, args...);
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
  routed_.TOPS_EndSession = [this] { return RunCall(runner_, library_.TOPS_EndSession); };
}

}  // namespace orlisk
