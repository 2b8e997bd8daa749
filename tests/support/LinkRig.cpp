// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "support/LinkRig.h"

#include <memory>

#include "support/DeviceStream.h"
#include "support/JournalingTops.h"

namespace orlisk::test {
namespace {

// The journal texts of the tests were written with record IDs from 100.
constexpr int32_t FirstGrantedId = 100;

sim::SimStore& Seeded(sim::SimStore& store) {
  sim::StoreState state = store.State();
  state.nextRecordId = FirstGrantedId;
  (void)store.Commit(std::move(state));  // in memory: cannot fail
  return store;
}

}  // namespace

LinkRig::LinkRig()
    : device(Seeded(store), {}),
      client({clock,
              [this](int32_t) -> std::unique_ptr<ByteStream> {
                if (!attached) {
                  return nullptr;
                }
                return std::make_unique<DeviceStream>(*line_, clock);
              },
              [this] { return ++sessions_; }}),
      clientCalls(client.Bind()),
      library(JournalingTops(clientCalls, journal)),
      link(library, messages, ports) {
  line_.emplace(device, sim::FaultSettings{});
}

void LinkRig::SetCategory(std::size_t slot, std::string_view name, uint8_t code) {
  std::optional<CategoryRecord>& record = Conditions().categoryRecord;
  if (!record) {
    record.emplace();
  }
  PutCategorySlot(*record, slot, name, code);
}

void LinkRig::SetLineFaults(const sim::FaultSettings& faults) {
  line_.emplace(device, faults);
}

void LinkRig::LineDiesAfter(uint64_t frames) {
  sim::FaultSettings faults;
  faults.disconnectAfter = frames;
  SetLineFaults(faults);
}

void LinkRig::BeginSession() {
  std::string name(LinkName);
  (void)clientCalls.TOPS_BeginSession(1, 1, name.data());
}

void LinkRig::LeaveResponse(int32_t responseCode) {
  Conditions().refusals.push_back({wire::Op::GetTags, responseCode, 1});
  int16_t count = 0;
  TagTableBytes table{};
  (void)clientCalls.TOPS_GetTags(MemoRecordType, ListMemosFlag, &count, table.data());
}

std::vector<DeviceMemo> LinkRig::Memos() const {
  std::vector<DeviceMemo> memos;
  const sim::StoreState& state = store.State();
  for (const auto& [id, memo] : state.memos) {
    const auto grant = state.grants.find(id);
    memos.push_back({id, memo.category, memo.title, memo.body,
                     grant == state.grants.end() ? -1 : grant->second});
  }
  return memos;
}

}  // namespace orlisk::test
