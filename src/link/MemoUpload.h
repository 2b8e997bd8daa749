// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Memo upload: a memo goes to the organizer as one record per part of MemoPartLength
// characters, each under a record ID of its own. Runs inside a session its caller opened.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkCore.h"
#include "link/LinkSessions.h"
#include "link/Records.h"

namespace orlisk {

// How a body is cut: its organizer bytes, and the parts they make. A part holds MemoPartLength
// bytes, one less where it would end between the CR and the LF of a line end, so that no line
// end is cut; an empty body is one part.
struct MemoParts {
  std::size_t bytes = 0;
  std::size_t count = 0;
};
[[nodiscard]] MemoParts CountMemoParts(std::string_view body);
// The same for the program's text, as SendMemo of text sends it.
[[nodiscard]] MemoParts CountMemoParts(std::u16string_view body);
// The message for a memo of more than MemoPartLimit parts: its size and the limit.
[[nodiscard]] std::string TooManyPartsMessage(const MemoParts& parts);

// A part that the organizer confirmed storing: its record ID and its title (8-bit).
struct StoredPart {
  int32_t recordId = 0;
  std::string title;
  bool operator==(const StoredPart&) const = default;
};

class MemoUpload {
 public:
  // Refusals are read, and their organizer messages shown, through sessions.
  MemoUpload(LinkCore core, LinkSessions& sessions) : core_(core), sessions_(sessions) {}

  // Uploads a memo (8-bit title and body) in a category 0-7, cutting the body into parts as
  // CountMemoParts says. A title is cut to the 256 bytes of its field, in parts before their
  // number (" 2 of 3"), so that every part keeps its number whole. Progress counts the parts
  // stored of the parts. Fails when a part was not stored:
  //   Locked (LockedMessage) when the organizer said it is locked;
  //   the kind of the last refusal (KindOfResponse) with NotSentMessage when a part was lost
  //     without an organizer message;
  //   NotStorable (TooManyPartsMessage) when it would take more than MemoPartLimit parts: then
  //     nothing is sent and nothing was shown;
  //   Stopped when the stop flag ended it before its last part;
  //   the kind of the last refusal with no reason when every part not stored was refused with
  //     an organizer message, which has been shown: nothing is left to say.
  // A caller shows the reason, when there is one, before its next step.
  [[nodiscard]] Status SendMemo(std::string_view title, std::string_view body, int16_t category);

  // The same for the program's text: title and body become organizer text first
  // (EncodeOrganizerText: what Windows-1252 lacks is transliterated), so parts and the split
  // count the organizer's bytes. Every sender of text goes through here.
  [[nodiscard]] Status SendMemo(std::u16string_view title, std::u16string_view body,
                                int16_t category);
  // How many characters of title and body the last SendMemo of text replaced or dropped.
  [[nodiscard]] std::size_t ChangedCharacters() const { return changedCharacters_; }
  // The parts of the last SendMemo that the organizer confirmed, in order, and how many parts
  // it had: a caller that reports what was stored reports these and nothing else.
  [[nodiscard]] const std::vector<StoredPart>& StoredParts() const { return storedParts_; }
  [[nodiscard]] std::size_t PartCount() const { return partCount_; }

  // A flag that a signal handler may set (to non-zero) to stop SendMemo between parts: the
  // part at hand is finished, no further one is begun. Null, as it starts, never stops.
  void StopWhenSet(const volatile std::sig_atomic_t* stop) { stop_ = stop; }
  // Told of each part the moment it is stored, so that a caller that may be ended at once
  // (a second signal) has already said it.
  void WhenStored(std::function<void(const StoredPart&)> stored) {
    whenStored_ = std::move(stored);
  }
  // Told of each part's record ID and title once the organizer has granted the ID and before
  // the record is sent: a caller that must know of every record it may leave on the organizer,
  // even when it is ended between the store and its answer, notes it here.
  void WhenGranted(std::function<void(const StoredPart&)> granted) {
    whenGranted_ = std::move(granted);
  }

  // Stores one record as it is (8-bit title of at most 256 bytes, body of at most
  // MemoPartLength, category 0-7), on the same path as each part of SendMemo: not cut, not
  // numbered, no progress. Fails as Locked (LockedMessage), as NotStorable (NotSentMessage)
  // for a record that does not fit, which is not sent at all, or with the kind of the refusal
  // and NotSentMessage; an organizer message has been shown.
  [[nodiscard]] Status StoreRecord(std::string_view title, std::string_view body, int16_t category);

 private:
  enum class Part { Stored, Locked, Lost, Explained };
  // One record under a new record ID: asks for the ID, fills the buffer and stores it.
  [[nodiscard]] Part StorePart(std::string_view title, std::string_view body, int16_t category,
                               int32_t& recordId);

  LinkCore core_;
  LinkSessions& sessions_;
  MemoRecord record_{};
  std::size_t changedCharacters_ = 0;
  std::vector<StoredPart> storedParts_;
  std::size_t partCount_ = 0;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  std::function<void(const StoredPart&)> whenStored_;
  std::function<void(const StoredPart&)> whenGranted_;
};

}  // namespace orlisk
