#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "AppFixture.h"
#include "app/ListMemoFrm.h"
#include "platform/QtPrinter.h"

using orlisk::test::AppFixture;

class MemoBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsSitAtTheirTwips_data();
  void controlsSitAtTheirTwips();
  void startsWithOnlyRefreshEnabled();
  void printSendsTitleCarriageReturnAndBody();
  void printFailureSkipsTheRestAndSaysSo_data();
  void printFailureSkipsTheRestAndSaysSo();
  void printedPdfHoldsTheMemoAtItsMargins();
  void printIntoAnUnwritableFileSaysSo();
};

namespace {

orlisk::ListMemoFrm* Browser(AppFixture& app) {
  return app.Find<orlisk::ListMemoFrm>("ListMemoFrm");
}

void Type(AppFixture& app, const QString& title, const QString& body) {
  app.Find<QLineEdit>("MemoTitle")->setText(title);
  app.Find<QPlainTextEdit>("MemoBody")->setPlainText(body);
}

}  // namespace

void MemoBrowserTest::controlsSitAtTheirTwips_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("tooltip");
  auto row = [](const char* name, QRect twips, const char* caption, const char* tooltip) {
    QTest::newRow(name) << QString(name) << twips << QString(caption) << QString(tooltip);
  };
  row("Label5", {480, 480, 495, 375}, "Title", "");
  row("MemoTitle", {1080, 360, 3735, 375}, "", "");
  row("Label6", {480, 840, 495, 375}, "Body", "");
  row("MemoBody", {1080, 840, 3735, 1575}, "", "");
  row("PosLbl", {120, 1320, 855, 375}, "", "Position in list");
  row("MemoLeft", {120, 1920, 375, 375}, "<", "Move to previous memo");
  row("MemoRight", {600, 1920, 375, 375}, ">", "Move to next memo");
  row("MemoRefresh", {120, 2520, 855, 375}, "Refresh", "Get new list of memos from Avigo");
  row("Label7", {1320, 2640, 735, 255}, "Category", "");
  row("CatLabel", {2040, 2520, 1215, 375}, "", "The category for this memo");
  row("DeleteChk", {3360, 2520, 855, 375}, "Delete", "Delete memo on next refresh");
  row("PrintBtn", {4320, 2520, 495, 375}, "", "Print this memo");
}

void MemoBrowserTest::controlsSitAtTheirTwips() {
  QFETCH(QString, name);
  QFETCH(QRect, twips);
  QFETCH(QString, caption);
  QFETCH(QString, tooltip);
  AppFixture app;
  app.Start();
  auto* control = Browser(app)->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget(), Browser(app));
  QCOMPARE(control->geometry(),
           QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
  QCOMPARE(control->toolTip(), tooltip);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QCOMPARE(button->text(), caption);
  }
  // Only the title is in the memo font.
  QCOMPARE(control->font().families().value(0) == QStringLiteral("Courier New"),
           name == "MemoTitle");
}

void MemoBrowserTest::startsWithOnlyRefreshEnabled() {
  AppFixture app;
  app.Start();
  QCOMPARE(Browser(app)->title(), QStringLiteral("ListMemo"));
  for (const char* name : {"MemoLeft", "MemoRight", "DeleteChk", "PrintBtn"}) {
    QVERIFY2(!app.Find<QWidget>(name)->isEnabled(), name);
  }
  QVERIFY(app.Find<QWidget>("MemoRefresh")->isEnabled());
  QVERIFY(!app.Find<QCheckBox>("DeleteChk")->isChecked());
  QCOMPARE(app.Find<QLabel>("PosLbl")->text(), QString());
  // The box sits to the right of its caption; the printer button shows a 16 x 16 picture.
  QCOMPARE(app.Find<QCheckBox>("DeleteChk")->layoutDirection(), Qt::RightToLeft);
  const QIcon icon = app.Find<QPushButton>("PrintBtn")->icon();
  QCOMPARE(icon.availableSizes().value(0), QSize(16, 16));
}

void MemoBrowserTest::printSendsTitleCarriageReturnAndBody() {
  AppFixture app;
  app.Start();
  // Whatever the boxes hold is printed, typed text included.
  Type(app, "Trip", "Pack the tent\nand the stove");
  app.journal.Clear();
  Browser(app)->Print();
  const QStringList expected = {
      "status: ' Printing..'",  "printer: origin 720, 1080",
      "printer: position 0, 0", "printer: line 'Trip'",
      "printer: line '\r'",     "printer: line 'Pack the tent\r\nand the stove'",
      "printer: end",           "status: ''"};
  QCOMPARE(app.Entries(), expected);
}

void MemoBrowserTest::printFailureSkipsTheRestAndSaysSo_data() {
  QTest::addColumn<int>("failingCall");
  QTest::addColumn<QStringList>("printerCalls");
  QTest::newRow("no printer") << 1 << QStringList{"printer: origin 720, 1080 (failed)"};
  QTest::newRow("title line fails")
      << 3
      << QStringList{"printer: origin 720, 1080", "printer: position 0, 0",
                     "printer: line 'Trip' (failed)"};
  QTest::newRow("ending the document fails")
      << 6 << QStringList{"printer: origin 720, 1080", "printer: position 0, 0",
                          "printer: line 'Trip'",      "printer: line '\r'",
                          "printer: line 'Tent'",      "printer: end (failed)"};
}

