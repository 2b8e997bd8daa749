// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Which addresses are loaded and where a page may go from where it is.

#include "platform/PageAddress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

namespace orlisk {
namespace {

// Checks, without starting an engine, the rules on schemes and files that decide what may be
// loaded. A table of rows runs one navigation check each, given the schemes of the current page
// and of the target and whether the main frame is the one to move. Two plain tests cover the
// schemes that can be loaded and the refusal text for local paths that are not regular files.
struct Navigation {
  const char* name;
  const char* from;
  const char* to;
  bool mainFrame;
  bool allowed;
};

class NavigationTest : public testing::TestWithParam<Navigation> {};

TEST_P(NavigationTest, IsAllowedOrRefused) {
  const Navigation& n = GetParam();
  EXPECT_EQ(NavigationAllowed(n.from, n.to, n.mainFrame), n.allowed);
}

// Some rows differ only in the frame: http to data is refused for the main frame and allowed in a
// subframe. The fresh page has an empty scheme to come from. The lambda makes each row's name part
// of the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, NavigationTest,
    testing::Values(Navigation{"WebToWeb", "https", "http", true, true},
                    Navigation{"WebToResource", "http", "qrc", true, false},
                    Navigation{"WebFrameToResource", "http", "qrc", false, false},
                    Navigation{"WebToScript", "http", "javascript", true, false},
                    Navigation{"WebToData", "http", "data", true, false},
                    Navigation{"WebFrameToData", "http", "data", false, true},
                    Navigation{"WebFrameToBlank", "https", "about", false, true},
                    Navigation{"FreshPageToWeb", "", "http", true, true},
                    Navigation{"LocalToLocal", "file", "file", true, true},
                    Navigation{"LocalToWeb", "file", "http", true, false},
                    Navigation{"LocalFrameToWeb", "file", "https", false, false},
                    Navigation{"LocalFrameToBlank", "file", "about", false, true},
                    Navigation{"LocalToWebSocket", "file", "ws", true, false}),
    [](const testing::TestParamInfo<Navigation>& row) { return std::string(row.param.name); });

TEST(LoadableSchemeTest, OnlyWebAndLocalFiles) {
  EXPECT_TRUE(LoadableScheme("http"));
  EXPECT_TRUE(LoadableScheme("https"));
  EXPECT_TRUE(LoadableScheme("file"));
  for (const char* scheme : {"javascript", "data", "qrc", "about", "ftp", "blob", ""}) {
    EXPECT_FALSE(LoadableScheme(scheme)) << scheme;
  }
}

TEST(LocalFileRefusalTest, OnlyARegularFileIsLoaded) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string fifo = folder.filePath(QStringLiteral("fifo")).toStdString();
  // Opening a FIFO that has no writer blocks the reader, so the answer has to come from the file's
  // type and not from trying to read it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LocalFileRefusal(fifo), fifo + " is not a regular file.");
  EXPECT_EQ(LocalFileRefusal("/dev/zero"), "/dev/zero is not a regular file.");
  const std::string path = folder.path().toStdString();
  EXPECT_EQ(LocalFileRefusal(path), path + " is not a regular file.");
  QFile page(folder.filePath(QStringLiteral("page.html")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  EXPECT_EQ(LocalFileRefusal(page.fileName().toStdString()), "");
  // What cannot be looked at is the engine's to report.
  EXPECT_EQ(LocalFileRefusal(path + "/missing.html"), "");
}

}  // namespace
}  // namespace orlisk
