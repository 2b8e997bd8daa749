// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/QtFileDialog.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;

namespace {

const QString Filter =
    QStringLiteral("dialog filter: Text (*.txt)|*.txt|Word Doc (*.doc)|*.doc|All files (*)|*");
const QByteArray ThreeParagraphs =
    "First paragraph.\r\n"
    "Second paragraph \x96 caf\xe9, a line feed follows:\nand the line after it.\r\n"
    "Third paragraph.\r\n";

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qFatal("missing fixture %s", qPrintable(path));
  }
  return file.readAll();
}

QByteArray Fixture(const char* name) {
  return FileBytes(QStringLiteral(ORLISK_IMPORT_DATA "/") + QLatin1String(name));
}

// A Word-made document of the corpus.
QByteArray CorpusDocument(const char* name) {
  return FileBytes(QStringLiteral(ORLISK_DOC_CORPUS "/") + QLatin1String(name));
}

// A file of the given bytes in the test's own folder; its full path.
QString Put(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
  return path;
}

}  // namespace

class BrowseTest : public QObject {
  Q_OBJECT

 private slots:
  void cancelledDialogEmptiesTheBodyOnly();
  void wordDocumentArrivesWithCrLf_data();
  void wordDocumentArrivesWithCrLf();
  void wordMadeDocuments_data();
  void wordMadeDocuments();
  void longWordDocumentEndsWithAnEmptyStatus();
  void textFileByteForByte_data();
  void textFileByteForByte();
  void textFileReachesTheOrganizerInItsEncoding_data();
  void textFileReachesTheOrganizerInItsEncoding();
  void textFileNotLoadedLeavesTheBodyEmpty_data();
  void textFileNotLoadedLeavesTheBodyEmpty();
  void filesAtTheLimitsStayInTheComposer_data();
  void filesAtTheLimitsStayInTheComposer();
  void documentNotReadTakesTheFailurePath_data();
  void documentNotReadTakesTheFailurePath();
  void failureAfterTheTextIsShown();
  void importingTwiceReplaces();
  void typedLineBreaksStayCrLf();
  void dialogFiltersInQtWords_data();
  void dialogFiltersInQtWords();

 private:
  void Choose(AppFixture& app, const QString& path) {
    app.fileDialog.nextChoice = path.toStdString();
  }
  QByteArray Body(const AppFixture& app) const {
    return QByteArray::fromStdString(app.window->composer()->OrganizerBody());
  }
  QString Title(const AppFixture& app) const { return app.Find<QLineEdit>("Title")->text(); }
};

void BrowseTest::cancelledDialogEmptiesTheBodyOnly() {
  AppFixture app;
  app.Start();
  app.SetTitle("Kept");
  app.SetBody("Gone");
  app.journal.Clear();
  app.Click("Command3");
  const QStringList expected = {"status: ''", Filter, "dialog: show", "pointer: default"};
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(Title(app), QStringLiteral("Kept"));
  QCOMPARE(Body(app), QByteArray());
}

void BrowseTest::wordDocumentArrivesWithCrLf_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow(".doc") << "letter.doc";
  QTest::newRow(".DOC") << "LETTER.DOC";
}

void BrowseTest::wordDocumentArrivesWithCrLf() {
  QFETCH(QString, name);
  QTemporaryDir dir;
  const QString path = Put(dir, name, Fixture("three-paragraphs.doc"));
  AppFixture app;
  app.Start();
  Choose(app, path);
  app.Click("Command3");
  const QStringList expected = {Filter,
                                "dialog: show",
                                "pointer: busy",
                                "status: ' Converting...'",
                                "word: start",
                                "word: open " + path,
                                "word: main text",
                                "status: ''",  // the split warning, as the body is set
                                "word: close",
                                "word: quit",
                                "word: release",
                                "status: ''",
                                "pointer: default"};
  QCOMPARE(app.Entries(), expected);
  // On screen before the conversion keeps the window from painting.
  QCOMPARE(app.status.shown, std::vector<std::string>{"' Converting...' after 4"});
  QCOMPARE(Title(app), path);
  QCOMPARE(Body(app), ThreeParagraphs);  // the line feed stays single
}

