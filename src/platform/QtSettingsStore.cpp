// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtSettingsStore.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "platform/QtText.h"

namespace orlisk {
namespace {

QString KeyPath(std::string_view section, std::string_view key) {
  return FromUtf8(section) + QLatin1Char('/') + FromUtf8(key);
}

// <config folder>/<application>/<application>.conf, in INI format (Qt names INI files .ini).
QString FileFor(std::string_view application) {
  const QString app = FromUtf8(application);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + app + QLatin1Char('/') + app + QStringLiteral(".conf");
}

// Why the file must not be opened at all, or empty when QSettings may have it: opening a named
// pipe waits for a writer, and a device may never end. Looked at without opening it (a link is
// followed); a file that is missing or cannot be looked at is left to QSettings.
QString NotARegularFile(const QString& file) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(QFile::encodeName(file).toStdString(), error);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
      return {};
    case std::filesystem::file_type::directory:
      return QStringLiteral("it is a folder, not a file");
    case std::filesystem::file_type::fifo:
      return QStringLiteral("it is a named pipe, not a file");
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return QStringLiteral("it is a device, not a file");
    case std::filesystem::file_type::socket:
      return QStringLiteral("it is a socket, not a file");
    default:
      return QStringLiteral("it is not a regular file");
  }
}

// Whether QSettings may open the application's file; a store over one that it may not reads
// every key as empty and writes nothing, and ReadFailure says why.
bool MayOpen(const QString& file) {
  return NotARegularFile(file).isEmpty();
}

}  // namespace

std::string QtSettingsStore::Read(std::string_view application, std::string_view section,
                                  std::string_view key) const {
  const QString file = FileFor(application);
  if (!MayOpen(file)) {
    return {};
  }
  const QSettings settings(file, QSettings::IniFormat);
  return settings.value(KeyPath(section, key)).toString().toStdString();
}

void QtSettingsStore::Write(std::string_view application, std::string_view section,
                            std::string_view key, std::string_view value) {
  const QString file = FileFor(application);
  if (!MayOpen(file)) {
    return;
  }
  QSettings settings(file, QSettings::IniFormat);
  settings.setValue(KeyPath(section, key), FromUtf8(value));
  settings.sync();
}

std::string QtSettingsStore::ReadFailure(std::string_view application) const {
  const QString file = FileFor(application);
  QString reason = NotARegularFile(file);
  if (reason.isEmpty()) {
    const QSettings settings(file, QSettings::IniFormat);
    switch (settings.status()) {
      case QSettings::NoError:
        return {};
      case QSettings::AccessError:
        reason = QStringLiteral("permission denied");
        break;
      case QSettings::FormatError:
        reason = QStringLiteral("it is not in INI format");
        break;
    }
  }
  return (file + QStringLiteral(" cannot be read: ") + reason + QLatin1Char('.')).toStdString();
}

void QtSettingsStore::Remove(std::string_view application, std::string_view section,
                             std::string_view key) {
  const QString file = FileFor(application);
  if (!MayOpen(file)) {
    return;
  }
  QSettings settings(file, QSettings::IniFormat);
  settings.remove(KeyPath(section, key));
  settings.sync();
}

}  // namespace orlisk

namespace orlisk {

// One file write for all of them: each write of the file costs two fdatasync calls.
void QtSettingsStore::WriteAll(std::string_view application, std::string_view section,
                               const KeyValues& values) {
  const QString file = FileFor(application);
  if (!MayOpen(file)) {
    return;
  }
  QSettings settings(file, QSettings::IniFormat);
  for (const auto& [key, value] : values) {
    settings.setValue(KeyPath(section, key), FromUtf8(value));
  }
  settings.sync();
}

}  // namespace orlisk
