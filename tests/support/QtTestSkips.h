// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A QtTest program whose skipped test functions show in ctest: QtTest ends with 0 after a
// QSKIP, which ctest counts as passed. ExecShowingSkips ends with SkippedExitCode instead when
// a function was skipped and none failed; the test's CMake gives it SKIP_RETURN_CODE 77. The
// skip's reason stays in the output as QtTest prints it.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

namespace orlisk::test {

constexpr int SkippedExitCode = 77;

inline int ExecShowingSkips(QObject* test, int argc, char** argv) {
  // A second, plain-text log into a file of our own, read back for its "SKIP" lines; the
  // output the caller chose (by default the plain text on standard output) stays as it was.
  QTemporaryDir folder;
  const QString log = folder.filePath(QStringLiteral("test.log"));
  std::vector<std::string> storage(argv, argv + argc);
  bool outputChosen = false;
  for (const std::string& argument : storage) {
    outputChosen = outputChosen || argument == "-o";
  }
  if (!outputChosen) {
    storage.insert(storage.end(), {"-o", "-,txt"});
  }
  storage.insert(storage.end(), {"-o", (log + QStringLiteral(",txt")).toStdString()});
  std::vector<char*> arguments;
  for (std::string& argument : storage) {
    arguments.push_back(argument.data());
  }
  arguments.push_back(nullptr);
  const int failures = QTest::qExec(test, static_cast<int>(storage.size()), arguments.data());
  if (failures != 0) {
    return failures;
  }
  QFile written(log);
  if (!written.open(QIODevice::ReadOnly)) {
    return 0;
  }
  while (!written.atEnd()) {
    if (written.readLine().startsWith("SKIP   :")) {
      return SkippedExitCode;
    }
  }
  return 0;
}

}  // namespace orlisk::test

// QTEST_MAIN and QTEST_GUILESS_MAIN, showing skips.
#define ORLISK_QTEST_MAIN(TestObject)                         \
  int main(int argc, char* argv[]) {                          \
    QApplication app(argc, argv);                             \
    app.setAttribute(Qt::AA_Use96Dpi, true);                  \
    TestObject test;                                          \
    return orlisk::test::ExecShowingSkips(&test, argc, argv); \
  }
#define ORLISK_QTEST_GUILESS_MAIN(TestObject)                 \
  int main(int argc, char* argv[]) {                          \
    QCoreApplication app(argc, argv);                         \
    TestObject test;                                          \
    return orlisk::test::ExecShowingSkips(&test, argc, argv); \
  }
