// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The address history through the real Qt settings store, in a config folder of its own.

#include "web/AddressHistory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/QtSettingsStore.h"

namespace orlisk {
namespace {

// Checks that at most ten addresses survive being stored and read back, how their keys are spelt,
// and that empty slots are passed over. Each test runs on a new fixture with its own folder, and
// SetUp points XDG_CONFIG_HOME there before the test body builds a store. FileText returns the raw
// settings file, so a test can check the keys as written and not only what a store gives back.
class AddressHistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ::setenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit().constData(), 1);
  }
  [[nodiscard]] QByteArray FileText() const {
    QFile file(folder_.filePath(QStringLiteral("Orlisk/Orlisk.conf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir folder_;
};

TEST_F(AddressHistoryTest, KeysAreUrlBlankDigit) {
  EXPECT_EQ(AddressKey(0), "Url 0");
  EXPECT_EQ(AddressKey(9), "Url 9");
}

// Eleven entries go in, page-0 to page-10: the first ten take Url 0 to Url 9 and page-10 is
// dropped.
TEST_F(AddressHistoryTest, TenAddressesRoundTripThroughTheFile) {
  std::vector<std::string> entries;
  for (int i = 0; i < 11; ++i) {
    entries.push_back("http://127.0.0.1/page-" + std::to_string(i) + ".html?a=1&b=2");
  }
  QtSettingsStore writer;
  StoreAddressHistory(writer, entries);

  const QtSettingsStore reader;
  const std::vector<std::string> read = ReadAddressHistory(reader);
  EXPECT_EQ(read, std::vector<std::string>(entries.begin(), entries.begin() + 10));
  EXPECT_EQ(reader.Read("Orlisk", "Configuration", "Url 3"), entries[3]);
  EXPECT_TRUE(reader.Read("Orlisk", "Configuration", "Url 10").empty());
  // On disk Qt writes the blank of the key escaped, as Url%200.
  const QByteArray text = FileText();
  EXPECT_TRUE(text.contains("[Configuration]")) << text.constData();
  EXPECT_TRUE(text.contains("Url%200=")) << text.constData();
  // An unreadable file gives an empty text, which would pass here too; the two checks above rule
  // that out.
  EXPECT_FALSE(text.contains("Url%2010")) << text.constData();
}

// Url 1 is empty, Url 2 and Url 3 are never written, yet reading goes on to Url 4.
TEST_F(AddressHistoryTest, EmptyAndMissingValuesAreNoEntries) {
  QtSettingsStore store;
  store.Write("Orlisk", "Configuration", "Url 0", "http://a.example/");
  store.Write("Orlisk", "Configuration", "Url 1", "");
  store.Write("Orlisk", "Configuration", "Url 4", "http://b.example/");
  EXPECT_EQ(ReadAddressHistory(store),
            (std::vector<std::string>{"http://a.example/", "http://b.example/"}));
}

}  // namespace
}  // namespace orlisk
