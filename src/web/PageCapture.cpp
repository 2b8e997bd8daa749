// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "web/PageCapture.h"

#include "app_base/LinkSession.h"
#include "app_base/Text.h"

namespace orlisk {

CaptureReading ReadCapture(const PageDocument& document) {
  CaptureReading reading;
  if (!document.failure.empty()) {
    reading.failure = document.failure;
  } else if (!document.hasBody) {
    reading.failure = "The document has no body.";
  } else {
    reading.title = document.title;
    reading.text = document.bodyText;
    reading.html = document.bodyHtml;
  }
  return reading;
}

PageCapture::PageCapture(CaptureServices services, LinkSessions& sessions, MemoUpload& upload,
                         WindowState& state, CapturePanel& panel)
    : services_(services), sessions_(sessions), upload_(upload), state_(state), panel_(panel) {}

void PageCapture::DocumentComplete(const PageDocument& document) {
  panel_.DisableAbort();
  if (!document.topLevel || state_.FetchAborted) {
    return;
  }
  services_.status.SetText("Sending..");
  if (!state_.PageLoadFailed && !pageTaken_) {
    pageTaken_ = true;
    const CaptureReading page = ReadCapture(document);
    if (!page.failure.empty()) {
      Fail(page.failure);
      return;
    }
    if (panel_.DirectToOrganizer()) {
      SendToOrganizer(page);  // ends by emptying the status line
      return;
    }
    const QString title = FromUtf8(page.title);
    const QString body = FromUtf8(panel_.AsHtml() ? page.html : page.text);
    panel_.ShowInComposer(title, body);
    // The end of the capture empties the line, unless the composer now holds characters that
    // will change: the user must see that before pressing Send.
    services_.status.SetText(ChangeWarning(ChangesIn(title, body)));
    return;
  }
  services_.status.SetText("");
}

void PageCapture::SendToOrganizer(const CaptureReading& page) {
  services_.pointer.SetBusy();
  bool sent = false;
  Status result;
  InLinkSession(services_, sessions_, state_.PortNumber, [&] {
    const int16_t category = panel_.SelectedCategory();
    // The engine ends lines with LF; the organizer's memos end them with CR LF.
    const QString body = FromUtf8(page.text).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString title = FromUtf8(page.title);
    result = upload_.SendMemo(TextView(title), TextView(body), category);
    sent = true;
    ShowFailure(services_.messages, result);
  });
  // No composer showed the text first; the line says afterwards, as after the composer's Send,
  // what the organizer got in place of characters it cannot hold; with none, it stays empty.
  if (sent) {
    ShowChangedReport(services_.status, result, upload_.ChangedCharacters());
  }
}

void PageCapture::Fail(const std::string& description) {
  state_.PageLoadFailed = true;
  services_.messages.ShowMessage("Web page could not be loaded!");
  services_.messages.ShowMessage("Error: " + description);
  services_.browser.Stop();
  services_.status.SetText("");
}

}  // namespace orlisk
