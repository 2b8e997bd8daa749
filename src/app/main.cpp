#include <QApplication>

#include "app/OrliskProgram.h"
#include "app/ProgramIcon.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  // The desktop finds the program's menu entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("orlisk"));
  QApplication::setWindowIcon(orlisk::ProgramIcon());
  orlisk::OrliskProgram program;
  program.Start();
  return QApplication::exec();
}
