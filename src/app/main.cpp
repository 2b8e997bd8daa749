#include <QApplication>

#include "app/OrliskProgram.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orlisk"));
  orlisk::OrliskProgram program;
  program.Start();
  return QApplication::exec();
}