void MemoBrowserTest::printFailureSkipsTheRestAndSaysSo() {
  QFETCH(int, failingCall);
  QFETCH(QStringList, printerCalls);
  AppFixture app;
  app.Start();
  Type(app, "Trip", "Tent");
  app.printer.failFromCall = failingCall;
  app.journal.Clear();
  Browser(app)->Print();
  QStringList expected = QStringList{"status: ' Printing..'"} + printerCalls;
  expected << "message: Please check printer connection"
           << "status: ''";
  QCOMPARE(app.Entries(), expected);
  QVERIFY(!app.pointer.busy);
}

namespace {

// The words pdftotext finds in a PDF, with their boxes in points: "xMin yMin word".
QStringList WordsWithBoxes(const QString& pdf, QString& text) {
  QProcess plain;
  plain.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  plain.waitForFinished(10000);
  text = QString::fromUtf8(plain.readAllStandardOutput());
  QProcess boxes;
  boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  boxes.waitForFinished(10000);
  QStringList words;
  const QRegularExpression word(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
  for (const auto& match : word.globalMatch(QString::fromUtf8(boxes.readAllStandardOutput()))) {
    words << match.captured(1) + " " + match.captured(2) + " " + match.captured(3);
  }
  return words;
}

}  // namespace

void MemoBrowserTest::printedPdfHoldsTheMemoAtItsMargins() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    QSKIP("needs pdftotext: apt-get install poppler-utils");
  }
  QTemporaryDir folder;
  const QString pdf = folder.filePath(QStringLiteral("memo.pdf"));
  orlisk::QtPrinter printer(pdf);
  AppFixture app;
  orlisk::AppServices services{app.messages, app.pointer, app.status, app.settings, printer};
  app.window = std::make_unique<orlisk::OrliskMain>(services, app.rig.link);
  app.window->Load();
  QString longLine;
  for (int i = 1; i <= 60; ++i) {
    longLine += QStringLiteral("word%1 ").arg(i);
  }
  Type(app, "Trip", "First line\nSecond line\n" + longLine.trimmed());
  app.journal.Clear();
  Browser(app)->Print();
  QCOMPARE(app.Entries(), (QStringList{"status: ' Printing..'", "status: ''"}));

  QString text;
  const QStringList words = WordsWithBoxes(pdf, text);
  // Title, then the body's own lines.
  QVERIFY2(text.startsWith(QStringLiteral("Trip\nFirst line\nSecond line\nword1 ")),
           qPrintable(text));
  // A line wider than the page wraps; none of it is lost.
  QVERIFY2(text.simplified().endsWith(longLine.simplified()), qPrintable(text));
  QVERIFY(text.count(QLatin1Char('\n')) > 5);

  // The origin lies half an inch right of and three quarters of an inch below the printable
  // area's corner: 36 and 54 points.
  QPrinter reference(QPrinter::HighResolution);
  reference.setOutputFormat(QPrinter::PdfFormat);
  const QMarginsF margins = reference.pageLayout().margins(QPageLayout::Point);
  QVERIFY(!words.isEmpty());
  const QStringList title = words.value(0).split(' ');
  QCOMPARE(title.value(2), QStringLiteral("Trip"));
  QVERIFY2(qAbs(title.value(0).toDouble() - (margins.left() + 36)) < 1.5, qPrintable(words[0]));
  QVERIFY2(qAbs(title.value(1).toDouble() - (margins.top() + 54)) < 4, qPrintable(words[0]));
  // Every line starts at the same left margin, and the carriage-return line stands empty
  // between title and body.
  auto box = [&](const char* word) {
    return words.filter(QRegularExpression(QStringLiteral(" %1$").arg(word))).value(0).split(' ');
  };
  QCOMPARE(box("First").value(0), title.value(0));
  QCOMPARE(box("Second").value(0), title.value(0));
  const double line = box("Second").value(1).toDouble() - box("First").value(1).toDouble();
  QVERIFY(line > 5);
  const double gap = box("First").value(1).toDouble() - title.value(1).toDouble();
  QVERIFY2(qAbs(gap - 2 * line) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(gap).arg(line)));
}

void MemoBrowserTest::printIntoAnUnwritableFileSaysSo() {
  orlisk::QtPrinter printer(QStringLiteral("/nonexistent-folder/memo.pdf"));
  AppFixture app;
  orlisk::AppServices services{app.messages, app.pointer, app.status, app.settings, printer};
  app.window = std::make_unique<orlisk::OrliskMain>(services, app.rig.link);
  app.window->Load();
  Type(app, "Trip", "Tent");
  app.journal.Clear();
  Browser(app)->Print();
  const QStringList expected = {"status: ' Printing..'", "message: Please check printer connection",
                                "status: ''"};
  QCOMPARE(app.Entries(), expected);
}

QTEST_MAIN(MemoBrowserTest)
#include "MemoBrowserTest.moc"
