#include "platform/QtSettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orlisk {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString KeyPath(std::string_view section, std::string_view key) {
  return FromUtf8(section) + QLatin1Char('/') + FromUtf8(key);
}

// <config folder>/<application>/<application>.conf, in INI format (Qt names INI files .ini).
QString FileFor(std::string_view application) {
  const QString app = FromUtf8(application);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + app + QLatin1Char('/') + app + QStringLiteral(".conf");
}

}  // namespace

std::string QtSettingsStore::Read(std::string_view application, std::string_view section,
                                  std::string_view key) const {
  const QSettings settings(FileFor(application), QSettings::IniFormat);
  return settings.value(KeyPath(section, key)).toString().toStdString();
}

void QtSettingsStore::Write(std::string_view application, std::string_view section,
                            std::string_view key, std::string_view value) {
  QSettings settings(FileFor(application), QSettings::IniFormat);
  settings.setValue(KeyPath(section, key), FromUtf8(value));
  settings.sync();
}

std::string QtSettingsStore::ReadFailure(std::string_view application) const {
  const QString file = FileFor(application);
  const QSettings settings(file, QSettings::IniFormat);
  QString reason;
  switch (settings.status()) {
    case QSettings::NoError:
      return {};
    case QSettings::AccessError:
      reason = QFileInfo(file).isDir() ? QStringLiteral("it is a folder, not a file")
                                       : QStringLiteral("permission denied");
      break;
    case QSettings::FormatError:
      reason = QStringLiteral("it is not in INI format");
      break;
  }
  return (file + QStringLiteral(" cannot be read: ") + reason + QLatin1Char('.')).toStdString();
}

void QtSettingsStore::Remove(std::string_view application, std::string_view section,
                             std::string_view key) {
  QSettings settings(FileFor(application), QSettings::IniFormat);
  settings.remove(KeyPath(section, key));
  settings.sync();
}

}  // namespace orlisk

namespace orlisk {

// One file write for all of them: each write of the file costs two fdatasync calls.
void QtSettingsStore::WriteAll(std::string_view application, std::string_view section,
                               const KeyValues& values) {
  QSettings settings(FileFor(application), QSettings::IniFormat);
  for (const auto& [key, value] : values) {
    settings.setValue(KeyPath(section, key), FromUtf8(value));
  }
  settings.sync();
}

}  // namespace orlisk
