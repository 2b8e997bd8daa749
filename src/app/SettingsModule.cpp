// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The settings store as a module that orlisk loads when a command first needs a setting, so
// that a command given everything on its command line starts without Qt at all.

#include "platform/QtSettingsStore.h"

extern "C" __attribute__((visibility("default"))) orlisk::SettingsStore* OrliskNewSettingsStore() {
  return new orlisk::QtSettingsStore;
}
