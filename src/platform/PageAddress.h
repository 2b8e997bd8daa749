// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Which addresses the browser may load, and where a page may go from where it is. Plain C++
// over the addresses' schemes (in small letters, as a URL parser gives them), so that the web
// panel, the browser and their tests agree.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace orlisk {

// Only web pages and local files are loaded; javascript:, data:, qrc: and the rest are not.
[[nodiscard]] inline bool LoadableScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file";
}

inline constexpr const char* UnloadableAddressReason =
    "Only http, https and file addresses can be loaded.";

// Whether a page whose document has the scheme `from` may go to an address of the scheme
// `to`. The top-level document is only ever a loadable address, and a local page stays local:
// what it could carry away is the user's own files. A frame may also hold the engine's own
// empty and inline documents.
[[nodiscard]] inline bool NavigationAllowed(std::string_view from, std::string_view to,
                                            bool mainFrame) {
  const bool inlineDocument = to == "about" || to == "data" || to == "blob";
  if (!LoadableScheme(to) && (mainFrame || !inlineDocument)) {
    return false;
  }
  return from != "file" || to == "file" || (!mainFrame && inlineDocument);
}

// Why a local path cannot be loaded as a page, or empty when it may be tried: only a regular
// file can, since reading a FIFO or a device may never end, and a folder is no page. A path
// that cannot be looked at is left to the engine, which names the failure itself.
[[nodiscard]] inline std::string LocalFileRefusal(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    return path + " is not a regular file.";
  }
  return {};
}

}  // namespace orlisk
