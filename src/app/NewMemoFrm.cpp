// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app/NewMemoFrm.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "app/Fonts.h"
#include "app_base/CategoryList.h"
#include "app_base/Command.h"
#include "app_base/LinkSession.h"
#include "app_base/Text.h"
#include "app_base/Widgets.h"
#include "base/Twips.h"
#include "import/FileBytes.h"
#include "import/TextFile.h"
#include "import/WordName.h"
#include "import/WordReader.h"
#include "link/OrganizerText.h"

namespace orlisk {
namespace {

// A line break in the body box stands for CR LF, unless the block before it remembers (in its
// user state) that the text it came from had a lone LF or a lone CR there, so that imported
// text goes back to the organizer byte for byte. Blocks keep the default state -1 otherwise.
enum LineEnd : int { CrLf = -1, LoneLineFeed = 1, LoneReturn = 2 };

QLatin1String Separator(int lineEnd) {
  switch (lineEnd) {
    case LoneLineFeed:
      return QLatin1String("\n");
    case LoneReturn:
      return QLatin1String("\r");
    default:
      return QLatin1String("\r\n");
  }
}

// The dialog's choices, text files first; any other file is read as text.
constexpr const char* ImportFilter = "Text (*.txt)|*.txt|Word Doc (*.doc)|*.doc|All files (*)|*";
constexpr const char* WordMissingMessage = "Word must be installed for this to work!";
constexpr const char* NotLoadedMessage = "The file was not loaded.";
constexpr const char* ReadAsCp1252Message = "The file was read as Windows-1252.";

// Qt lays a block of the body out whole, at the import and again on every change of it, and a
// line with no place to break it (no blank) in a time that grows with the square of its
// length: 20,000 characters take some 20 ms a keystroke, 100,000 half a second, a megabyte
// most of a minute. The window must stay responsive, so a file with a longer line is refused.
constexpr std::size_t LongestBodyLine = 16384;
constexpr const char* LineTooLongReason = "A line of the file is longer than 16384 characters.";
constexpr const char* ParagraphTooLongReason =
    "A paragraph of the document is longer than 16384 characters.";

// What one block of the body gives the organizer, kept on the block: the warnings run on every
// keystroke, and a keystroke changes one block, so only that one is counted again. A block's
// revision moves with every change of its text (undo gives back the old revision with the old
// text), and its length is checked as well.
class BlockSummary : public QTextBlockUserData {
 public:
  int revision = -1;
  int length = -1;
  OrganizerTextSummary summary;
};

// The block's text as BodyText gives it, without its line end.
QString BlockText(const QTextBlock& block) {
  // Shift+Enter puts a line separator inside a block: organizer text makes a line break of it.
  return block.text();
}

const OrganizerTextSummary& SummaryOf(QTextBlock block) {
  auto* data = static_cast<BlockSummary*>(block.userData());
  if (data == nullptr) {
    data = new BlockSummary;
    block.setUserData(data);  // the block owns it
  }
  if (data->revision != block.revision() || data->length != block.length()) {
    data->summary = SummarizeOrganizerText(TextView(BlockText(block)));
    data->revision = block.revision();
    data->length = block.length();
  }
  return data->summary;
}

}  // namespace

NewMemoFrm::NewMemoFrm(ComposerServices services, LinkSessions& sessions, CategoryTable& categories,
                       MemoUpload& upload, const WindowState& state, QWidget* parent)
    : QGroupBox(QStringLiteral("NewMemo"), parent),
      services_(services),
      sessions_(sessions),
      categoryTable_(categories),
      upload_(upload),
      state_(state) {
  setObjectName(QStringLiteral("NewMemoFrm"));

  QLabel* titleLabel =
      MakeLabel(this, "Label1", QStringLiteral("Title"), Twips(360, 480, 495, 375));
  title_ = new QLineEdit(this);
  title_->setObjectName(QStringLiteral("Title"));
  title_->setToolTip(QStringLiteral("Enter title of the new memo"));
  title_->setGeometry(Twips(960, 360, 3855, 375));
  title_->setMaxLength(std::numeric_limits<int>::max());  // the title box has no limit
  title_->setFont(MemoFont());

  QLabel* bodyLabel = MakeLabel(this, "Label2", QStringLiteral("Body"), Twips(360, 840, 495, 375));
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

  // The warnings follow the text at once, also when a command's steps fill it.
  ConnectLocal(this, clear, &QPushButton::clicked, &NewMemoFrm::Clear);
  ConnectLocal(this, memo_, &QPlainTextEdit::textChanged, &NewMemoFrm::WarnIfSplit);
  ConnectLocal(this, title_, &QLineEdit::textChanged, &NewMemoFrm::WarnOfTitleChanges);
  // Commands that talk to the organizer or fill the memo pass the gate: none starts inside
  // other work.
  ConnectCommand(services_, this, send, &QPushButton::clicked, [this] { Send(); });
  ConnectCommand(services_, this, categoriesButton, &QPushButton::clicked,
                 [this] { LoadCategories(); });
  ConnectCommand(services_, this, browse_, &QPushButton::clicked, [this] { Browse(); });

  // What a screen reader says: each field by its label, each control by what it does.
  setAccessibleName(QStringLiteral("New memo"));
  titleLabel->setBuddy(title_);
  bodyLabel->setBuddy(memo_);
  title_->setAccessibleName(QStringLiteral("Memo title"));
  memo_->setAccessibleName(QStringLiteral("Memo text"));
  memo_->setAccessibleDescription(
      QStringLiteral("Enter body of the new memo. Tab moves on; Ctrl+Tab types a tab."));
  clear->setAccessibleName(QStringLiteral("Clear memo"));
  browse_->setAccessibleName(QStringLiteral("Browse for a file"));
  categoriesButton->setAccessibleName(QStringLiteral("Load categories"));
  catCombo_->setAccessibleName(QStringLiteral("Category"));
  catCombo_->setAccessibleDescription(QStringLiteral("The category the memo goes in"));
  send->setAccessibleName(QStringLiteral("Send memo"));
  send->setAccessibleDescription(QStringLiteral("Send the memo to Avigo (Ctrl+Return)"));

  // The keyboard: Tab in reading order, out of the body too; Ctrl+Return is Send, through the
  // gate as the button's command.
  TabMovesFocus(memo_);
  SetTabOrder({title_, memo_, clear, browse_, categoriesButton, catCombo_, send});
  auto* sendKey = new QShortcut(this);
  sendKey->setObjectName(QStringLiteral("SendKey"));
  sendKey->setKeys(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  sendKey->setContext(Qt::WindowShortcut);
  ConnectCommand(services_, this, sendKey, &QShortcut::activated, [this] { Send(); });
}

QString NewMemoFrm::BodyText() const {
  QString text;
  const QTextDocument* document = memo_->document();
  text.reserve(document->characterCount() + document->blockCount());
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    text += BlockText(block);
    if (block.next().isValid()) {
      text += Separator(block.userState());
    }
  }
  return text;
}

void NewMemoFrm::ShowBody(std::u16string_view text) {
  if (text.empty() && memo_->document()->isEmpty()) {
    return;  // nothing changes, so no split warning either
  }
  QString box;
  box.reserve(static_cast<qsizetype>(text.size()));
  std::vector<int> lineEnds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crLf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    if (crLf || text[i] == u'\r' || text[i] == u'\n') {
      lineEnds.push_back(crLf ? CrLf : text[i] == u'\n' ? LoneLineFeed : LoneReturn);
      box += QLatin1Char('\n');
      i += crLf ? 1 : 0;
    } else {
      box += QChar(text[i]);
    }
  }
  // The split warning must count the line ends as they are, so it runs once they are marked.
  {
    const QSignalBlocker quiet(memo_);
    memo_->setPlainText(box);
    if (std::any_of(lineEnds.begin(), lineEnds.end(), [](int end) { return end != CrLf; })) {
      std::size_t n = 0;
      for (QTextBlock block = memo_->document()->begin(); block.isValid() && n < lineEnds.size();
           block = block.next(), ++n) {
        block.setUserState(lineEnds[n]);
      }
    }
  }
  WarnIfSplit();
}