void BrowseTest::wordMadeDocuments_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("Word 97") << "test05.doc"
                           << QByteArray("This is a simple file created with Word 97-SR2.\r\n");
  QTest::newRow("empty document") << "empty.doc" << QByteArray("\r\n");
  QTest::newRow("table") << "simple-table.doc"
                         << QByteArray(
                                "This is a Word document that was created using Word 97 \x96 SR2.  "
                                "It contains a paragraph, a table consisting of 2 rows and 3 "
                                "columns and a final paragraph.\r\n"
                                "Cell 1,1\r\n?"
                                "Cell 1,2\r\n?"
                                "Cell 1,3\r\n?\r\n?"
                                "Cell 2,1\r\n?"
                                "Cell 2,2\r\n?"
                                "Cell 2,3\r\n?\r\n?"
                                "This text is below the table.\r\n");
}

// Documents Word itself wrote; a table's cell and row ends arrive as CR LF 7, and the organizer
// gets the control 7 as '?'.
void BrowseTest::wordMadeDocuments() {
  QFETCH(QString, file);
  QFETCH(QByteArray, body);
  QTemporaryDir dir;
  const QString path = Put(dir, file, CorpusDocument(qPrintable(file)));
  AppFixture app;
  app.Start();
  Choose(app, path);
  app.Click("Command3");
  QVERIFY(!app.Entries().join('\n').contains("message"));
  QCOMPARE(Title(app), path);
  QCOMPARE(Body(app), body);
  QCOMPARE(app.status.text, std::string());
}

// 3560 characters, 3600 with the line feeds: the split warning fires, then the status empties.
void BrowseTest::longWordDocumentEndsWithAnEmptyStatus() {
  QTemporaryDir dir;
  const QString path = Put(dir, "long.doc", Fixture("long.doc"));
  AppFixture app;
  app.Start();
  Choose(app, path);
  app.Click("Command3");
  QCOMPARE(app.Entries().mid(6, 5), (QStringList{"word: main text", "status: ' Memo will be split'",
                                                 "word: close", "word: quit", "word: release"}));
  QCOMPARE(app.Entries().mid(11), (QStringList{"status: ''", "pointer: default"}));
  QCOMPARE(Body(app).size(), 3600);
}

void BrowseTest::textFileByteForByte_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("status");
  const QByteArray doc = Fixture("three-paragraphs.doc");
  QTest::newRow("a .Doc name is text")
      << "letter.Doc" << doc
      << " Memo will be split; 7199 characters will change: U+0011 U+001A U+0000 (U+0011\u2192? "
         "U+001A\u2192? U+0000\u2192?)";
  QTest::newRow("Unix and Windows line ends as they are")
      << "notes.txt" << QByteArray("one\ntwo\r\nthree\rfour\r\n") << "";
  QTest::newRow("Windows-1252 bytes") << "menu.txt" << QByteArray("caf\xe9 \x80 5\xa0\x81") << "";
  QTest::newRow("empty file") << "empty.txt" << QByteArray() << "";
  QTest::newRow("missing file") << "" << QByteArray() << "";
  QTest::newRow("exactly 3584 bytes") << "full.txt" << QByteArray(3584, 'x') << "";
  QTest::newRow("3584 bytes in LF lines") << "lines.txt" << QByteArray("abc\n").repeated(896) << "";
  QTest::newRow("3585 bytes") << "long.txt" << QByteArray(3585, 'x') << " Memo will be split";
}

void BrowseTest::textFileByteForByte() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, status);
  QTemporaryDir dir;
  const QString path = name.isEmpty() ? dir.filePath("missing.txt") : Put(dir, name, bytes);
  AppFixture app;
  app.Start();
  Choose(app, path);
  app.Click("Command3");
  QVERIFY(!app.Entries().join('\n').contains("message"));
  QCOMPARE(app.Entries().mid(0, 3), (QStringList{Filter, "dialog: show", "pointer: busy"}));
  QCOMPARE(app.Entries().last(), QStringLiteral("pointer: default"));
  QCOMPARE(Title(app), path);
  // Byte for byte, but for the C0 controls, which the organizer gets as '?'.
  QByteArray sent = bytes;
  for (char& c : sent) {
    c = c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
  }
  QCOMPARE(Body(app), sent);
  QCOMPARE(QString::fromStdString(app.status.text), status);
}

