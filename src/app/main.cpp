#include <QApplication>

#include "app/OrliskProgram.h"
#include "app/ProgramIcon.h"

int main(int argc, char* argv[]) {
  // The embedded browser shares OpenGL contexts with the window; Qt wants this said before
  // the application exists, even though the browser itself comes only when first needed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  // The desktop finds the program's menu entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("orlisk"));
  QApplication::setWindowIcon(orlisk::ProgramIcon());
  orlisk::OrliskProgram program;
  program.Start();
  return QApplication::exec();
}