std::string NewMemoFrm::OrganizerBody() const {
  return EncodeOrganizerText(TextView(BodyText())).bytes;
}

void NewMemoFrm::RefillCategoryList() {
  // The memo keeps the category it would have gone to: showing the composer again must not
  // send the next memo elsewhere. A list never filled, or a typed text that names no entry,
  // is category 0, the first entry.
  const int16_t category = SelectedCategory(*catCombo_);
  catCombo_->clear();
  AddCategoryNames(*catCombo_, categoryTable_);
  catCombo_->setCurrentIndex(category);
}

void NewMemoFrm::ShowWarnings() {
  // The panel switch has emptied the line; it is written again only when the text gives a
  // warning, so that an empty line is not emptied twice.
  if (const std::string line = WarningLine(); !line.empty()) {
    services_.status.SetText(line);
  }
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

OrganizerTextSummary NewMemoFrm::BodySummary() const {
  // The sum over the blocks is the summary of BodyText: runs of replaced characters never
  // reach over a line end.
  OrganizerTextSummary total;
  for (QTextBlock block = memo_->document()->begin(); block.isValid(); block = block.next()) {
    const OrganizerTextSummary& part = SummaryOf(block);
    total.length += part.length;
    if (part.changes.count > 0) {
      total.changes = CombinedChanges(total.changes, part.changes);
    }
    if (block.next().isValid()) {
      total.length += static_cast<std::size_t>(Separator(block.userState()).size());
    }
  }
  return total;
}

std::string NewMemoFrm::WarningLine() {
  // Runs on every keystroke: the body is counted in organizer bytes after transliteration,
  // which may lengthen it ("Щука" is "Shchuka") or shorten it (invisible characters are dropped).
  const OrganizerTextSummary body = BodySummary();
  const OrganizerTextSummary title = SummarizeOrganizerText(TextView(title_->text()));
  titleChanges_ = title.changes.count;
  const bool split = body.length > static_cast<std::size_t>(MemoPartLength);
  const std::string changes = ChangeWarning(CombinedChanges(title.changes, body.changes));
  if (split) {
    return changes.empty() ? " Memo will be split" : " Memo will be split;" + changes;
  }
  return changes;
}

void NewMemoFrm::WarnIfSplit() {
  services_.status.SetText(WarningLine());
}

void NewMemoFrm::WarnOfTitleChanges() {
  const std::size_t before = titleChanges_;
  titleChanges_ = SummarizeOrganizerText(TextView(title_->text())).changes.count;
  if (before != 0 || titleChanges_ != 0) {
    WarnIfSplit();
  }
}

void NewMemoFrm::Send() {
  if (title_->text().isEmpty() || memo_->toPlainText().isEmpty()) {
    services_.messages.ShowMessage("Please enter a title and a body for the memo!");
    return;
  }
  // A memo the organizer could never list whole is refused before the link is opened.
  if (const MemoParts parts = CountMemoParts(TextView(BodyText())); parts.count > MemoPartLimit) {
    services_.messages.ShowMessage(TooManyPartsMessage(parts));
    return;
  }
  const int16_t category = SelectedCategory(*catCombo_);
  services_.status.SetText(" Sending memo");
  services_.pointer.SetBusy();
  bool tried = false;
  Status sent;
  InLinkSession(services_, sessions_, state_.PortNumber, [&] {
    sent = upload_.SendMemo(TextView(title_->text()), TextView(BodyText()), category);
    tried = true;
    ShowFailure(services_.messages, sent);
    services_.status.SetText("");
  });
  // The warning went with the closing steps' empty line: the user is told how many characters
  // the organizer got in place of those it cannot hold.
  if (tried) {
    ShowChangedReport(services_.status, sent, upload_.ChangedCharacters());
  }
}

void NewMemoFrm::LoadCategories() {
  services_.pointer.SetBusy();
  services_.status.SetText(" Loading categories");
  InLinkSession(services_, sessions_, state_.PortNumber, [this] {
    catCombo_->clear();
    categoryTable_.LoadCategoryTable();
    AddCategoryNames(*catCombo_, categoryTable_);
  });
}

void NewMemoFrm::Browse() {
  if (!memo_->document()->isEmpty()) {
    memo_->clear();
  }
  services_.fileDialog.SetFilter(ImportFilter);
  services_.fileDialog.ShowOpen();
  const std::string name = services_.fileDialog.FileName();
  if (name.empty()) {
    services_.pointer.SetDefault();
    return;
  }
  services_.pointer.SetBusy();
  if (IsWordDocumentName(name)) {
    if (!ConvertWordDocument(name)) {
      return;  // the failure path has restored the pointer
    }
  } else {
    LoadTextFile(name);
  }
  services_.pointer.SetDefault();
}

bool NewMemoFrm::ConvertWordDocument(const std::string& name) {
  services_.status.SetText(" Converting...");
  services_.status.ShowNow();  // the conversion keeps the window from painting
  WordApplication& word = services_.word;
  std::string reason;
  bool converted = false;
  const QString oldTitle = title_->text();
  try {
    // The first step that fails says why.
    const auto failed = [&reason](const Status& step) {
      reason = step.Reason();
      return !step.Ok();
    };
    converted = !failed(word.Start()) && !failed(word.Open(name));
    if (converted) {
      Result<std::u16string> text = word.MainText();
      converted = text.Ok();
      reason = text.Reason();
      // What the composer could not hold takes the failure path, as a document that cannot
      // be read: more than the organizer holds, or a paragraph too long to lay out.
      if (converted && CharacterCount(text.Value()) > TextFileCharacterLimit) {
        converted = false;
        reason = TextFileTooLongReason;
      } else if (converted && LongestLine(text.Value()) > LongestBodyLine) {
        converted = false;
        reason = ParagraphTooLongReason;
      }
      if (converted) {
        const std::u16string body = WithLineFeeds(text.Value());
        title_->setText(QString::fromStdString(name));
        ShowBody(body);
        converted = !failed(word.Close()) && !failed(word.Quit());
      }
    }
  } catch (const std::bad_alloc&) {
    // A text too large for the memory left: the document could not be read.
    converted = false;
    reason = WordFailureReason(WordFailure::Unreadable);
    title_->setText(oldTitle);
    if (!memo_->document()->isEmpty()) {
      memo_->clear();
    }
  }
  if (!converted) {
    services_.messages.ShowMessage(WordMissingMessage, reason);
    services_.pointer.SetDefault();
    word.Release();
    return false;
  }
  word.Release();
  services_.status.SetText("");
  return true;
}

void NewMemoFrm::LoadTextFile(const std::string& name) {
  // A file that cannot be read leaves the body empty without a word; one too long to hold
  // (ReadTextFile decides on its size before reading it), or with a line too long to lay out,
  // leaves it empty and says why.
  const Result<DecodedText> read = ReadTextFile(name);
  std::string refusal = read.Reason();
  if (read && LongestLine(read.Value().text) > LongestBodyLine) {
    refusal = LineTooLongReason;
  }
  const bool loaded = read && refusal.empty();
  title_->setText(QString::fromStdString(name));
  try {
    ShowBody(loaded ? std::u16string_view(read.Value().text) : std::u16string_view());
  } catch (const std::bad_alloc&) {
    memo_->clear();  // within the limit this should not happen; the import fails as others do
  }
  if (!refusal.empty()) {
    services_.messages.ShowMessage(NotLoadedMessage, refusal);
  } else if (loaded && !read.Value().note.empty()) {
    services_.messages.ShowMessage(ReadAsCp1252Message, read.Value().note);
  }
}

}  // namespace orlisk
