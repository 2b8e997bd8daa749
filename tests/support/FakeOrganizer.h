#pragma once
// An organizer in memory behind the nine library calls: memo records under granted IDs, the
// category record, a password lock and response codes, with every call written to a journal.

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "link/Records.h"
#include "link/tops.h"
#include "support/Journal.h"

namespace orlisk::test {

struct StoredMemo {
  int32_t recordId = 0;
  uint8_t category = 0;
  std::string title;
  std::string body;
  int requestedSize = 0;  // record size asked for with the ID
};

class FakeOrganizer {
 public:
  explicit FakeOrganizer(Journal& journal);

  [[nodiscard]] const TopsLibrary& Library() const { return library_; }

  // Configuration.
  bool linkAvailable = true;              // TOPS_BeginSession succeeds
  std::optional<std::string> password;    // locked until TOPS_PutCommand brings it
  std::deque<int32_t> sysInfoRefusals;    // codes for the next refused ID requests
  std::deque<int32_t> putRecordRefusals;  // codes for the next refused stores
  bool lineDown = false;                  // calls fail and leave no response code
  void SetCategory(int slot, std::string_view name, uint8_t code);

  // What it holds.
  std::vector<StoredMemo> memos;
  CategoryRecord categories{};
  bool unlocked = false;
  std::optional<int32_t> lastResponse;  // for TOPS_GetUnexpectedResponse

 private:
  int32_t Refuse(int32_t code);
  bool Locked() const { return password.has_value() && !unlocked; }

  Journal& journal_;
  TopsLibrary library_;
  int32_t nextRecordId_ = 100;
  std::map<int32_t, int> grantedSizes_;
};

}  // namespace orlisk::test
