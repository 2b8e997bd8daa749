// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/sim/DeviceHarness.h"

#include <cctype>

namespace orlisk::sim {

Raw RawOf(const wire::Request& request) {
  return Raw{static_cast<uint8_t>(wire::OpOf(request)), wire::EncodeRequest(request)};
}

wire::GetSysInfoRequest Grant(int bodyLength) {
  return wire::GetSysInfoRequest{RecordIdInfoCode, MakeRecordIdRequest(bodyLength)};
}

wire::PutRecordRequest Put(int32_t id, std::string title, std::string body, uint8_t category) {
  return wire::PutRecordRequest{MemoRecordType, id, 0,
                                wire::CompactMemo{category, std::move(title), std::move(body)}};
}

wire::PutTagsRequest Mark(std::vector<TagEntry> tags) {
  return wire::PutTagsRequest{MemoRecordType, std::move(tags)};
}

wire::GetTagsRequest ListTags(int16_t flags) {
  return wire::GetTagsRequest{MemoRecordType, flags};
}

wire::PutCommandRequest Unlock(std::string_view password) {
  wire::PutCommandRequest request;
  (void)MakePasswordBlock(password, request.block);  // test passwords fit the block
  return request;
}

std::string TestName(std::string_view name) {
  std::string out;
  for (char c : name) {
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return out;
}

DeviceHarness::DeviceHarness(DeviceConditions conditions, std::string storePath)
    : store(std::move(storePath)),
      device(store, std::move(conditions),
             [this](const std::string& line) { log.push_back(line); }) {}

std::optional<wire::Response> DeviceHarness::Begin(uint32_t id) {
  session = id;
  nextSequence = 0;
  return Call(wire::BeginRequest{1, "TI PPP PS/LINK"});
}

std::optional<wire::Response> DeviceHarness::Call(const wire::Request& request) {
  return Call(RawOf(request));
}

std::optional<wire::Response> DeviceHarness::Call(const Raw& request) {
  const auto answer = Send(session, nextSequence++, request);
  if (!answer) {
    return std::nullopt;
  }
  const auto decoded = DecodeAnswer(answer->frame);
  if (!decoded) {
    return std::nullopt;
  }
  return decoded->response;
}

std::optional<OrganizerDevice::Answer> DeviceHarness::Send(uint32_t sessionId, uint16_t sequence,
                                                           const Raw& request) {
  return device.Handle(wire::Frame{wire::Header{sessionId, sequence, request.op}, request.payload});
}

std::optional<int32_t> DeviceHarness::StoreMemo(std::string title, std::string body,
                                                uint8_t category) {
  const auto granted = Call(Grant(static_cast<int>(body.size())));
  if (!granted || granted->refused) {
    return std::nullopt;
  }
  const auto stored = Call(Put(granted->recordId, std::move(title), std::move(body), category));
  if (!stored || stored->refused) {
    return std::nullopt;
  }
  return granted->recordId;
}

std::optional<DecodedAnswer> DecodeAnswer(std::span<const uint8_t> frame) {
  wire::FrameDecoder decoder;
  std::optional<wire::Frame> decoded;
  for (uint8_t byte : frame) {
    if (auto f = decoder.Push(byte)) {
      decoded = std::move(f);
    }
  }
  if (!decoded) {
    return std::nullopt;
  }
  const auto op = static_cast<uint8_t>(decoded->header.op & ~wire::ResponseBit);
  // A refusal reads the same for every op, so an op the codec does not know is read as End.
  const wire::Op parseAs = wire::IsKnownOp(op) ? static_cast<wire::Op>(op) : wire::Op::End;
  return DecodedAnswer{decoded->header, wire::ParseResponse(parseAs, decoded->payload)};
}

}  // namespace orlisk::sim