void BrowseTest::textFileReachesTheOrganizerInItsEncoding_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QByteArray>("organizer");  // the body as the organizer stores it
  // What the import shows between the busy and the default pointer: the status, a message.
  QTest::addColumn<QStringList>("shown");
  const QStringList quiet = {"status: ''"};
  const QByteArray sentence =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln \xE2\x80\x93 "
      "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC na\xC3\xAFve";
  const QByteArray sentenceCp1252 =
      "Gr\xFC\xDF"
      "e aus K\xF6ln \x96 \x93quoted\x94 \x80 na\xEFve";
  QTest::newRow("UTF-8") << sentence << sentenceCp1252 << quiet;
  QTest::newRow("UTF-8 with its mark, transliterated")
      << QByteArray(
             "\xEF\xBB\xBFMen\xC3\xBC \xE2\x88\x92 Preise \xE2\x86\x92 \xD0\x9C\xD0\xBE"
             "\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0")
      << QByteArray("Men\xFC - Preise -> Moskva")
      << QStringList{
             "status: ' 8 characters will change: \u2212 \u2192 \u041C (\u2212\u2192- "
             "\u2192\u2192-> \u041C\u2192M)'"};
  QTest::newRow("UTF-16 LE with its mark, a CR LF and Cyrillic")
      << QByteArray("\xFF\xFE\x1C\x04\x3E\x04\r\0\n\0G\0\xFC\0", 14) << QByteArray("Mo\r\nG\xFC")
      << QStringList{
             "status: ' 2 characters will change: \u041C \u043E (\u041C\u2192M "
             "\u043E\u2192o)'"};
  QTest::newRow("UTF-16 BE with its mark")
      << QByteArray("\xFE\xFF\0G\0\xFC\x20\x26\0\n\x04\x1C", 12) << QByteArray("G\xFC\x85\nM")
      << QStringList{"status: ' 1 character will change: \u041C (\u041C\u2192M)'"};
  QTest::newRow("almost UTF-8, one bad sequence")
      << QByteArray(
             "Gr\xC3\xBC\xC3"
             "e")
      << QByteArray(
             "Gr\xC3\xBC\xC3"
             "e")
      << QStringList{"status: ''",
                     "message: The file was read as "
                     "Windows-1252. | Byte 0xC3 at offset 4 "
                     "is not UTF-8; the rest of the file is."};
  QTest::newRow("empty") << QByteArray() << QByteArray() << QStringList{};
  QTest::newRow("lone LF") << QByteArray("K\xC3\xB6ln\nzwei") << QByteArray("K\xF6ln\nzwei")
                           << quiet;
  QTest::newRow("CR LF") << QByteArray("K\xC3\xB6ln\r\nzwei\r\n")
                         << QByteArray("K\xF6ln\r\nzwei\r\n") << quiet;
  // "Grüße €" in each encoding.
  const QByteArray greeting(
      "Gr\xFC\xDF"
      "e \x80");
  const QByteArray le("G\0r\0\xFC\0\xDF\0e\0 \0\xAC\x20", 14);
  const QByteArray be("\0G\0r\0\xFC\0\xDF\0e\0 \x20\xAC", 14);
  const QByteArray le32("G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0 \0\0\0\xAC\x20\0\0", 28);
  const QByteArray be32("\0\0\0G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0 \0\0\x20\xAC", 28);
  QTest::newRow("UTF-16 LE without a mark") << le << greeting << quiet;
  QTest::newRow("UTF-16 BE without a mark") << be << greeting << quiet;
  QTest::newRow("UTF-32 LE with its mark")
      << QByteArray("\xFF\xFE\0\0", 4) + le32 << greeting << quiet;
  QTest::newRow("UTF-32 BE with its mark")
      << QByteArray("\0\0\xFE\xFF", 4) + be32 << greeting << quiet;
  QTest::newRow("UTF-16 LE with its mark") << QByteArray("\xFF\xFE") + le << greeting << quiet;
  // Read byte for byte as before, and said: the user sees "Ã¼" for each "ü".
  const QByteArray stray(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE9 \xE2\x82\xAC");
  QTest::newRow("UTF-8 with one stray byte")
      << stray << stray
      << QStringList{"status: ''",
                     "message: The file was read as Windows-1252. | Byte 0xE9 at offset 8 is not "
                     "UTF-8; the rest of the file is."};
  QTest::newRow("pure ASCII") << QByteArray("Dear Sir,\r\n") << QByteArray("Dear Sir,\r\n")
                              << quiet;
  QTest::newRow("Windows-1252") << greeting << greeting << quiet;
}

