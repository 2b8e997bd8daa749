// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include "link/wire/WireProtocol.h"
#include "tests/wire/WireBytes.h"

namespace orlisk::wire {
namespace {

auto RowName = [](const auto& row) { return TestName(row.param.name); };

// ---- Requests: the exact payload of each, and back ------------------------------------------

struct RequestRow {
  const char* name;
  Request request;
  Op op;
  Bytes payload;
};
void PrintTo(const RequestRow& row, std::ostream* os) {
  *os << row.name;
}

class RequestLayout : public testing::TestWithParam<RequestRow> {};

TEST_P(RequestLayout, EncodesToTheDocumentedBytesAndParsesBack) {
  const RequestRow& row = GetParam();
  EXPECT_EQ(OpOf(row.request), row.op);
  EXPECT_EQ(ToHex(EncodeRequest(row.request)), ToHex(row.payload));
  EXPECT_EQ(ParseRequest(static_cast<uint8_t>(row.op), row.payload), row.request);
}

Bytes Text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

PutTagsRequest ManyTags(std::size_t n) {
  PutTagsRequest r{MemoRecordType, {}};
  for (std::size_t i = 0; i < n; ++i) {
    r.tags.push_back({static_cast<int32_t>(i + 1), 8});
  }
  return r;
}

Bytes ManyTagsPayload(std::size_t n) {
  Bytes b = FromHex("01000000");
  b.push_back(static_cast<uint8_t>(n));
  b.push_back(static_cast<uint8_t>(n >> 8));
  for (std::size_t i = 0; i < n; ++i) {
    b.insert(b.end(),
             {static_cast<uint8_t>(i + 1), static_cast<uint8_t>((i + 1) >> 8), 0, 0, 8, 0});
  }
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RequestLayout,
    testing::Values(
        RequestRow{"begin", BeginRequest{1, "TI PPP PS/LINK"}, Op::Begin,
                   Join({FromHex("01000000"), Text("TI PPP PS/LINK")})},
        RequestRow{"begin with an empty name", BeginRequest{1, ""}, Op::Begin, FromHex("01000000")},
        RequestRow{"end", EndRequest{}, Op::End, {}},
        RequestRow{"put command", PutCommandRequest{0, {'p', 'w', 0, 0, 0, 0, 0, 0}},
                   Op::PutCommand, FromHex("00 70 77 00 00 00 00 00 00")},
        RequestRow{"get sys info", GetSysInfoRequest{30, MakeRecordIdRequest(12)}, Op::GetSysInfo,
                   FromHex("1E000000 2500 0100")},
        RequestRow{"put record", PutRecordRequest{1, 7, 0, {2, "Hi", "Yo!"}}, Op::PutRecord,
                   FromHex("01000000 07000000 00000000 02 0200 4869 0300 596F21")},
        RequestRow{"put record of an empty memo", PutRecordRequest{1, -1, 0, {}}, Op::PutRecord,
                   FromHex("01000000 FFFFFFFF 00000000 00 0000 0000")},
        RequestRow{"get record", GetRecordRequest{CategoryRecordType, 1}, Op::GetRecord,
                   FromHex("04800000 01000000")},
        RequestRow{"get tags", GetTagsRequest{1, 264}, Op::GetTags, FromHex("01000000 0801")},
        RequestRow{"put tags", PutTagsRequest{1, {{7, 8}, {-2, 4}}}, Op::PutTags,
                   FromHex("01000000 0200 07000000 0800 FEFFFFFF 0400")},
        RequestRow{"put tags none", PutTagsRequest{1, {}}, Op::PutTags, FromHex("01000000 0000")},
        RequestRow{"put tags 256", ManyTags(256), Op::PutTags, ManyTagsPayload(256)}),
    RowName);

// ---- Responses ------------------------------------------------------------------------------

struct ResponseRow {
  const char* name;
  Op op;
  Response response;
  Bytes payload;
};
void PrintTo(const ResponseRow& row, std::ostream* os) {
  *os << row.name;
}

class ResponseLayout : public testing::TestWithParam<ResponseRow> {};

TEST_P(ResponseLayout, EncodesToTheDocumentedBytesAndParsesBack) {
  const ResponseRow& row = GetParam();
  EXPECT_EQ(ToHex(EncodeResponse(row.op, row.response)), ToHex(row.payload));
  EXPECT_EQ(ParseResponse(row.op, row.payload), row.response);
}

Response Refused(int32_t code) {
  Response r;
  r.refused = true;
  r.responseCode = code;
  return r;
}

Response Granted(int32_t id) {
  Response r;
  r.recordId = id;
  return r;
}

Response MemoRecordResponse(CompactMemo memo) {
  Response r;
  r.recordType = MemoRecordType;
  r.memo = std::move(memo);
  return r;
}

Response Categories() {
  Response r;
  r.recordType = CategoryRecordType;
  r.status = 2;
  for (std::size_t i = 0; i < r.categories.size(); ++i) {
    r.categories[i] = static_cast<uint8_t>(i + 1);
  }
  return r;
}

Bytes CategoriesPayload() {
  Bytes b = FromHex("00 04800000 02000000");
  for (std::size_t i = 0; i < category_record::Size; ++i) {
    b.push_back(static_cast<uint8_t>(i + 1));
  }
  return b;
}

Response Listed(std::vector<TagEntry> tags, int32_t held = -1) {
  Response r;
  r.tagsHeld = held >= 0 ? held : static_cast<int32_t>(tags.size());
  r.tags = std::move(tags);
  return r;
}

// The first 256 of 262 tags: the count says what the organizer holds.
std::vector<TagEntry> FirstTags() {
  std::vector<TagEntry> tags;
  for (int32_t id = 1; id <= 256; ++id) {
    tags.push_back({id, static_cast<int16_t>(id <= 32 ? 4 : 0)});  // deleted, then live
  }
  return tags;
}
Bytes FirstTagsPayload() {
  Bytes b = FromHex("00 0601");
  for (const TagEntry& tag : FirstTags()) {
    b.insert(b.end(),
             {static_cast<uint8_t>(tag.recordId & 0xFF), static_cast<uint8_t>(tag.recordId >> 8), 0,
              0, static_cast<uint8_t>(tag.state), 0});
  }
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResponseLayout,
    testing::Values(
        ResponseRow{"refusal", Op::PutRecord, Refused(6), FromHex("01 06000000")},
        ResponseRow{"refusal when locked", Op::GetTags, Refused(0), FromHex("01 00000000")},
        ResponseRow{"refusal with an unknown code", Op::GetRecord, Refused(-3),
                    FromHex("01 FDFFFFFF")},
        ResponseRow{"begin done", Op::Begin, {}, FromHex("00")},
        ResponseRow{"end done", Op::End, {}, FromHex("00")},
        ResponseRow{"put command done", Op::PutCommand, {}, FromHex("00")},
        ResponseRow{"put record done", Op::PutRecord, {}, FromHex("00")},
        ResponseRow{"put tags done", Op::PutTags, {}, FromHex("00")},
        ResponseRow{"record id", Op::GetSysInfo, Granted(0x01020304), FromHex("00 04030201")},
        ResponseRow{"memo", Op::GetRecord, MemoRecordResponse({3, "Ab", "xyz"}),
                    FromHex("00 01000000 00000000 03 0200 4162 0300 78797A")},
        ResponseRow{"categories", Op::GetRecord, Categories(), CategoriesPayload()},
        ResponseRow{"tags", Op::GetTags, Listed({{1, 0}, {2, 4}, {0x10000, 8}}),
                    FromHex("00 0300 01000000 0000 02000000 0400 00000100 0800")},
        ResponseRow{"no tags", Op::GetTags, Listed({}), FromHex("00 0000")},
        ResponseRow{"more tags than the table", Op::GetTags, Listed(FirstTags(), 262),
                    FirstTagsPayload()}),
    RowName);

// ---- Hostile payloads -----------------------------------------------------------------------

struct MalformedRow {
  const char* name;
  uint8_t op;
  Bytes payload;
};
void PrintTo(const MalformedRow& row, std::ostream* os) {
  *os << row.name;
}

class MalformedRequest : public testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedRequest, IsRejected) {
  EXPECT_EQ(ParseRequest(GetParam().op, GetParam().payload), std::nullopt);
}

Bytes BeginWithName(std::size_t length) {
  return Join({FromHex("01000000"), Repeat('A', length)});
}

// A memo whose lengths are consistent but whose payload exceeds the largest there is.
Bytes OversizePutRecord() {
  const std::size_t body = MaxPayload + 1 - 12 - 5;
  return Join({FromHex("01000000 07000000 00000000 00 0000"),
               {static_cast<uint8_t>(body), static_cast<uint8_t>(body >> 8)},
               Repeat('b', body)});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedRequest,
    testing::Values(MalformedRow{"op zero", 0x00, {}},
                    MalformedRow{"op past the last", 0x09, FromHex("01000000 0000")},
                    MalformedRow{"response op", 0x82, {}},
                    MalformedRow{"end with a byte", 0x02, FromHex("00")},
                    MalformedRow{"begin without its mode", 0x01, FromHex("010000")},
                    MalformedRow{"begin with a 65 byte name", 0x01, BeginWithName(65)},
                    MalformedRow{"put command block short", 0x03, FromHex("00 01020304050607")},
                    MalformedRow{"put command block long", 0x03, FromHex("00 0102030405060708 09")},
                    MalformedRow{"get sys info short", 0x04, FromHex("1E000000 250001")},
                    MalformedRow{"put record title past the end", 0x05,
                                 FromHex("01000000 07000000 00000000 02 0500 4869 0000")},
                    MalformedRow{"put record body past the end", 0x05,
                                 FromHex("01000000 07000000 00000000 02 0000 0400 414243")},
                    MalformedRow{"put record without body length", 0x05,
                                 FromHex("01000000 07000000 00000000 02 0100 41")},
                    MalformedRow{"put record trailing byte", 0x05,
                                 FromHex("01000000 07000000 00000000 02 0000 0000 FF")},
                    MalformedRow{"put record larger than any payload", 0x05, OversizePutRecord()},
                    MalformedRow{"get record long", 0x06, FromHex("04800000 01000000 00")},
                    MalformedRow{"get tags short", 0x07, FromHex("01000000 08")},
                    MalformedRow{"put tags 257 entries", 0x08,
                                 [] {
                                   Bytes b = ManyTagsPayload(256);
                                   b[4] = 0x01;  // count 257
                                   b[5] = 0x01;
                                   return Join({b, FromHex("01010000 0800")});
                                 }()},
                    MalformedRow{"put tags fewer entries than counted", 0x08,
                                 FromHex("01000000 0200 07000000 0800")},
                    MalformedRow{"put tags more entries than counted", 0x08,
                                 FromHex("01000000 0100 07000000 0800 08000000 0800")},
                    MalformedRow{"put tags half an entry", 0x08, FromHex("01000000 0100 070000")}),
    RowName);

class MalformedResponse : public testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedResponse, IsRejected) {
  EXPECT_EQ(ParseResponse(static_cast<Op>(GetParam().op), GetParam().payload), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedResponse,
    testing::Values(
        MalformedRow{"empty payload", 0x01, {}},
        MalformedRow{"unknown outcome", 0x01, FromHex("02")},
        MalformedRow{"unknown op", 0x00, FromHex("00")},
        MalformedRow{"refusal without its code", 0x05, FromHex("01 0600")},
        MalformedRow{"refusal with more after the code", 0x04, FromHex("01 06000000 2A000000")},
        MalformedRow{"done with a byte too many", 0x01, FromHex("00 00")},
        MalformedRow{"record id short", 0x04, FromHex("00 290000")},
        MalformedRow{"record of an unknown type", 0x06, FromHex("00 02000000 00000000")},
        MalformedRow{"categories one byte short", 0x06,
                     Join({FromHex("00 04800000 00000000"), Repeat(0, 183)})},
        MalformedRow{"categories one byte long", 0x06,
                     Join({FromHex("00 04800000 00000000"), Repeat(0, 185)})},
        MalformedRow{"memo without status", 0x06, FromHex("00 01000000")},
        MalformedRow{"memo body past the end", 0x06,
                     FromHex("00 01000000 00000000 03 0000 0200 41")},
        MalformedRow{"memo trailing byte", 0x06, FromHex("00 01000000 00000000 03 0000 0000 00")},
        MalformedRow{"257 tags", 0x07,
                     [] {
                       Bytes b = FromHex("00 0101");
                       for (int i = 0; i < 257; ++i) {
                         b.insert(b.end(), {static_cast<uint8_t>(i), 0, 0, 0, 0, 0});
                       }
                       return b;
                     }()},
        MalformedRow{"tag count above the entries", 0x07, FromHex("00 0200 01000000 0000")},
        MalformedRow{"tags trailing byte", 0x07, FromHex("00 0100 01000000 0000 00")}),
    RowName);

// ---- Encoders keep what they write parseable ------------------------------------------------

TEST(MessageEncoding, CutsAMemoThatWouldExceedThePayload) {
  const Response huge = MemoRecordResponse({1, std::string(300, 't'), std::string(5000, 'b')});
  const Bytes payload = EncodeResponse(Op::GetRecord, huge);
  ASSERT_EQ(payload.size(), MaxPayload);
  const auto parsed = ParseResponse(Op::GetRecord, payload);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->memo.title, huge.memo.title);
  EXPECT_EQ(parsed->memo.body, huge.memo.body.substr(0, MaxPayload - 1 - 8 - 5 - 300));
}

TEST(MessageEncoding, SendsAtMostTheFirst256Tags) {
  const PutTagsRequest many = ManyTags(300);
  const auto parsed = ParseRequest(static_cast<uint8_t>(Op::PutTags), EncodeRequest(many));
  ASSERT_TRUE(parsed);
  const auto& tags = std::get<PutTagsRequest>(*parsed).tags;
  EXPECT_EQ(tags, std::vector<TagEntry>(many.tags.begin(), many.tags.begin() + 256));
}

TEST(MessageEncoding, KnowsExactlyTheEightOps) {
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(IsKnownOp(static_cast<uint8_t>(op)), op >= 1 && op <= 8) << op;
  }
}

}  // namespace
}  // namespace orlisk::wire
