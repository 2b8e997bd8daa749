#include "app/NewMemoFrm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <limits>

#include "app/Fonts.h"
#include "app/LinkSession.h"
#include "app/Text.h"
#include "app/Twips.h"
#include "app/Widgets.h"

namespace orlisk {
namespace {

QString OrganizerLineBreaks(QString text) {
  return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

}  // namespace

NewMemoFrm::NewMemoFrm(AppServices services, LinkSessions& sessions, CategoryTable& categories,
                       MemoUpload& upload, WindowState& state, QWidget* parent)
    : QGroupBox(QStringLiteral("NewMemo"), parent),
      services_(services),
      sessions_(sessions),
      categoryTable_(categories),
      upload_(upload),
      state_(state) {
  setObjectName(QStringLiteral("NewMemoFrm"));

  MakeLabel(this, "Label1", QStringLiteral("Title"), Twips(360, 480, 495, 375));
  title_ = new QLineEdit(this);
  title_->setObjectName(QStringLiteral("Title"));
  title_->setToolTip(QStringLiteral("Enter title of the new memo"));
  title_->setGeometry(Twips(960, 360, 3855, 375));
  title_->setMaxLength(std::numeric_limits<int>::max());  // the title box has no limit
  title_->setFont(MemoFont());

  MakeLabel(this, "Label2", QStringLiteral("Body"), Twips(360, 840, 495, 375));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo"));
  memo_->setToolTip(QStringLiteral("Enter body of the new memo"));
  memo_->setGeometry(Twips(960, 840, 3855, 1575));
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setFont(MemoFont());

  auto* clear = MakeButton(this, "Command7", QStringLiteral("Clear"),
                           QStringLiteral("Clear the memo"), Twips(120, 1320, 735, 375));
  browse_ = MakeButton(this, "Command3", QStringLiteral("Browse"),
                       QStringLiteral("Load a local file"), Twips(120, 1800, 735, 375));
  auto* categoriesButton =
      MakeButton(this, "catCommand", QStringLiteral("Categories"),
                 QStringLiteral("Load list of categories from Avigo"), Twips(960, 2520, 975, 375));
  catCombo_ = new QComboBox(this);
  catCombo_->setObjectName(QStringLiteral("CatCombo"));
  catCombo_->setEditable(true);
  catCombo_->setInsertPolicy(QComboBox::NoInsert);
  catCombo_->setGeometry(Twips(2160, 2520, 1815, 315));
  auto* send = MakeButton(this, "Command1", QStringLiteral("Send"),
                          QStringLiteral("Send the memo to Avigo"), Twips(4080, 2520, 735, 375));

  connect(clear, &QPushButton::clicked, this, &NewMemoFrm::Clear);
  connect(memo_, &QPlainTextEdit::textChanged, this, &NewMemoFrm::WarnIfSplit);
  // Commands that talk to the organizer pass the gate: none starts inside other work.
  connect(send, &QPushButton::clicked, this,
          [this] { services_.gate.WhenOpen([this] { Send(); }); });
  connect(categoriesButton, &QPushButton::clicked, this,
          [this] { services_.gate.WhenOpen([this] { LoadCategories(); }); });
}

std::string NewMemoFrm::OrganizerBody() const {
  return ToOrganizerText(OrganizerLineBreaks(memo_->toPlainText()));
}

int16_t NewMemoFrm::SelectedCategory() const {
  const int index = catCombo_->currentIndex();
  // A typed text that names no entry leaves no entry selected.
  if (index < 0 || catCombo_->currentText() != catCombo_->itemText(index)) {
    return 0;
  }
  return static_cast<int16_t>(index);
}

void NewMemoFrm::AddCategoryNames() {
  for (uint8_t n = 0; n < CategoryCount; ++n) {
    catCombo_->addItem(FromOrganizerText(categoryTable_.CategoryName(n)));
  }
  catCombo_->setCurrentIndex(0);
}

void NewMemoFrm::RefillCategoryList() {
  catCombo_->clear();
  AddCategoryNames();
}

void NewMemoFrm::SetPage(const QString& title, const QString& body) {
  title_->setText(title);
  memo_->setPlainText(body);
}

void NewMemoFrm::Clear() {
  // QPlainTextEdit reports a change even when an empty body is cleared; the body did not change.
  if (!memo_->document()->isEmpty()) {
    memo_->clear();
  }
  title_->clear();
}

void NewMemoFrm::WarnIfSplit() {
  const QString body = OrganizerLineBreaks(memo_->toPlainText());
  const bool split =
      Cp1252Length(std::u16string_view(reinterpret_cast<const char16_t*>(body.utf16()),
                                       body.size())) > static_cast<std::size_t>(MemoPartLength);
  services_.status.SetText(split ? " Memo will be split" : "");
}

void NewMemoFrm::Send() {
  if (title_->text().isEmpty() || memo_->toPlainText().isEmpty()) {
    services_.messages.ShowMessage("Please enter a title and a body for the memo!");
    return;
  }
  const int16_t category = SelectedCategory();
  services_.status.SetText(" Sending memo");
  services_.pointer.SetBusy();
  InLinkSession(services_, sessions_, state_.PortNumber, [&] {
    const int16_t result =
        upload_.SendMemo(ToOrganizerText(title_->text()), OrganizerBody(), category);
    if (result == ResultLocked) {
      services_.messages.ShowMessage(LockedMessage);
    } else if (result == ResultNotSent) {
      services_.messages.ShowMessage(NotSentMessage);
    }
    services_.status.SetText("");
  });
}

void NewMemoFrm::LoadCategories() {
  services_.pointer.SetBusy();
  services_.status.SetText(" Loading categories");
  InLinkSession(services_, sessions_, state_.PortNumber, [this] {
    catCombo_->clear();
    categoryTable_.LoadCategoryTable();
    AddCategoryNames();
  });
}

}  // namespace orlisk
