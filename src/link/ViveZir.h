#pragma once
// The organizer link module: link sessions, the organizer's responses, unlocking, the category
// table and memo upload. Every call into the organizer goes through the TopsLibrary it is
// given; every message for the user goes through the MessageSink.
//
// Results: library calls succeed when they return 1. The module's own operations return true
// or false, a count, or a small negative code (ResultLocked, ResultNotSent).

#include <cstdint>
#include <string>
#include <string_view>

#include "link/Records.h"
#include "link/tops.h"
#include "platform/MessageSink.h"
#include "platform/Progress.h"

namespace orlisk {

// The organizer reported that it is locked (response code 0).
inline constexpr int16_t ResultLocked = -9;
// A memo part was neither stored nor explained to the user by an organizer message: the line
// failed, or the organizer refused with a code that has no message.
inline constexpr int16_t ResultNotSent = -7;

// 52 characters: "TI PPP PS/LINK" and 38 blanks.
inline constexpr std::string_view LinkName = "TI PPP PS/LINK                                      ";

inline constexpr std::string_view LockedMessage = "Please unlock your Avigo first!";
inline constexpr std::string_view NoLinkMessage = "Could not open Avigo - Check connection!";
inline constexpr std::string_view NotSentMessage = "Memo could not be sent - Check connection!";

// The message shown for a response code, or empty when the code carries none.
[[nodiscard]] std::string_view ResponseMessage(int32_t responseCode);

// The password as the organizer takes it; false when it has 9 or more characters.
[[nodiscard]] bool MakePasswordBlock(std::string_view password, PasswordBlock& block);

class ViveZir {
 public:
  ViveZir(const TopsLibrary& library, MessageSink& messages);
  // progress is told how many parts of each SendMemo have been stored.
  ViveZir(const TopsLibrary& library, MessageSink& messages, Progress& progress);

  // Opens a link session on a COM port; true when the library opened it.
  [[nodiscard]] bool OpenLinkSession(int16_t port);
  // Ends the session; never reports anything.
  void CloseLinkSession();

  // Fetches the organizer's last response code and shows its message, if it has one.
  // Returns the code (0, 1, 2, 4 to 7) or -1 for a code without message or no code at all.
  int16_t ReadDeviceResponse();

  // Sends the password (8-bit text) to the organizer. True when the organizer accepted it.
  [[nodiscard]] bool UnlockOrganizer(std::string_view password);

  // Reloads the category table from the organizer. A failed read leaves the table as it was.
  void LoadCategoryTable();
  // Name (8-bit text) of category n, 0-7; empty while the table has not been loaded.
  [[nodiscard]] std::string CategoryName(uint8_t n) const;

  // Uploads a memo (8-bit title and body) in a category 0-7, cutting the body into parts of
  // MemoPartLength. Needs an open session. Returns 0, ResultLocked when the organizer said it
  // is locked, or ResultNotSent when a part was lost without an organizer message.
  [[nodiscard]] int16_t SendMemo(std::string_view title, std::string_view body, int16_t category);

  [[nodiscard]] const CategoryRecord& CategoryTable() const { return categoryTable_; }

 private:
  const TopsLibrary& library_;
  MessageSink& messages_;
  NoProgress noProgress_;
  Progress& progress_;
  CategoryRecord categoryTable_{};
  MemoRecord record_{};
};

}  // namespace orlisk
