// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Writes the seed corpus of the wire fuzz targets: make_wire_corpus fuzz/corpus
// Seeds are made with the codec itself, so they are good messages the fuzzer mutates from; the
// frame seeds add the hazards (escapes, garbage, a bad check, empty frames) around them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/wire/WireProtocol.h"

namespace {

using namespace orlisk;
using namespace orlisk::wire;
using Bytes = std::vector<uint8_t>;

void Write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes WithOp(Op op, Bytes payload) {
  payload.insert(payload.begin(), static_cast<uint8_t>(op));
  return payload;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];

  PutRecordRequest put{MemoRecordType, 7, 0, {2, "Trip", "Bring \x7E and \x7D"}};
  const Bytes putPayload = EncodeRequest(put);
  const Bytes putFrame = EncodeFrame({0x1234ABCD, 3, 0x05}, putPayload);
  const Bytes reply = EncodeFrame({0x7E7D0001, 0x7D7E, 0x85}, EncodeResponse(Op::PutRecord, {}));
  Bytes badCheck = putFrame;
  badCheck[badCheck.size() - 2] ^= 0x01;

  // The decoder target's first byte picks the mode: 0 takes the stream as it is, 1 seals
  // every frame in it with a good check first.
  const Bytes raw{0x00};
  const Bytes sealed{0x01};
  Bytes needless = putFrame;
  needless.insert(needless.begin() + 2, EscapeByte);
  needless[3] ^= EscapeXor;   // escapes a byte that needs none
  Bytes unsealed = putFrame;  // a frame whose check sealing has to put right
  unsealed[unsealed.size() - 3] ^= 0x10;

  const auto frames = root / "frame_decoder";
  Write(frames, "one_frame", Join({raw, putFrame}));
  Write(frames, "escaped_header", Join({raw, reply}));
  Write(frames, "garbage_then_two_frames", Join({raw, {0x00, 0x7D, 0x41, 0xFF}, putFrame, reply}));
  Write(frames, "bad_check_then_good", Join({raw, badCheck, reply}));
  Write(frames, "empty_frames_and_escape_at_end",
        Join({raw, {0x7E, 0x7E, 0x7E}, reply, {0x7E, 0x01, 0x7D, 0x7E}}));
  Write(frames, "sealed_frame", Join({sealed, unsealed}));
  Write(frames, "sealed_needless_escape", Join({sealed, needless, reply}));
  Write(frames, "sealed_oversize_then_good",
        Join({sealed, {FlagByte}, Bytes(MaxFrameContent + 1, 0x41), unsealed}));

  const auto requests = root / "request_parser";
  PutCommandRequest unlock{0, {'s', 'e', 'c', 'r', 'e', 't', 0, 0}};
  GetSysInfoRequest id{RecordIdInfoCode, MakeRecordIdRequest(12)};
  PutTagsRequest tags{MemoRecordType, {{7, 8}, {9, 0}}};
  Write(requests, "begin", WithOp(Op::Begin, EncodeRequest(BeginRequest{1, "TI PPP PS/LINK"})));
  Write(requests, "end", WithOp(Op::End, EncodeRequest(EndRequest{})));
  Write(requests, "put_command", WithOp(Op::PutCommand, EncodeRequest(unlock)));
  Write(requests, "get_sys_info", WithOp(Op::GetSysInfo, EncodeRequest(id)));
  Write(requests, "put_record", WithOp(Op::PutRecord, putPayload));
  Write(requests, "get_record",
        WithOp(Op::GetRecord, EncodeRequest(GetRecordRequest{CategoryRecordType, 1})));
  Write(requests, "get_tags", WithOp(Op::GetTags, EncodeRequest(GetTagsRequest{1, 264})));
  Write(requests, "put_tags", WithOp(Op::PutTags, EncodeRequest(tags)));

  const auto responses = root / "response_parser";
  Response refused;
  refused.refused = true;
  refused.responseCode = 6;
  Response granted;
  granted.recordId = 41;
  Response memo;
  memo.recordType = MemoRecordType;
  memo.memo = {3, "Shopping", "milk\r\nbread"};
  Response categories;
  categories.recordType = CategoryRecordType;
  categories.categories[34] = 4;
  categories.categories[35] = 'W';
  categories.categories[51] = 128;
  Response listed;
  listed.tags = {{1, 0}, {2, 4}, {300, 0}};
  Write(responses, "refused", WithOp(Op::PutRecord, EncodeResponse(Op::PutRecord, refused)));
  Write(responses, "begin_done", WithOp(Op::Begin, EncodeResponse(Op::Begin, {})));
  Write(responses, "record_id", WithOp(Op::GetSysInfo, EncodeResponse(Op::GetSysInfo, granted)));
  Write(responses, "memo", WithOp(Op::GetRecord, EncodeResponse(Op::GetRecord, memo)));
  Write(responses, "categories", WithOp(Op::GetRecord, EncodeResponse(Op::GetRecord, categories)));
  Write(responses, "tags", WithOp(Op::GetTags, EncodeResponse(Op::GetTags, listed)));
  return 0;
}
