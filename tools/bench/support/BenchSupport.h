// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// What the benchmark programs share: a message sink that prints, medians, the run's own
// temporary folder and the full memos a download is measured on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageSink.h"

namespace orlisk {

struct ViveZir;

namespace bench {

// A message would wait for a click that never comes; say it on stderr and count it instead.
// Printed as `<speaker> showed "<text>"`, with the detail after it when withDetail.
class PrintedMessages : public MessageSink {
 public:
  explicit PrintedMessages(std::string speaker, bool withDetail = false)
      : speaker_(std::move(speaker)), withDetail_(withDetail) {}
  using MessageSink::ShowMessage;
  bool AskYesNo(std::string_view) override { return false; }
  void ShowMessage(std::string_view text, std::string_view detail) override;
  int count = 0;

 private:
  std::string speaker_;
  bool withDetail_;
};

double Median(std::vector<double> values);

// A count given on the command line as `name N`, taken when it lies within least..most.
struct CountOption {
  std::string_view name;
  int* value;
  int least;
  int most;
};

// Reads argv[1..] as count options; false on a word that is none of them, a name without its
// number, or a number out of its range (the caller prints its usage).
bool ReadCounts(int argc, char** argv, std::initializer_list<CountOption> options);

// A folder of the run's own under the temporary directory, removed with everything in it when
// the object goes. Empty path (and a message on stderr) when it could not be made.
class RunFolder {
 public:
  RunFolder(std::string_view bench, std::string_view stem);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  [[nodiscard]] bool Made() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

// The k-th full memo: a title of the title capacity and a body of the body capacity, text with
// line breaks and now and then a byte the framing has to escape.
std::string FullMemoTitle(int k);
std::string FullMemoBody(int k);

// Runs program (its words in words, the first its path) as a user starts it, standard input from
// input, standard output into output and errors into errors, and times it from spawn to exit:
// seconds, or a negative value when it did not exit with 0, after printing "<bench>: <what>
// failed (status N): <its first line of errors>".
double TimedRun(std::vector<std::string> words, const std::filesystem::path& input,
                const std::filesystem::path& output, const std::filesystem::path& errors,
                std::string_view bench);

// Stores memos full memos through the link's own upload on port; false when the organizer did
// not answer or an upload failed.
bool SeedFullMemos(ViveZir& link, int16_t port, int memos, std::string_view bench);

}  // namespace bench
}  // namespace orlisk
