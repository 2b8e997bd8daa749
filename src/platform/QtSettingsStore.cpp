#include "platform/QtSettingsStore.h"

#include <QSettings>

namespace orlisk {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString KeyPath(std::string_view section, std::string_view key) {
  return FromUtf8(section) + QLatin1Char('/') + FromUtf8(key);
}

}  // namespace

std::string QtSettingsStore::Read(std::string_view application, std::string_view section,
                                  std::string_view key) const {
  const QString app = FromUtf8(application);
  const QSettings settings(QSettings::IniFormat, QSettings::UserScope, app, app);
  return settings.value(KeyPath(section, key)).toString().toStdString();
}

void QtSettingsStore::Write(std::string_view application, std::string_view section,
                            std::string_view key, std::string_view value) {
  const QString app = FromUtf8(application);
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, app, app);
  settings.setValue(KeyPath(section, key), FromUtf8(value));
  settings.sync();
}

}  // namespace orlisk