// The file through Browse and Send, as the organizer's device stores it, and what the import
// told the user.
void BrowseTest::textFileReachesTheOrganizerInItsEncoding() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, organizer);
  QFETCH(QStringList, shown);
  QTemporaryDir dir;
  const QString path = Put(dir, "notes.txt", file);
  AppFixture app;
  app.Start();
  Choose(app, path);
  app.Click("Command3");
  QCOMPARE(app.Entries(), QStringList({Filter, "dialog: show", "pointer: busy"}) + shown +
                              QStringList{"pointer: default"});
  app.Click("Command1");
  const std::vector<orlisk::test::DeviceMemo> memos = app.rig.Memos();
  if (organizer.isEmpty()) {  // nothing to send: the composer says so
    QVERIFY(app.Entries().contains("message: Please enter a title and a body for the memo!"));
    QCOMPARE(memos.size(), std::size_t{0});
    return;
  }
  QCOMPARE(memos.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(memos[0].title), path);
  QCOMPARE(QByteArray::fromStdString(memos[0].body), organizer);
}

void BrowseTest::textFileNotLoadedLeavesTheBodyEmpty_data() {
  QTest::addColumn<QString>("kind");      // "file", "folder" or "FIFO"
  QTest::addColumn<qint64>("size");       // a sparse file of zeros
  QTest::addColumn<QByteArray>("bytes");  // or a file of these bytes
  QTest::addColumn<QString>("reason");    // what the message says, or no message
  const QString tooLong = QStringLiteral(
      "The file is too long: the organizer holds at most 256 memos of 3584 characters.");
  const QString longLine = QStringLiteral("A line of the file is longer than 16384 characters.");
  QTest::newRow("65 MiB is too long")
      << "file" << qint64{65} * 1024 * 1024 << QByteArray() << tooLong;
  // Four bytes a character at most: a larger file is refused before it is read.
  QTest::newRow("one byte over 4 x 917,504 is too long")
      << "file" << qint64{4} * 917504 + 1 << QByteArray() << tooLong;
  QTest::newRow("1,048,577 lines are too long")
      << "file" << qint64{0} << QByteArray(1024 * 1024, '\n') << tooLong;
  QTest::newRow("917,505 characters are too long")
      << "file" << qint64{0} << QByteArray("abcdefg\n").repeated(114688) + "x" << tooLong;
  QTest::newRow("a line of 16,385 characters without a blank")
      << "file" << qint64{0} << QByteArray(16385, 'x') << longLine;
  QTest::newRow("a line of 16,385 characters between short ones")
      << "file" << qint64{0} << "short\r\n" + QByteArray(16385, 'x') + "\rshort" << longLine;
  // A name typed into the dialog can be a folder or a FIFO (which would wait for a writer): the
  // text path then shows the name and an empty body, without a message, as for a missing file.
  QTest::newRow("a folder is read as an empty file")
      << "folder" << qint64{0} << QByteArray() << QString();
  QTest::newRow("a FIFO is read as an empty file")
      << "FIFO" << qint64{0} << QByteArray() << QString();
}

