// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The link module driven over a real pseudo-terminal against the real organizer-sim: each
// test gets a fresh folder with the simulator's link and store, the serial client on port 1
// pointing at that link, and a ViveZir whose messages are recorded.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/Records.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "sim/TerminalText.h"
#include "sim/harness/SimulatorProcess.h"
#include "support/Journal.h"
#include "support/RecordingPlatform.h"

namespace orlisk::test {

using sim::ListedMemo;
using sim::SimulatorProcess;
using sim::ToTerminal;

inline constexpr int16_t SimPort = 1;

class LinkFixture : public testing::Test {
 protected:
  LinkFixture();
  void SetUp() override;
  void TearDown() override;

  // Starts the simulator on this test's link and store with extra flags, and waits (bounded)
  // for its ready line. A simulator already running is stopped first.
  void StartSimulator(const std::vector<std::string>& flags = {});
  // Stops it (SIGTERM, bounded wait, SIGKILL); its exit status when it ended by itself.
  std::optional<int> StopSimulator();

  // The store as `organizer-sim --list` prints it; fails the test when that fails.
  [[nodiscard]] std::vector<ListedMemo> ListedMemos();
  // The texts shown by the message sink, in order.
  [[nodiscard]] std::vector<std::string> Messages() const;

  // Reads memo recordId through the client; the session must be open.
  [[nodiscard]] std::optional<MemoRecord> ReadMemo(int32_t recordId);
  // The memo IDs GetTags lists in state 0; the session must be open.
  [[nodiscard]] std::optional<std::vector<int32_t>> LiveMemoIds();

  [[nodiscard]] std::filesystem::path Folder() const { return folder_; }
  [[nodiscard]] std::string LinkPath() const { return (folder_ / "avigo").string(); }
  [[nodiscard]] std::string StorePath() const { return (folder_ / "memos.store").string(); }
  [[nodiscard]] const TopsLibrary& Library() const { return tops_.Library(); }

  std::filesystem::path folder_;
  Journal journal_;
  RecordingMessageSink messages_{journal_};
  SerialTops tops_;
  ViveZir link_{tops_.Library(), messages_};
  std::unique_ptr<SimulatorProcess> sim_;
  int runs_ = 0;
};

// The memo's title and body as the record holds them (lengths as written, clamped to the
// fields).
[[nodiscard]] std::string TitleOf(const MemoRecord& record);
[[nodiscard]] std::string BodyOf(const MemoRecord& record);

}  // namespace orlisk::test
