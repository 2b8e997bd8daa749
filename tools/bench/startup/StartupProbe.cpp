// Started by startup-bench: builds either the real main window or a minimal Qt Widgets window,
// and when it is first exposed prints "shown <resident kB>" and quits.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/OrliskProgram.h"

namespace {

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Reports the first expose of a window: the moment a person would see it.
class FirstExpose : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !reported_) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window != nullptr && window->isExposed()) {
        reported_ = true;
        std::printf("shown %ld\n", ResidentKilobytes());
        std::fflush(stdout);
        QCoreApplication::exit(0);
      }
    }
    return false;
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  const bool minimal = argc > 1 && std::string(argv[1]) == "minimal";
  QApplication application(argc, argv);
  FirstExpose watcher;
  application.installEventFilter(&watcher);
  if (minimal) {
    QWidget window;
    window.resize(344, 260);
    window.show();
    return QApplication::exec();
  }
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  orlisk::OrliskProgram program;
  program.Start();
  return QApplication::exec();
}
