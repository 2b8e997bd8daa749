// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The real main window over the recording fakes, with the web panel open.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "tests/app/AppFixture.h"
#include "web/WebFrm.h"

namespace orlisk::test {

struct WebFixture : AppFixture {
  using AppFixture::AppFixture;

  // Starts the window and opens the web panel; the journal then starts empty.
  void OpenWebPanel() {
    Start();
    window->ShowWebPanel();
    journal.Clear();
  }
  [[nodiscard]] QComboBox* Url() const { return Find<QComboBox>("url"); }
  [[nodiscard]] QStringList UrlItems() const {
    QStringList items;
    for (int i = 0; i < Url()->count(); ++i) {
      items << Url()->itemText(i);
    }
    return items;
  }
  void Type(const QString& address) { Url()->setEditText(address); }
  void ClickOption(const char* name) { Find<QRadioButton>(name)->click(); }
  [[nodiscard]] bool Enabled(const char* name) const { return Find<QWidget>(name)->isEnabled(); }
  [[nodiscard]] std::string Stored(int i) const {
    return settings.Read("Orlisk", "Configuration", "Url " + std::to_string(i));
  }
};

inline PageDocument Page(const std::string& title, const std::string& text,
                         const std::string& html = {}) {
  PageDocument document;
  document.hasBody = true;
  document.title = title;
  document.bodyText = text;
  document.bodyHtml = html;
  return document;
}

}  // namespace orlisk::test
