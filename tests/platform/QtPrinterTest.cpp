// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The real printer on the default-printer path: a CUPS scheduler of the test's own whose
// default queue is a cups-pdf printer. cups-pdf writes the job into the PDF folder of the job's
// user, rendered without a text layer, so the page is read back by pdftoppm and tesseract.
// The queue needs root (cups-pdf runs only from a scheduler running as root); without it, or
// without cups, cups-pdf, pdftoppm or tesseract, the test skips and says what is missing.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "platform/QtPrinter.h"
#include "support/QtTestSkips.h"

namespace {

constexpr int Patience = 30000;  // ms, for a tool to answer or a job to come out
constexpr const char* Backend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* Model = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* Queue = "OrliskPdf";

// A tool's standard output, or nullopt when it did not end with 0 in time.
std::optional<QByteArray> Run(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(Patience)) {
    tool.kill();
    tool.waitForFinished(Patience);
    return std::nullopt;
  }
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    return std::nullopt;
  }
  return tool.readAllStandardOutput();
}

// A scheduler on a socket of its own, with its own state; ended with the test.
class PdfPrinterQueue {
 public:
  ~PdfPrinterQueue() {
    if (scheduler_.state() != QProcess::NotRunning) {
      scheduler_.terminate();
      if (!scheduler_.waitForFinished(5000)) {
        scheduler_.kill();
        scheduler_.waitForFinished(5000);
      }
    }
  }

  // Empty when the queue is ready as the default printer, else why not.
  QString Start() {
    if (::geteuid() != 0) {
      return QStringLiteral("needs root: cups-pdf runs only from a scheduler running as root");
    }
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "pdftoppm", "tesseract"}) {
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
          QStandardPaths::findExecutable(QLatin1String(tool), {"/usr/sbin"}).isEmpty()) {
        return QStringLiteral(
                   "%1 is missing: install cups, printer-driver-cups-pdf, poppler-utils "
                   "and tesseract-ocr (scripts/deps.sh)")
            .arg(QLatin1String(tool));
      }
    }
    if (!QFile::exists(QLatin1String(Backend)) || !QFile::exists(QLatin1String(Model))) {
      return QStringLiteral("cups-pdf is missing: install printer-driver-cups-pdf");
    }
    if (!folder_.isValid()) {
      return QStringLiteral("no temporary folder");
    }
    const QString root = folder_.path();
    for (const char* sub : {"spool", "cache", "state", "tmp", "log"}) {
      QDir(root).mkpath(QLatin1String(sub));
    }
    // The filters run as another user and keep their files here, as in the system's own.
    ::chmod((root + QStringLiteral("/tmp")).toLocal8Bit().constData(), 01777);
    socket_ = root + QStringLiteral("/cups.sock");
    Write(root + QStringLiteral("/cupsd.conf"),
          "Listen " + socket_.toUtf8() +
              "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    const QByteArray at = root.toUtf8();
    Write(root + QStringLiteral("/cups-files.conf"),
          "ServerRoot " + at + "\nRequestRoot " + at + "/spool\nCacheDir " + at +
              "/cache\nStateDir " + at + "/state\nTempDir " + at + "/tmp\nErrorLog " + at +
              "/log/error_log\nAccessLog " + at + "/log/access_log\nPageLog " + at +
              "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
              "SystemGroup root\n");
    scheduler_.setProcessChannelMode(QProcess::ForwardedChannels);
    scheduler_.start(QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin"}),
                     {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    if (!scheduler_.waitForStarted(Patience)) {
      return QStringLiteral("cupsd did not start");
    }
    // Every CUPS client of this process, Qt's included, talks to this scheduler alone.
    qputenv("CUPS_SERVER", socket_.toUtf8());
    qputenv("LPDEST", Queue);
    if (!QTest::qWaitFor([] { return Run("lpstat", {"-r"}).has_value(); }, Patience)) {
      return QStringLiteral("cupsd did not answer on its socket");
    }
    if (!Lpadmin({"-p", Queue, "-v", "cups-pdf:/", "-P", Model, "-E"}) || !Lpadmin({"-d", Queue})) {
      return QStringLiteral("lpadmin could not set up the cups-pdf queue");
    }
    return {};
  }

  // What the scheduler logged, for a failure's message.
  [[nodiscard]] QByteArray Log() const {
    QFile log(folder_.filePath(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(4000) : QByteArray();
  }

  // The queue's jobs are all done.
  [[nodiscard]] static bool Idle() {
    const auto jobs = Run("lpstat", {"-o", Queue});
    return jobs && jobs->trimmed().isEmpty();
  }

 private:
  static void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(text);
    }
  }
  static bool Lpadmin(const QStringList& arguments) {
    return Run(QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin"}), arguments)
        .has_value();
  }

  QTemporaryDir folder_;
  QString socket_;
  QProcess scheduler_;
};

// Where cups-pdf puts a job of this user: the PDF folder of the account's home.
QDir OutputFolder() {
  const passwd* account = ::getpwuid(::getuid());
  return QDir(QString::fromLocal8Bit(account != nullptr ? account->pw_dir : "/root") +
              QStringLiteral("/PDF"));
}

}  // namespace

class QtPrinterTest : public QObject {
  Q_OBJECT

 private slots:
  void defaultPrinterPrintsThePage();
};

void QtPrinterTest::defaultPrinterPrintsThePage() {
  // cups-pdf names a file by the job's title and number, which every scheduler of this test
  // counts from 1: one run at a time on a machine.
  QLockFile lock(QDir::tempPath() + QStringLiteral("/orlisk-printer-test.lock"));
  QVERIFY(lock.tryLock(5 * Patience));
  PdfPrinterQueue queue;
  const QString whyNot = queue.Start();
  if (!whyNot.isEmpty()) {
    QSKIP(qPrintable(whyNot));
  }
  // A job's file is new, or one of an earlier run's numbers written again.
  const QDir out = OutputFolder();
  const QDateTime started = QDateTime::currentDateTime().addSecs(-2);

  orlisk::QtPrinter printer;
  QVERIFY(printer.MoveOrigin(720, 1080));
  QVERIFY(printer.PrintLine("Camping trip"));
  QVERIFY(printer.PrintLine("Pack the tent\r\nand the lantern"));
  QVERIFY(printer.EndDocument());

  QString pdf;
  const bool printed = QTest::qWaitFor(
      [&] {
        for (const QFileInfo& file : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
          if (file.lastModified() >= started) {
            pdf = file.filePath();
          }
        }
        return !pdf.isEmpty() && PdfPrinterQueue::Idle();
      },
      Patience);
  QVERIFY2(printed,
           qPrintable("no PDF came out of the queue; the scheduler logged:\n" + queue.Log()));
  QTemporaryDir pages;
  const QString page = pages.filePath(QStringLiteral("page"));
  const bool rendered =
      Run("pdftoppm", {"-r", "200", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, page})
          .has_value();
  QFile::remove(pdf);
  QVERIFY(rendered);
  const auto text = Run("tesseract", {page + ".png", "-"});
  QVERIFY(text.has_value());
  const QString read = QString::fromUtf8(*text).simplified();
  QVERIFY2(read.startsWith(QStringLiteral("Camping trip Pack the tent and the lantern")),
           qPrintable(read));
}

ORLISK_QTEST_MAIN(QtPrinterTest)
#include "QtPrinterTest.moc"