// A file the composer cannot hold leaves the body empty, as one that cannot be read, and says
// why; its size decides before anything of it is read.
void BrowseTest::textFileNotLoadedLeavesTheBodyEmpty() {
  QFETCH(QString, kind);
  QFETCH(qint64, size);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  QString path;
  if (kind == "folder") {
    path = dir.filePath("folder");
    QVERIFY(QDir().mkdir(path));
  } else if (kind == "FIFO") {
    path = dir.filePath("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else {
    path = Put(dir, "big.txt", bytes);
    if (size > 0) {
      QVERIFY(QFile::resize(path, size));
    }
  }
  AppFixture app;
  app.Start();
  app.SetBody("old");
  app.journal.Clear();
  Choose(app, path);
  app.Click("Command3");
  QStringList expected = {"status: ''", Filter, "dialog: show", "pointer: busy"};
  if (!reason.isEmpty()) {
    expected << "message: The file was not loaded. | " + reason;
  }
  expected << "pointer: default";
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(Title(app), path);
  QCOMPARE(Body(app), QByteArray());
}

void BrowseTest::filesAtTheLimitsStayInTheComposer_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QByteArray>("organizer");
  const QByteArray lines = QByteArray("abcdefg\n").repeated(114688);
  QTest::newRow("917,504 characters") << lines << lines;
  // Characters count, not bytes: 1,720,320 bytes of UTF-8.
  QTest::newRow("917,504 characters of UTF-8")
      << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n").repeated(114688)
      << QByteArray("\xE9\xE9\xE9\xE9\xE9\xE9\xE9\n").repeated(114688);
  QTest::newRow("a line of 16,384 characters without a blank")
      << QByteArray(16384, 'x') << QByteArray(16384, 'x');
}

void BrowseTest::filesAtTheLimitsStayInTheComposer() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, organizer);
  QTemporaryDir dir;
  const QString path = Put(dir, "big.txt", file);
  AppFixture app;
  app.Start();
  Choose(app, path);
  app.Click("Command3");
  QCOMPARE(app.Entries(), (QStringList{Filter, "dialog: show", "pointer: busy",
                                       "status: ' Memo will be split'", "pointer: default"}));
  QCOMPARE(Title(app), path);
  QCOMPARE(Body(app), organizer);
}

void BrowseTest::documentNotReadTakesTheFailurePath_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("outOfMemory");       // the text is too large for memory
  QTest::addColumn<QStringList>("wordCalls");  // after "word: start", PATH for the file's path
  QTest::addColumn<QString>("reason");
  const QStringList openFails = {"word: open PATH (failed)"};
  QTest::newRow("encrypted") << "secret.doc" << CorpusDocument("password_tika_binaryrc4.doc")
                             << false << openFails << "The document is encrypted.";
  QTest::newRow("Word 6 named .DOC")
      << "APRIL.DOC" << CorpusDocument("cn.orthodox.www_divenbog_APRIL_30-APRIL.DOC") << false
      << openFails << "Not a Word 97-2003 document.";
  QTest::newRow("truncated") << "report.doc" << Fixture("table.doc").left(5000) << false
                             << openFails << "The file is damaged.";
  QTest::newRow("chain loops") << "loop.doc" << Fixture("looping-chain.doc") << false << openFails
                               << "The file is damaged.";
  QTest::newRow("text named .doc") << "report.doc" << QByteArray("Dear Sir,\r\n") << false
                                   << openFails << "Not a Word 97-2003 document.";
  // The composer could not lay the paragraph out without freezing the window: the document is
  // refused as one that cannot be read, with the reason.
  QTest::newRow("a paragraph too long")
      << "long-paragraph.doc" << Fixture("long-paragraph.doc") << false
      << QStringList{"word: open PATH", "word: main text"}
      << "A paragraph of the document is longer than 16384 characters.";
  QTest::newRow("text too large for memory")
      << "huge.doc" << Fixture("three-paragraphs.doc") << true
      << QStringList{"word: open PATH", "word: main text (out of memory)"}
      << "The file could not be read.";
}

