// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "web/WebFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <vector>

#include "app_base/CategoryList.h"
#include "app_base/Command.h"
#include "app_base/LinkSession.h"
#include "app_base/Text.h"
#include "app_base/Widgets.h"
#include "base/Twips.h"
#include "platform/PageAddress.h"
#include "web/AddressHistory.h"
#include "web/FetchProgress.h"

namespace orlisk {
namespace {

QComboBox* MakeCombo(QWidget* parent, const char* name, QRect twips) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setGeometry(twips);
  return combo;
}

std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// Fewer characters than this cannot be an address.
constexpr int ShortestAddress = 10;

}  // namespace

WebFrm::WebFrm(WebServices services, LinkSessions& sessions, CategoryTable& categories,
               MemoUpload& upload, WindowState& state, ToComposer toComposer, QWidget* parent)
    : QGroupBox(QStringLiteral("Pagivex"), parent),
      services_(services),
      sessions_(sessions),
      categories_(categories),
      state_(state),
      toComposer_(std::move(toComposer)),
      capture_(CaptureServices{services, services.browser}, sessions, upload, state, *this) {
  setObjectName(QStringLiteral("WebFrm"));

  QLabel* urlLabel = MakeLabel(this, "Label3", QStringLiteral("URL"), Twips(120, 480, 375, 255));
  url_ = MakeCombo(this, "url", Twips(600, 360, 3015, 315));
  auto* browse = MakeButton(this, "Command5", QStringLiteral("Browse.."),
                            QStringLiteral("Load a local Web page"), Twips(3720, 360, 975, 375));

  auto* frame5 = new QGroupBox(QStringLiteral("Send to..."), this);
  frame5->setObjectName(QStringLiteral("Frame5"));
  frame5->setGeometry(Twips(120, 840, 4575, 1815));
  avigoOpt_ =
      MakeOption(frame5, "AvigoOpt", QStringLiteral("Avigo"),
                 QStringLiteral("Send directly to Avigo as text"), Twips(240, 240, 975, 375));
  catCmd_ = MakeButton(frame5, "CatCmd", QStringLiteral("Categories"), QString(),
                       Twips(1200, 240, 975, 375));
  catCombo1_ = MakeCombo(frame5, "catCombo1", Twips(2280, 240, 2055, 315));
  memoOpt_ =
      MakeOption(frame5, "MemoOpt", QStringLiteral("NewMemo"),
                 QStringLiteral("Allows editing of the Web page"), Twips(240, 840, 1095, 375));
  htmlChk_ = new QCheckBox(QStringLiteral("as HTML"), frame5);
  htmlChk_->setObjectName(QStringLiteral("HTMLChk"));
  htmlChk_->setToolTip(QStringLiteral("Edit HTML or plain text"));
  htmlChk_->setGeometry(Twips(1560, 840, 1335, 375));
  htmlChk_->setChecked(true);
  // Qt reads "&&" as one ampersand, as the stored caption means.
  auto* fetch = MakeButton(frame5, "Command4", QStringLiteral("Fetch && Send"),
                           QStringLiteral("Load the Web page and send it to Avigo"),
                           Twips(3120, 840, 1215, 375));
  abortBtn_ = MakeButton(frame5, "AbortBtn", QStringLiteral("Abort"), QString(),
                         Twips(3600, 1320, 735, 315));
  abortBtn_->setEnabled(false);

  // Made last, so it lies over the frame it overlaps. The engine comes when first needed.
  preview_ = new QWidget(this);
  preview_->setObjectName(QStringLiteral("WebBrowser1"));
  preview_->setToolTip(QStringLiteral("A miniature view of the Web page"));
  preview_->setGeometry(Twips(1920, 1680, 255, 255));

  // Where the address came from, and which controls the destination enables: the panel's own.
  ConnectLocal(this, url_, &QComboBox::activated, [this] { addressPicked_ = true; });
  ConnectLocal(this, url_->lineEdit(), &QLineEdit::textEdited, [this] { addressPicked_ = false; });
  ConnectLocal(this, avigoOpt_, &QRadioButton::clicked, &WebFrm::ApplySendTo);
  ConnectLocal(this, memoOpt_, &QRadioButton::clicked, &WebFrm::ApplySendTo);
  // The buttons' commands pass the gate, as the window's other commands do: none starts, or
  // changes the status line, inside organizer work.
  const auto clicked = &QPushButton::clicked;
  ConnectCommand(services_, this, browse, clicked, [this] { BrowseLocalPage(); });
  ConnectCommand(services_, this, catCmd_, clicked, [this] { LoadCategories(); });
  ConnectCommand(services_, this, fetch, clicked, [this] { FetchAndSend(); });
  ConnectCommand(services_, this, abortBtn_, clicked, [this] { AbortFetch(); });

  // What a screen reader says: each field by its label, each control by what it does.
  setAccessibleName(QStringLiteral("Web page"));
  urlLabel->setBuddy(url_);
  url_->setAccessibleName(QStringLiteral("Web address"));
  browse->setAccessibleName(QStringLiteral("Browse for a local page"));
  frame5->setAccessibleName(QStringLiteral("Send to"));
  avigoOpt_->setAccessibleName(QStringLiteral("Send to Avigo"));
  catCmd_->setAccessibleName(QStringLiteral("Load categories"));
  catCmd_->setAccessibleDescription(QStringLiteral("Load list of categories from Avigo"));
  catCombo1_->setAccessibleName(QStringLiteral("Category"));
  catCombo1_->setAccessibleDescription(QStringLiteral("The category the page goes in"));
  memoOpt_->setAccessibleName(QStringLiteral("Send to NewMemo"));
  htmlChk_->setAccessibleName(QStringLiteral("Edit as HTML"));
  fetch->setAccessibleName(QStringLiteral("Fetch and send"));
  abortBtn_->setAccessibleName(QStringLiteral("Abort fetch"));
  abortBtn_->setAccessibleDescription(QStringLiteral("Stop loading the Web page"));
  preview_->setAccessibleName(QStringLiteral("Web page preview"));
  // Tab in reading order: the address row, then the choices of where the page goes.
  SetTabOrder({url_, browse, avigoOpt_, catCmd_, catCombo1_, memoOpt_, htmlChk_, fetch, abortBtn_});

  services_.browser.SetEvents(this);
}

