// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QGroupBox>
#include <functional>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "link/CategoryTable.h"
#include "link/LinkSessions.h"
#include "link/MemoUpload.h"
#include "platform/Browser.h"
#include "web/PageCapture.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace orlisk {

// What the web panel acts through besides its commands: the browser, the file dialog of Browse
// and the settings that keep the address history.
struct WebServices : CommandServices {
  Browser& browser;
  FileDialog& fileDialog;
  SettingsStore& settings;
};

// The web panel "Pagivex": an address with its history, Browse.., where the page goes, Fetch
// && Send, Abort, and the browser's miniature preview. Handles the browser's events whatever
// panel is shown; a page that completes while a command talks to the organizer is handled
// right after that command.
class WebFrm : public QGroupBox, public BrowserEvents, public CapturePanel {
  Q_OBJECT

 public:
  // toComposer fills the composer's title and body and switches to it. Uses the link's
  // sessions, its category table and memo upload.
  using ToComposer = std::function<void(const QString& title, const QString& body)>;
  WebFrm(WebServices services, LinkSessions& sessions, CategoryTable& categories,
         MemoUpload& upload, WindowState& state, ToComposer toComposer, QWidget* parent = nullptr);
  ~WebFrm() override;

  // Handlers.
  void Open();  // the panel's own set-up, once the panel switch has shown it
  void FetchAndSend();
  void BrowseLocalPage();
  void AbortFetch();
  void ApplySendTo();
  void LoadCategories();

  // Browser events.
  void ProgressChange(int32_t progress, int32_t progressMax) override;
  void DocumentComplete(const PageDocument& document) override;

  // What a capture reads and does.
  void DisableAbort() override;
  [[nodiscard]] bool DirectToOrganizer() const override;
  [[nodiscard]] bool AsHtml() const override;
  [[nodiscard]] int16_t SelectedCategory() const override;
  void ShowInComposer(const QString& title, const QString& body) override;

  // Where the browser shows its preview.
  [[nodiscard]] QWidget* previewHost() const { return preview_; }

 private:
  WebServices services_;
  LinkSessions& sessions_;
  CategoryTable& categories_;
  WindowState& state_;
  ToComposer toComposer_;
  PageCapture capture_;
  QComboBox* url_;
  QRadioButton* avigoOpt_;
  QRadioButton* memoOpt_;
  QPushButton* catCmd_;
  QComboBox* catCombo1_;
  QCheckBox* htmlChk_;
  QPushButton* abortBtn_;
  QWidget* preview_;
  // Whether the address was picked from the list; typing or Browse.. clears it.
  bool addressPicked_ = false;
};

}  // namespace orlisk