void BrowseTest::documentNotReadTakesTheFailurePath() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(bool, outOfMemory);
  QFETCH(QStringList, wordCalls);
  QFETCH(QString, reason);
  QTemporaryDir dir;
  const QString path = Put(dir, name, bytes);
  AppFixture app;
  app.Start();
  app.SetTitle("Kept");
  app.word.outOfMemory = outOfMemory;
  app.journal.Clear();
  Choose(app, path);
  app.Click("Command3");
  QStringList expected = {Filter, "dialog: show", "pointer: busy", "status: ' Converting...'",
                          "word: start"};
  expected << wordCalls.replaceInStrings(QStringLiteral("PATH"), path)
           << "message: Word must be installed for this to work! | " + reason << "pointer: default"
           << "word: release";
  QCOMPARE(app.Entries(), expected);
  QCOMPARE(Title(app), QStringLiteral("Kept"));
  QCOMPARE(Body(app), QByteArray());
  QCOMPARE(app.status.text, std::string(" Converting..."));
}

void BrowseTest::failureAfterTheTextIsShown() {
  QTemporaryDir dir;
  const QString path = Put(dir, "letter.doc", Fixture("three-paragraphs.doc"));
  AppFixture app;
  app.Start();
  app.word.closeFails = true;
  Choose(app, path);
  app.Click("Command3");
  QCOMPARE(app.Entries().mid(8), (QStringList{"word: close (failed)",
                                              "message: Word must be installed for this to work! "
                                              "| Word stopped responding.",
                                              "pointer: default", "word: release"}));
  QCOMPARE(Title(app), path);
  QCOMPARE(Body(app), ThreeParagraphs);
}

void BrowseTest::importingTwiceReplaces() {
  QTemporaryDir dir;
  const QString text = Put(dir, "first.txt", "first body");
  const QString doc = Put(dir, "second.doc", Fixture("three-paragraphs.doc"));
  AppFixture app;
  app.Start();
  Choose(app, text);
  app.Click("Command3");
  Choose(app, doc);
  app.Click("Command3");
  QCOMPARE(Title(app), doc);
  QCOMPARE(Body(app), ThreeParagraphs);
  Choose(app, text);
  app.Click("Command3");
  QCOMPARE(Title(app), text);
  QCOMPARE(Body(app), QByteArray("first body"));
}

// The body box keeps a lone LF as its line separator; Shift+Enter must not type one.
void BrowseTest::typedLineBreaksStayCrLf() {
  AppFixture app;
  app.Start();
  auto* memo = app.Find<QPlainTextEdit>("Memo");
  QTest::keyClicks(memo, "a");
  QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(memo, "b");
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "c");
  QCOMPARE(Body(app), QByteArray("a\r\nb\r\nc"));
}

// The window's one dialog takes both Browse buttons' filters in the Windows form.
void BrowseTest::dialogFiltersInQtWords_data() {
  QTest::addColumn<QString>("windows");
  QTest::addColumn<QString>("qt");
  QTest::newRow("two choices") << "Text (*.txt)|*.txt|Word Doc (*.doc)|*.doc"
                               << "Text (*.txt);;Word Doc (*.doc)";
  QTest::newRow("patterns of a choice") << "HTML (*.html;*.htm)|*.html;*.htm"
                                        << "HTML (*.html *.htm)";
  QTest::newRow("composer's, all files last")
      << "Text (*.txt)|*.txt|Word Doc (*.doc)|*.doc|All files (*)|*"
      << "Text (*.txt);;Word Doc (*.doc);;All files (*)";
  QTest::newRow("web panel's, all files last") << "HTML (*.html;*.htm)|*.html;*.htm|All files (*)|*"
                                               << "HTML (*.html *.htm);;All files (*)";
}

void BrowseTest::dialogFiltersInQtWords() {
  QFETCH(QString, windows);
  QFETCH(QString, qt);
  QCOMPARE(orlisk::QtFileDialog::QtFilter(windows.toStdString()), qt);
}

QTEST_MAIN(BrowseTest)
#include "BrowseTest.moc"