WebFrm::~WebFrm() {
  services_.browser.SetEvents(nullptr);
}

void WebFrm::Open() {
  avigoOpt_->setChecked(true);
  ApplySendTo();
  abortBtn_->setEnabled(false);
  state_.FetchAborted = false;
  services_.status.SetText("");
  catCombo1_->clear();
  AddCategoryNames(*catCombo1_, categories_);
  url_->clear();
  url_->clearEditText();
  for (const std::string& address : ReadAddressHistory(services_.settings)) {
    url_->addItem(FromUtf8(address));
  }
  url_->setCurrentIndex(-1);
  addressPicked_ = false;
  services_.browser.Create();
}

void WebFrm::FetchAndSend() {
  const QString address = url_->currentText();
  if (address.size() < ShortestAddress) {
    services_.messages.ShowMessage("Please enter a valid URL!");
    return;
  }
  // Neither loaded nor kept in the history: the failure path says why.
  if (!LoadableScheme(Utf8(QUrl(address).scheme()))) {
    capture_.Refuse(UnloadableAddressReason);
    return;
  }
  if (!addressPicked_) {
    // A typed address goes on top, even when the list holds it already; the list itself
    // is cut only when the panel is next opened.
    url_->insertItem(0, address);
    url_->setEditText(address);
    std::vector<std::string> entries;
    for (int i = 0; i < url_->count() && i < AddressHistorySize; ++i) {
      entries.push_back(Utf8(url_->itemText(i)));
    }
    StoreAddressHistory(services_.settings, entries);
  }
  state_.PageLoadFailed = false;
  capture_.NewFetch();
  services_.status.SetText(" Fetching");
  abortBtn_->setEnabled(true);
  state_.FetchAborted = false;
  services_.browser.Navigate2(Utf8(address));
}

void WebFrm::BrowseLocalPage() {
  // A saved page may carry another name (.xhtml, .shtml, none).
  services_.fileDialog.SetFilter("HTML (*.html;*.htm)|*.html;*.htm|All files (*)|*");
  services_.fileDialog.ShowOpen();
  url_->setEditText(QStringLiteral("file://") + FromUtf8(services_.fileDialog.FileName()));
  addressPicked_ = false;
}

void WebFrm::AbortFetch() {
  state_.FetchAborted = true;
  services_.status.SetText(" Fetching aborted");
  services_.browser.Stop();
}

void WebFrm::ApplySendTo() {
  const bool direct = avigoOpt_->isChecked();
  catCmd_->setEnabled(direct);
  catCombo1_->setEnabled(direct);
  htmlChk_->setEnabled(!direct);
}

void WebFrm::LoadCategories() {
  services_.pointer.SetBusy();
  services_.status.SetText(" Loading categories");
  InLinkSession(services_, sessions_, state_.PortNumber, [this] {
    catCombo1_->clear();
    categories_.LoadCategoryTable();
    AddCategoryNames(*catCombo1_, categories_);
  });
}

void WebFrm::ProgressChange(int32_t progress, int32_t progressMax) {
  // The status line belongs to organizer work while it runs; the load's progress follows it.
  RunCommand(services_, [this, progress, progressMax] {
    if (const auto text = FetchProgressText(progress, progressMax)) {
      services_.status.SetText(*text);
    }
  });
}

void WebFrm::DocumentComplete(const PageDocument& document) {
  RunCommand(services_, [this, document] { capture_.DocumentComplete(document); });
}

void WebFrm::DisableAbort() {
  abortBtn_->setEnabled(false);
}

bool WebFrm::DirectToOrganizer() const {
  return avigoOpt_->isChecked();
}

bool WebFrm::AsHtml() const {
  return htmlChk_->isChecked();
}

int16_t WebFrm::SelectedCategory() const {
  return orlisk::SelectedCategory(*catCombo1_);
}

void WebFrm::ShowInComposer(const QString& title, const QString& body) {
  toComposer_(title, body);
}

}  // namespace orlisk
