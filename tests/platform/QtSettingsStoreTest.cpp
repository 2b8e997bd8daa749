// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// QSettings behind the settings store, in a scratch config folder: values that INI text
// would garble, removal, and why settings cannot be read.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstring>
#include <future>

#include "platform/QtSettingsStore.h"
#include "support/QtTestSkips.h"
#include "support/WithoutAccess.h"

using orlisk::QtSettingsStore;

// Runs the settings store against real files and against other things standing where its file
// should be. init() gives each test and data row a fresh folder and points XDG_CONFIG_HOME at it;
// File() is the path where the store is expected to look. Tests either go through the store alone
// or first put something at File() by hand, then compare the value read and the reason given.
class QtSettingsStoreTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void valuesComeBackAsWritten_data();
  void valuesComeBackAsWritten();
  void removeTakesTheKeyAway();
  void missingSettingsAreNoFailure();
  void folderInPlaceOfTheFileIsNamed();
  void fileWithoutPermissionIsNamed();
  void specialFileInPlaceOfTheFileIsNeverOpened_data();
  void specialFileInPlaceOfTheFileIsNeverOpened();

 private:
  QString File() const { return folder_->path() + QStringLiteral("/Orlisk/Orlisk.conf"); }

  std::unique_ptr<QTemporaryDir> folder_;
  // Built before init() first sets XDG_CONFIG_HOME and kept across the tests, so the paths
  // expected here hold only if the folder is looked up at the time of a call.
  QtSettingsStore store_;
};

void QtSettingsStoreTest::init() {
  // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder, so no
  // settings carry over on disk from one test to the next.
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  // A user dropped to for the permission check must reach the file.
  QFile::setPermissions(folder_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ExeGroup | QFile::ExeOther);
  qputenv("XDG_CONFIG_HOME", folder_->path().toLocal8Bit());
}

void QtSettingsStoreTest::valuesComeBackAsWritten_data() {
  QTest::addColumn<QString>("value");
  // In INI text a comma separates list items, a semicolon can start a comment and a backslash
  // starts an escape. The C++ literal holds one backslash.
  QTest::newRow("comma, semicolon, backslash and blank") << "/tmp/a,b;c\\d e";
  // An unquoted blank at the start of an INI value is lost: " 1" would come back as "1".
  QTest::newRow("leading blank, as ComPort") << " 1";
  QTest::newRow("quotes and equals sign") << "/tmp/\"x\"=y";
}

void QtSettingsStoreTest::valuesComeBackAsWritten() {
  QFETCH(QString, value);
  store_.Write("Orlisk", "Ports", "COM1", value.toStdString());
  QCOMPARE(QtSettingsStore().Read("Orlisk", "Ports", "COM1"), value.toStdString());
}

void QtSettingsStoreTest::removeTakesTheKeyAway() {
  store_.Write("Orlisk", "Ports", "COM1", "/dev/ttyUSB0");
  store_.Write("Orlisk", "Ports", "COM2", "/dev/ttyUSB1");
  store_.Remove("Orlisk", "Ports", "COM1");
  QCOMPARE(store_.Read("Orlisk", "Ports", "COM1"), std::string());
  QCOMPARE(store_.Read("Orlisk", "Ports", "COM2"), std::string("/dev/ttyUSB1"));
  // An empty read alone would not tell a removed key from one left with an empty value, so the
  // file's text is searched too. Neither device path contains COM1.
  QFile file(File());
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY(!file.readAll().contains("COM1"));
}

void QtSettingsStoreTest::missingSettingsAreNoFailure() {
  QCOMPARE(store_.ReadFailure("Orlisk"), std::string());
}

void QtSettingsStoreTest::folderInPlaceOfTheFileIsNamed() {
  QVERIFY(QDir().mkpath(File()));
  QCOMPARE(store_.Read("Orlisk", "Configuration", "ComPort"), std::string());
  QCOMPARE(store_.ReadFailure("Orlisk"),
           (File() + " cannot be read: it is a folder, not a file.").toStdString());
}

void QtSettingsStoreTest::fileWithoutPermissionIsNamed() {
  // Written by hand: QSettings would keep what it wrote in memory, and the check read that.
  QVERIFY(QDir().mkpath(folder_->path() + QStringLiteral("/Orlisk")));
  QFile file(File());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("[Configuration]\nComPort=\" 1\"\n");
  file.close();
  QVERIFY(orlisk::test::CloseToAll(File().toStdString()));
  const orlisk::test::WithoutAccessRun run = orlisk::test::RunWithoutAccess([this] {
    QtSettingsStore store;
    // Value and reason come back as one string: a readable file gives " 1|", a refused one "|"
    // followed by the reason.
    return store.Read("Orlisk", "Configuration", "ComPort") + "|" + store.ReadFailure("Orlisk");
  });
  if (!run.result) {
    QSKIP(run.whyNot.c_str());
  }
  if (run.result->starts_with(" 1|")) {
    QSKIP("the file was read all the same: this user is not held to file permissions");
  }
  QCOMPARE(*run.result, ("|" + File() + " cannot be read: permission denied.").toStdString());
}

void QtSettingsStoreTest::specialFileInPlaceOfTheFileIsNeverOpened_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("named pipe") << "fifo"
                              << "it is a named pipe, not a file";
  QTest::newRow("socket") << "socket"
                          << "it is a socket, not a file";
}

void QtSettingsStoreTest::specialFileInPlaceOfTheFileIsNeverOpened() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QVERIFY(QDir().mkpath(folder_->path() + QStringLiteral("/Orlisk")));
  const QByteArray file = QFile::encodeName(File());
  if (kind == QLatin1String("fifo")) {
    QVERIFY(::mkfifo(file.constData(), 0600) == 0);
  } else {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero byte of the cleared address remains after the
    // copied path to end it.
    QVERIFY(static_cast<std::size_t>(file.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, file.constData(), static_cast<std::size_t>(file.size()));
    const bool bound =
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(listener);  // the socket file stays
    // Checked only after the close, since a failing QVERIFY returns from the function and would
    // leave the descriptor open.
    QVERIFY(bound);
  }
  // Opening a named pipe for reading waits for a writer: the work runs aside, and a writer that
  // comes and goes ends the wait of a store that opened it.
  auto work = std::async(std::launch::async, [this] {
    QtSettingsStore store;
    store.Write("Orlisk", "Ports", "COM1", "/dev/ttyUSB0");
    return store.Read("Orlisk", "Configuration", "ComPort") + "|" + store.ReadFailure("Orlisk");
  });
  const bool done = work.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Runs only when the work timed out, for up to 100 rounds of 100 ms. The future from std::async
  // waits for its thread when destroyed, so a store still stuck in open would hang the test at the
  // failing check below. With O_NONBLOCK, opening a pipe that has no reader fails at once instead
  // of blocking here too.
  for (int i = 0; !done && i < 100 &&
                  work.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
       ++i) {
    const int writer = ::open(file.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      ::close(writer);
    }
  }
  QVERIFY2(done, "the store opened the file and waited");
  QCOMPARE(QString::fromStdString(work.get()), QStringLiteral("|") + File() +
                                                   QStringLiteral(" cannot be read: ") + reason +
                                                   QStringLiteral("."));
  // Nothing was written in its place.
  struct stat info {};
  // A store that saved by renaming a new file over this path would leave a regular file, which the
  // next check catches.
  QVERIFY(::stat(file.constData(), &info) == 0);
  QVERIFY(!S_ISREG(info.st_mode));
}

ORLISK_QTEST_GUILESS_MAIN(QtSettingsStoreTest)
#include "QtSettingsStoreTest.moc"
