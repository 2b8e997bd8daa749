#include <QApplication>

#include "app/OrliskProgram.h"

int main(int argc, char* argv[]) {
  // The embedded browser shares OpenGL contexts with the window; Qt wants this said before
  // the application exists, even though the browser itself comes only when first needed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  orlisk::OrliskProgram program;
  program.Start();
  return QApplication::exec();
}
