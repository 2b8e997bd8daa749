// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlisk {

// What a finished load left behind, read in one step right after it finished, so that title,
// text and HTML always come from the same document (a page that forwards itself replaces its
// document within milliseconds). Text is UTF-8.
struct PageDocument {
  // False for the document of a frame inside the page; only the top-level document counts.
  bool topLevel = true;
  // The document's address (after any forwarding).
  std::string address;
  // Why the load failed or its document could not be read, in the engine's words; empty when
  // the document was read.
  std::string failure;
  // False when the document has no BODY element (a frameset page, for one).
  bool hasBody = false;
  std::string title;
  std::string bodyText;  // innerText of the body: the text as rendered, lines ended by "\n"
  std::string bodyHtml;  // innerHTML of the body
};

// What the browser reports, always on the user-interface thread and always after the call
// that started the load has returned.
class BrowserEvents {
 public:
  virtual ~BrowserEvents() = default;
  // A load began: a navigation of ours, a link followed in the preview, a page forwarding
  // itself.
  virtual void NavigateStarted() {}
  // Load progress; progress of progressMax.
  virtual void ProgressChange(int32_t progress, int32_t progressMax) = 0;
  // A document finished loading, whether it loaded or failed.
  virtual void DocumentComplete(const PageDocument& document) = 0;
};

// How long a fetch may take: its load, from Navigate2 until the page has loaded, and then the
// read of its document. A fetch that outlasts either fails, and its page is dropped.
struct BrowserLimits {
  std::chrono::milliseconds load{std::chrono::seconds(30)};
  std::chrono::milliseconds read{std::chrono::seconds(5)};
};

// The embedded web browser. Loads pages in the background and reports through the events it
// was given. It may load anything, so it keeps nothing: no downloads, no new windows, no
// permissions for the page, nothing written to disk.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void SetEvents(BrowserEvents* events) = 0;
  // Makes the engine ready and shows its preview; the first call is the slow one. Navigate2
  // does this itself.
  virtual void Create() = 0;
  // Starts loading an address, passed on unchanged; returns at once. An address it does not
  // load (not http, https or a regular local file) completes as a failed load that says why.
  // Each call is a fetch of its own: nothing the page of an earlier one still does is reported
  // for it, and it completes within the browser's limits.
  virtual void Navigate2(std::string_view address) = 0;
  // Stops the load in progress, if any. A fetch that has not completed yet ends for good, with
  // whatever its page runs, and completes as stopped.
  virtual void Stop() = 0;
};

}  // namespace orlisk
