#include <QApplication>

#include "app/OrliskMain.h"
#include "link/ViveZir.h"
#include "platform/QtMessageSink.h"
#include "platform/QtPointer.h"
#include "platform/QtSettingsStore.h"
#include "platform/QtStatusLine.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orlisk"));

  orlisk::QtSettingsStore settings;
  orlisk::QtMessageSink messages;
  orlisk::QtPointer pointer;
  orlisk::QtStatusLine status;
  const orlisk::TopsLibrary library;  // no organizer link on this build yet
  orlisk::ViveZir link(library, messages);

  orlisk::OrliskMain window({messages, pointer, status, settings, link});
  messages.Attach(&window);
  status.Attach(window.statusBar());
  window.Load();
  window.show();
  return QApplication::exec();
}
