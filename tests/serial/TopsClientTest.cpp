// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The nine calls against a scripted device on a fake clock: what each call puts on the line,
// what it makes of the answer, and how it behaves when the line loses, repeats or damages
// frames or goes away.

#include "link/serial/TopsClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <tuple>

#include "link/Records.h"
#include "link/serial/LinkTiming.h"
#include "support/FakeClock.h"
#include "tests/serial/FakeDevice.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::AnswerPayload;
using test::Both;
using test::Done;
using test::Refuse;
using test::Reply;
using test::Silence;

constexpr uint32_t FirstSessionId = 0x11223344;
constexpr uint32_t SecondSessionId = 0x55667788;
constexpr uint8_t Sentinel = 0xA5;

wire::Response RecordIdAnswer(int32_t recordId) {
  wire::Response response;
  response.recordId = recordId;
  return response;
}

wire::Response MemoAnswer(wire::CompactMemo memo, int32_t status = 0) {
  wire::Response response;
  response.recordType = MemoRecordType;
  response.status = status;
  response.memo = std::move(memo);
  return response;
}

wire::Response TagsAnswer(std::vector<TagEntry> tags) {
  wire::Response response;
  response.tags = std::move(tags);
  return response;
}

// A memo record as the program hands it over: some junk in the blocks it does not interpret,
// which must not travel.
MemoRecord SampleMemo() {
  MemoRecord record{};
  record.fill(0xEE);
  record[memo_record::CategoryOffset] = 3;
  PutLE16(record, memo_record::TitleLengthOffset, 2);
  std::memcpy(record.data() + memo_record::TitleOffset, "Hi", 2);
  PutLE16(record, memo_record::BodyLengthOffset, 3);
  std::memcpy(record.data() + memo_record::BodyOffset, "abc", 3);
  return record;
}

// Two entries to send; bytes 4-5 hold junk that must not travel.
TagTableBytes SampleTagList() {
  TagTableBytes list{};
  list.fill(0xEE);
  PutLE32(list, 0, 5);
  PutLE16(list, 6, 8);
  PutLE32(list, 8, 0x100);
  PutLE16(list, 14, 0);
  return list;
}

constexpr PasswordBlock Password{'s', 'e', 'c', 'r', 'e', 't', 0, 0};
constexpr RecordIdRequest IdRequest{0x19, 0x00, 0x01, 0x00};

using CallFn = std::function<int32_t(TopsClient&)>;

// Table rows print as their names in test output.
template <typename Row>
requires requires(const Row& row) {
  row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// Every call that needs a session, with the arguments the program passes.
CallFn CallPutCommand() {
  return [](TopsClient& c) { return c.PutCommand(0, Password.data()); };
}
CallFn CallGetSysInfo() {
  return [](TopsClient& c) {
    int32_t id = 0;
    return c.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id);
  };
}
CallFn CallPutRecord() {
  return [](TopsClient& c) {
    const MemoRecord record = SampleMemo();
    return c.PutRecord(MemoRecordType, 0x01020304, 0, record.data());
  };
}
CallFn CallGetMemo() {
  return [](TopsClient& c) {
    MemoRecord record{};
    int32_t status = 0;
    return c.GetRecord(MemoRecordType, 7, &status, record.data());
  };
}
CallFn CallGetCategories() {
  return [](TopsClient& c) {
    CategoryRecord record{};
    int32_t status = 0;
    return c.GetRecord(CategoryRecordType, CategoryRecordId, &status, record.data());
  };
}
CallFn CallGetTags() {
  return [](TopsClient& c) {
    TagTableBytes table{};
    int16_t count = 0;
    return c.GetTags(MemoRecordType, 264, &count, table.data());
  };
}
CallFn CallPutTags() {
  return [](TopsClient& c) {
    const TagTableBytes list = SampleTagList();
    return c.PutTags(MemoRecordType, 2, list.data());
  };
}
CallFn CallEnd() {
  return [](TopsClient& c) { return c.EndSession(); };
}

class SerialClientTest : public ::testing::Test {
 protected:
  void Begin() {
    device.Then(Done());
    ASSERT_EQ(client.BeginSession(1, 1, "TI PPP PS/LINK"), 1);
  }
  // The response code GetUnexpectedResponse delivers, if any.
  std::optional<int32_t> KeptCode() const {
    int32_t reserved = -1;
    int32_t code = -1;
    if (client.GetUnexpectedResponse(&reserved, &code) != 1) {
      return std::nullopt;
    }
    return code;
  }
  [[nodiscard]] Clock::Duration Elapsed(Clock::TimePoint since) const {
    return clock.Now() - since;
  }

  test::FakeClock clock;
  test::FakeDevice device{clock};
  test::FailingStream line{device};
  int opens = 0;
  int closes = 0;
  int32_t openedPort = 0;
  bool portOpens = true;
  std::deque<uint32_t> sessionIds{FirstSessionId, SecondSessionId};
  TopsClient client{{clock,
                     [this](int32_t port) -> std::unique_ptr<ByteStream> {
                       ++opens;
                       openedPort = port;
                       if (!portOpens) {
                         return nullptr;
                       }
                       return std::make_unique<test::StreamRef>(line, closes);
                     },
                     [this]() {
                       const uint32_t id = sessionIds.empty() ? 99 : sessionIds.front();
                       if (!sessionIds.empty()) {
                         sessionIds.pop_front();
                       }
                       return id;
                     },
                     timing::DefaultBaud}};
};

// ---- Begin, End and the session -------------------------------------------------------------

TEST_F(SerialClientTest, BeginSendsModeAndLinkNameUnderAFreshSession) {
  Begin();
  ASSERT_EQ(device.Requests().size(), 1u);
  const wire::Frame& begin = device.Requests()[0];
  EXPECT_EQ(begin.header, (wire::Header{FirstSessionId, 0, 0x01}));
  const std::string name = "TI PPP PS/LINK";
  std::vector<uint8_t> payload{1, 0, 0, 0};
  payload.insert(payload.end(), name.begin(), name.end());
  EXPECT_EQ(begin.payload, payload);
  EXPECT_EQ(openedPort, 1);
  EXPECT_TRUE(client.SessionOpen());
}

TEST_F(SerialClientTest, BeginCutsTheLinkNameAt64Bytes) {
  const std::string name(80, 'n');
  device.Then(Done());
  ASSERT_EQ(client.BeginSession(2, 1, name.c_str()), 1);
  EXPECT_EQ(device.Requests()[0].payload.size(), 4u + 64u);
}

TEST_F(SerialClientTest, LaterCallsCountTheSequenceUpAndANewBeginStartsAgain) {
  Begin();
  device.Then(Answer(RecordIdAnswer(1)));
  device.Then(Done());
  EXPECT_EQ(CallGetSysInfo()(client), 1);
  EXPECT_EQ(CallPutCommand()(client), 1);
  device.Then(Done());
  ASSERT_EQ(client.BeginSession(1, 1, "x"), 1);
  std::vector<wire::Header> headers;
  for (const wire::Frame& frame : device.Requests()) {
    headers.push_back(frame.header);
  }
  EXPECT_EQ(headers, (std::vector<wire::Header>{{FirstSessionId, 0, 0x01},
                                                {FirstSessionId, 1, 0x04},
                                                {FirstSessionId, 2, 0x03},
                                                {SecondSessionId, 0, 0x01}}));
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(closes, 1);  // the first port, closed by the second Begin
}

TEST_F(SerialClientTest, SessionIdIsNeverZeroNorTheLastOne) {
  sessionIds = {0, FirstSessionId, FirstSessionId, 0, SecondSessionId};
  Begin();
  EXPECT_EQ(client.SessionId(), FirstSessionId);
  Begin();
  EXPECT_EQ(client.SessionId(), SecondSessionId);
}

class BadPortTest : public SerialClientTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(BadPortTest, FailsAtOnceWithoutOpening) {
  EXPECT_EQ(client.BeginSession(GetParam(), 1, "TI"), 0);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(clock.Now(), Clock::TimePoint{});
}

INSTANTIATE_TEST_SUITE_P(Rows, BadPortTest, ::testing::Values(0, -1, INT32_MIN),
                         [](const auto& row) {
                           return row.param == 0    ? std::string("port_0")
                                  : row.param == -1 ? std::string("port_minus_1")
                                                    : std::string("lowest_port");
                         });

TEST_F(SerialClientTest, BeginFailsAtOnceWhenThePortCannotBeOpened) {
  portOpens = false;
  EXPECT_EQ(client.BeginSession(3, 1, "TI"), 0);
  EXPECT_EQ(openedPort, 3);
  EXPECT_EQ(device.IoCalls(), 0);
  EXPECT_FALSE(client.SessionOpen());
}

TEST_F(SerialClientTest, BeginWithNothingAnsweringGivesUpWithinOneAndAHalfSeconds) {
  const Clock::TimePoint start = clock.Now();
  EXPECT_EQ(client.BeginSession(1, 1, "TI"), 0);
  EXPECT_LE(Elapsed(start), 1500ms);
  ASSERT_EQ(device.Writes().size(), 4u);
  for (const auto& frame : device.Writes()) {
    EXPECT_EQ(frame, device.Writes()[0]);
  }
  EXPECT_FALSE(client.SessionOpen());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(KeptCode(), std::nullopt);
}

TEST_F(SerialClientTest, RefusedBeginKeepsItsCodeAndClosesThePort) {
  device.Then(Refuse(3));
  EXPECT_EQ(client.BeginSession(1, 1, "TI"), 0);
  EXPECT_EQ(KeptCode(), 3);
  EXPECT_FALSE(client.SessionOpen());
  EXPECT_EQ(closes, 1);
}

TEST_F(SerialClientTest, EndIsSentOnceWaitsBrieflyAndClosesThePort) {
  Begin();
  const Clock::TimePoint start = clock.Now();
  EXPECT_EQ(client.EndSession(), 0);  // nobody answered; nothing depends on it
  EXPECT_EQ(Elapsed(start), timing::EndWait);
  ASSERT_EQ(device.Requests().size(), 2u);
  EXPECT_EQ(device.Requests()[1].header.op, 0x02);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(client.SessionOpen());
  EXPECT_FALSE(client.SessionDead());
}

TEST_F(SerialClientTest, EndWithoutASessionDoesNothing) {
  EXPECT_EQ(client.EndSession(), 0);
  EXPECT_EQ(device.IoCalls(), 0);
  EXPECT_EQ(closes, 0);
}

// ---- Every call: what goes out, and refusals ------------------------------------------------

struct CallRow {
  std::string name;
  CallFn call;
  Reply done;  // an answer that makes the call succeed
  uint8_t op;
  std::vector<uint8_t> payload;
};

std::vector<CallRow> SessionCalls() {
  wire::CompactMemo memo{1, "t", "b"};
  return {
      {"PutCommand", CallPutCommand(), Done(), 0x03, {0, 's', 'e', 'c', 'r', 'e', 't', 0, 0}},
      {"GetSysInfo",
       CallGetSysInfo(),
       Answer(RecordIdAnswer(9)),
       0x04,
       {30, 0, 0, 0, 0x19, 0, 1, 0}},
      {"PutRecord", CallPutRecord(), Done(), 0x05, {1, 0, 0, 0, 4,   3,   2, 1, 0,   0,   0,
                                                    0, 3, 2, 0, 'H', 'i', 3, 0, 'a', 'b', 'c'}},
      {"GetRecord_memo", CallGetMemo(), Answer(MemoAnswer(memo)), 0x06, {1, 0, 0, 0, 7, 0, 0, 0}},
      {"GetRecord_categories",
       CallGetCategories(),
       [] {
         wire::Response r;
         r.recordType = CategoryRecordType;
         return Answer(r);
       }(),
       0x06,
       {0x04, 0x80, 0, 0, 1, 0, 0, 0}},
      {"GetTags", CallGetTags(), Answer(TagsAnswer({{4, 0}})), 0x07, {1, 0, 0, 0, 0x08, 0x01}},
      {"PutTags",
       CallPutTags(),
       Done(),
       0x08,
       {1, 0, 0, 0, 2, 0, 5, 0, 0, 0, 8, 0, 0, 1, 0, 0, 0, 0}},
      {"End", CallEnd(), Done(), 0x02, {}},
  };
}

class SessionCallTest : public SerialClientTest, public ::testing::WithParamInterface<CallRow> {};

TEST_P(SessionCallTest, SendsItsRequestAsTheNextOfTheSession) {
  Begin();
  device.Then(GetParam().done);
  EXPECT_EQ(GetParam().call(client), 1);
  ASSERT_EQ(device.Requests().size(), 2u);
  const wire::Frame& request = device.Requests()[1];
  EXPECT_EQ(request.header, (wire::Header{FirstSessionId, 1, GetParam().op}));
  EXPECT_EQ(request.payload, GetParam().payload);
  EXPECT_EQ(device.Writes().size(), 2u);  // one frame, one write, no retry
}

TEST_P(SessionCallTest, RefusalKeepsTheCodeUntilTheNextCall) {
  Begin();
  device.Then(Refuse(6));
  EXPECT_EQ(GetParam().call(client), 0);
  EXPECT_EQ(KeptCode(), 6);
  EXPECT_EQ(KeptCode(), 6);  // reading it does not use it up
  EXPECT_FALSE(client.SessionDead());
  EXPECT_EQ(device.Writes().size(), 2u);

  if (client.SessionOpen()) {
    device.Then(Answer(RecordIdAnswer(1)));
    EXPECT_EQ(CallGetSysInfo()(client), 1);
  } else {
    EXPECT_EQ(CallGetSysInfo()(client), 0);  // End closed the session
  }
  EXPECT_EQ(KeptCode(), std::nullopt);
}

TEST_P(SessionCallTest, FailsWithoutTouchingTheLineWhenNoSessionIsOpen) {
  EXPECT_EQ(GetParam().call(client), 0);
  EXPECT_EQ(device.IoCalls(), 0);
  EXPECT_EQ(opens, 0);
}

TEST_P(SessionCallTest, FailsAtOnceWithoutTouchingTheLineOnceTheSessionIsDead) {
  Begin();
  device.Then(4, Silence());
  EXPECT_EQ(CallGetSysInfo()(client), 0);
  ASSERT_TRUE(client.SessionDead());
  const int ioBefore = device.IoCalls();
  const Clock::TimePoint before = clock.Now();

  EXPECT_EQ(GetParam().call(client), 0);
  EXPECT_EQ(device.IoCalls(), ioBefore);
  EXPECT_EQ(clock.Now(), before);
  EXPECT_EQ(KeptCode(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Calls, SessionCallTest, ::testing::ValuesIn(SessionCalls()),
                         [](const auto& row) { return row.param.name; });

TEST_F(SerialClientTest, GetUnexpectedResponseWithoutAKeptCodeLeavesItsOutputsAlone) {
  int32_t reserved = 77;
  int32_t code = 77;
  EXPECT_EQ(client.GetUnexpectedResponse(&reserved, &code), 0);
  EXPECT_EQ(reserved, 77);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(device.IoCalls(), 0);
}

TEST_F(SerialClientTest, PutRecordSendsNoMoreThanTheFieldsHold) {
  Begin();
  MemoRecord record{};
  PutLE16(record, memo_record::TitleLengthOffset, 300);
  PutLE16(record, memo_record::BodyLengthOffset, 5000);
  device.Then(Done());
  ASSERT_EQ(client.PutRecord(MemoRecordType, 1, 0, record.data()), 1);
  const std::optional<wire::Request> sent =
      wire::ParseRequest(0x05, device.Requests().back().payload);
  ASSERT_TRUE(sent.has_value());
  const auto& put = std::get<wire::PutRecordRequest>(*sent);
  EXPECT_EQ(put.memo.title.size(), memo_record::TitleCapacity);
  EXPECT_EQ(put.memo.body.size(), memo_record::BodyCapacity);
}

struct LocalRefusalRow {
  std::string name;
  CallFn call;
};

class RefusedWithoutSendingTest : public SerialClientTest,
                                  public ::testing::WithParamInterface<LocalRefusalRow> {};

TEST_P(RefusedWithoutSendingTest, FailsAndSendsNothing) {
  Begin();
  device.Then(Refuse(5));
  EXPECT_EQ(CallGetSysInfo()(client), 0);  // leaves a code behind, which the call clears
  const std::size_t writes = device.Writes().size();
  EXPECT_EQ(GetParam().call(client), 0);
  EXPECT_EQ(device.Writes().size(), writes);
  EXPECT_EQ(KeptCode(), std::nullopt);
  EXPECT_FALSE(client.SessionDead());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedWithoutSendingTest,
    ::testing::Values(LocalRefusalRow{"GetRecord_of_an_unknown_type",
                                      [](TopsClient& c) {
                                        std::array<uint8_t, 8> small{};
                                        int32_t status = 0;
                                        return c.GetRecord(2, 1, &status, small.data());
                                      }},
                      LocalRefusalRow{"PutRecord_of_a_category_record",
                                      [](TopsClient& c) {
                                        const MemoRecord record{};
                                        return c.PutRecord(CategoryRecordType, 1, 0, record.data());
                                      }},
                      LocalRefusalRow{"PutTags_of_257_entries",
                                      [](TopsClient& c) {
                                        std::vector<uint8_t> list(257 * tag_entry::Size);
                                        return c.PutTags(MemoRecordType, 257, list.data());
                                      }},
                      LocalRefusalRow{"PutTags_of_a_negative_count",
                                      [](TopsClient& c) {
                                        const TagTableBytes list{};
                                        return c.PutTags(MemoRecordType, -1, list.data());
                                      }},
                      LocalRefusalRow{
                          "PutCommand_beyond_a_byte",
                          [](TopsClient& c) { return c.PutCommand(256, Password.data()); }},
                      LocalRefusalRow{"GetTags_without_a_table",
                                      [](TopsClient& c) {
                                        int16_t count = 0;
                                        return c.GetTags(MemoRecordType, 8, &count, nullptr);
                                      }}),
    [](const auto& row) { return row.param.name; });

// ---- Answers and the caller's buffers -------------------------------------------------------

TEST_F(SerialClientTest, GetSysInfoDeliversTheGrantedId) {
  Begin();
  device.Then(Answer(RecordIdAnswer(0x12345678)));
  int32_t id = 0;
  EXPECT_EQ(client.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id), 1);
  EXPECT_EQ(id, 0x12345678);
}

TEST_F(SerialClientTest, GetRecordFillsAMemoWithTheUninterpretedBlocksZero) {
  Begin();
  device.Then(Answer(MemoAnswer({5, "Title", "Body"}, 0)));
  MemoRecord record{};
  record.fill(Sentinel);
  int32_t status = 99;
  ASSERT_EQ(client.GetRecord(MemoRecordType, 7, &status, record.data()), 1);
  MemoRecord expected{};
  expected[memo_record::CategoryOffset] = 5;
  PutLE16(expected, memo_record::TitleLengthOffset, 5);
  std::memcpy(expected.data() + memo_record::TitleOffset, "Title", 5);
  PutLE16(expected, memo_record::BodyLengthOffset, 4);
  std::memcpy(expected.data() + memo_record::BodyOffset, "Body", 4);
  EXPECT_EQ(record, expected);
  EXPECT_EQ(status, 0);
}

TEST_F(SerialClientTest, GetRecordCopiesTheCategoryRecordExactly) {
  Begin();
  wire::Response answer;
  answer.recordType = CategoryRecordType;
  answer.status = 3;
  for (std::size_t i = 0; i < answer.categories.size(); ++i) {
    answer.categories[i] = static_cast<uint8_t>(i * 7);
  }
  device.Then(Answer(answer));
  std::array<uint8_t, category_record::Size + 16> buffer{};
  buffer.fill(Sentinel);
  int32_t status = 0;
  ASSERT_EQ(client.GetRecord(CategoryRecordType, CategoryRecordId, &status, buffer.data()), 1);
  EXPECT_TRUE(std::equal(answer.categories.begin(), answer.categories.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + category_record::Size, buffer.end(),
                          [](uint8_t b) { return b == Sentinel; }));
  EXPECT_EQ(status, 3);
}

TEST_F(SerialClientTest, GetTagsFillsOnlyTheCountedEntriesWithBytesFourAndFiveZero) {
  Begin();
  device.Then(Answer(TagsAnswer({{0x01020304, 0}, {-2, 8}, {70000, 4}})));
  TagTableBytes table{};
  table.fill(0xFF);
  int16_t count = -1;
  ASSERT_EQ(client.GetTags(MemoRecordType, 8, &count, table.data()), 1);
  ASSERT_EQ(count, 3);
  const std::vector<std::pair<int32_t, int16_t>> expected{{0x01020304, 0}, {-2, 8}, {70000, 4}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto entry = TagEntryBytes(table.data(), i);
    EXPECT_EQ(GetLE32(entry, 0), expected[i].first) << "entry " << i;
    EXPECT_EQ(entry[4], 0) << "entry " << i;
    EXPECT_EQ(entry[5], 0) << "entry " << i;
    EXPECT_EQ(GetLE16(entry, 6), expected[i].second) << "entry " << i;
  }
  EXPECT_TRUE(std::all_of(table.begin() + 3 * tag_entry::Size, table.end(),
                          [](uint8_t b) { return b == 0xFF; }));
}

struct ClampRow {
  std::string name;
  std::size_t title;
  std::size_t body;
};

class MemoClampTest : public SerialClientTest, public ::testing::WithParamInterface<ClampRow> {};

TEST_P(MemoClampTest, FillsNoMoreThanTheFieldsHold) {
  Begin();
  const std::string title(GetParam().title, 'T');
  const std::string body(GetParam().body, 'B');
  device.Then(Answer(MemoAnswer({2, title, body})));
  std::vector<uint8_t> buffer(memo_record::Size + 64, Sentinel);
  int32_t status = -1;
  ASSERT_EQ(client.GetRecord(MemoRecordType, 1, &status, buffer.data()), 1);

  const std::size_t titleKept = std::min(title.size(), memo_record::TitleCapacity);
  const std::size_t bodyKept = std::min(body.size(), memo_record::BodyCapacity);
  EXPECT_EQ(GetLE16(buffer, memo_record::TitleLengthOffset), static_cast<int16_t>(titleKept));
  EXPECT_EQ(GetLE16(buffer, memo_record::BodyLengthOffset), static_cast<int16_t>(bodyKept));
  const auto* titleField = buffer.data() + memo_record::TitleOffset;
  const auto* bodyField = buffer.data() + memo_record::BodyOffset;
  EXPECT_EQ(std::string(titleField, titleField + titleKept), title.substr(0, titleKept));
  EXPECT_EQ(std::string(bodyField, bodyField + bodyKept), body.substr(0, bodyKept));
  EXPECT_TRUE(std::all_of(buffer.begin() + memo_record::Size, buffer.end(),
                          [](uint8_t b) { return b == Sentinel; }));
}

INSTANTIATE_TEST_SUITE_P(Rows, MemoClampTest,
                         ::testing::Values(ClampRow{"both_fields_exactly_full", 256, 3584},
                                           ClampRow{"one_byte_over_each", 257, 3585},
                                           ClampRow{"far_over_each", 300, 3700},
                                           ClampRow{"empty", 0, 0}),
                         [](const auto& row) { return row.param.name; });

// Outputs of every call that has some, surrounded by guard bytes.
struct Outputs {
  Outputs() {
    memo.fill(Sentinel);
    categories.fill(Sentinel);
    tags.fill(Sentinel);
  }
  std::array<uint8_t, memo_record::Size + 16> memo{};
  std::array<uint8_t, category_record::Size + 16> categories{};
  std::array<uint8_t, tag_entry::Size * tag_entry::TableCapacity + 16> tags{};
  int32_t recordId = 0x5A5A5A5A;
  int32_t status = 0x5A5A5A5A;
  int16_t count = 0x5A5A;
  bool operator==(const Outputs&) const = default;
};

struct OutputCallRow {
  std::string name;
  std::function<int32_t(TopsClient&, Outputs&)> call;
};

const OutputCallRow OutputCalls[] = {
    {"GetSysInfo",
     [](TopsClient& c, Outputs& o) {
       return c.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &o.recordId);
     }},
    {"GetRecord_memo",
     [](TopsClient& c, Outputs& o) {
       return c.GetRecord(MemoRecordType, 7, &o.status, o.memo.data());
     }},
    {"GetRecord_categories",
     [](TopsClient& c, Outputs& o) {
       return c.GetRecord(CategoryRecordType, CategoryRecordId, &o.status, o.categories.data());
     }},
    {"GetTags", [](TopsClient& c,
                   Outputs& o) { return c.GetTags(MemoRecordType, 8, &o.count, o.tags.data()); }},
};

struct FailureRow {
  std::string name;
  std::function<void(test::FakeDevice&)> script;
};

const FailureRow Failures[] = {
    {"refused", [](test::FakeDevice& d) { d.Then(Refuse(1)); }},
    {"no_answer", [](test::FakeDevice& d) { d.Then(4, Silence()); }},
    {"unknown_outcome",
     [](test::FakeDevice& d) {
       d.Then(AnswerPayload({2, 0, 0, 0, 0}));
     }},
    {"empty_answer", [](test::FakeDevice& d) { d.Then(AnswerPayload({})); }},
};

class UntouchedOutputsTest
    : public SerialClientTest,
      public ::testing::WithParamInterface<std::tuple<OutputCallRow, FailureRow>> {};

TEST_P(UntouchedOutputsTest, FailedCallLeavesEveryOutputAsItWas) {
  const auto& [call, failure] = GetParam();
  Begin();
  failure.script(device);
  Outputs outputs;
  EXPECT_EQ(call.call(client, outputs), 0);
  EXPECT_TRUE(outputs == Outputs{});
}

INSTANTIATE_TEST_SUITE_P(Rows, UntouchedOutputsTest,
                         ::testing::Combine(::testing::ValuesIn(OutputCalls),
                                            ::testing::ValuesIn(Failures)),
                         [](const auto& row) {
                           return std::get<0>(row.param).name + "_" + std::get<1>(row.param).name;
                         });

// Answers that passed their check but do not say what the op's answer must say.
struct MalformedRow {
  std::string name;
  std::function<int32_t(TopsClient&, Outputs&)> call;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> TagsPayload(uint16_t count, std::size_t entries) {
  std::vector<uint8_t> payload{0, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  payload.resize(payload.size() + entries * 6, 0);
  return payload;
}

std::vector<uint8_t> CategoryPayload() {
  std::vector<uint8_t> payload{0, 0x04, 0x80, 0, 0, 0, 0, 0, 0};
  payload.resize(payload.size() + category_record::Size, 0);
  return payload;
}

class MalformedAnswerTest : public SerialClientTest,
                            public ::testing::WithParamInterface<MalformedRow> {};

TEST_P(MalformedAnswerTest, FailsTheCallButNotTheSession) {
  Begin();
  device.Then(AnswerPayload(GetParam().payload));
  Outputs outputs;
  EXPECT_EQ(GetParam().call(client, outputs), 0);
  EXPECT_TRUE(outputs == Outputs{});
  EXPECT_EQ(KeptCode(), std::nullopt);
  EXPECT_EQ(device.Writes().size(), 2u);  // the same bytes would come again: no retry

  device.Then(Answer(RecordIdAnswer(3)));
  EXPECT_EQ(OutputCalls[0].call(client, outputs), 1);
  EXPECT_EQ(outputs.recordId, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedAnswerTest,
    ::testing::Values(
        MalformedRow{"tag_list_of_257", OutputCalls[3].call, TagsPayload(257, 257)},
        MalformedRow{"tag_list_shorter_than_its_count", OutputCalls[3].call, TagsPayload(3, 2)},
        MalformedRow{"categories_for_a_memo_request", OutputCalls[1].call, CategoryPayload()},
        MalformedRow{"memo_body_past_the_payload",
                     OutputCalls[1].call,
                     {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 'a'}},
        MalformedRow{"record_id_with_a_trailing_byte", OutputCalls[0].call, {0, 42, 0, 0, 0, 9}},
        MalformedRow{"refusal_without_its_code", OutputCalls[0].call, {1, 5, 0}}),
    [](const auto& row) { return row.param.name; });

// ---- Retries, duplicates and frames that are not the answer --------------------------------

TEST_F(SerialClientTest, RetriesResendTheSameFrame) {
  Begin();
  device.Then(3, Silence());
  device.Then(Answer(RecordIdAnswer(9)));
  const Clock::TimePoint start = clock.Now();
  int32_t id = 0;
  EXPECT_EQ(client.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id), 1);
  EXPECT_EQ(id, 9);
  ASSERT_EQ(device.Writes().size(), 5u);
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(device.Writes()[i], device.Writes()[1]) << "attempt " << i;
  }
  const Clock::Duration attempt =
      timing::AttemptTimeout(wire::Op::GetSysInfo, device.Writes()[1].size(), timing::DefaultBaud);
  EXPECT_EQ(Elapsed(start), 3 * attempt + test::ReplyDelay);
}

TEST_F(SerialClientTest, LostAnswerIsRecoveredByTheRetryAndItsLateTwinIsIgnored) {
  Begin();
  // The first answer misses its attempt; the retry carries the same sequence, so the device
  // answers it from its cache without storing again. The late first answer is still on the
  // line when the next call starts, and must not be taken for that call's answer.
  device.Then(Answer(wire::Response{}, 150ms));
  device.Then(Done());
  EXPECT_EQ(CallPutRecord()(client), 1);
  ASSERT_EQ(device.Requests().size(), 3u);
  EXPECT_EQ(device.Writes()[1], device.Writes()[2]);

  device.Then(Answer(RecordIdAnswer(77), 60ms));
  int32_t id = 0;
  EXPECT_EQ(client.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id), 1);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(device.Requests().size(), 4u);
  EXPECT_FALSE(client.SessionDead());
}

// A frame the device sends before the real answer, built from the request it answers.
struct DecoyRow {
  std::string name;
  std::function<std::vector<uint8_t>(const wire::Frame& request)> decoy;
};

wire::Frame Readdressed(const wire::Frame& request, uint32_t sessionDelta, int sequenceDelta,
                        uint8_t op) {
  wire::Frame frame = request;
  frame.header.session += sessionDelta;
  frame.header.sequence = static_cast<uint16_t>(frame.header.sequence + sequenceDelta);
  frame.header.op = op;
  return frame;
}

std::vector<uint8_t> DecoyAnswer(const wire::Frame& asRequest) {
  return test::AnswerFrame(asRequest, RecordIdAnswer(666));
}

const DecoyRow Decoys[] = {
    {"previous_sequence",
     [](const wire::Frame& r) { return DecoyAnswer(Readdressed(r, 0, -1, 0x04)); }},
    {"next_sequence", [](const wire::Frame& r) { return DecoyAnswer(Readdressed(r, 0, 1, 0x04)); }},
    {"foreign_session",
     [](const wire::Frame& r) { return DecoyAnswer(Readdressed(r, 1, 0, 0x04)); }},
    {"answer_to_another_op",
     [](const wire::Frame& r) { return DecoyAnswer(Readdressed(r, 0, 0, 0x06)); }},
    {"request_echoed_back",
     [](const wire::Frame& r) { return wire::EncodeFrame(r.header, r.payload); }},
    {"bad_check",
     [](const wire::Frame& r) {
       std::vector<uint8_t> bytes = DecoyAnswer(r);
       bytes[1] ^= 0x01;  // the session's low byte, 0x44: never a flag or an escape
       return bytes;
     }},
    {"leading_garbage",
     [](const wire::Frame&) {
       return std::vector<uint8_t>{0x00, 0x13, 0x7D};
     }},
};

class IgnoredFrameTest : public SerialClientTest, public ::testing::WithParamInterface<DecoyRow> {};

TEST_P(IgnoredFrameTest, IsPassedOverForTheRealAnswer) {
  Begin();
  const auto decoy = GetParam().decoy;
  device.Then(Both(
      [decoy](const wire::Frame& request) {
        return std::vector<test::Outgoing>{{1ms, decoy(request)}};
      },
      Answer(RecordIdAnswer(42))));
  int32_t id = 0;
  EXPECT_EQ(client.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id), 1);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(device.Writes().size(), 2u);
}

TEST_P(IgnoredFrameTest, AloneNeverEndsTheWait) {
  Begin();
  const auto decoy = GetParam().decoy;
  device.Then(4, [decoy](const wire::Frame& request) {
    return std::vector<test::Outgoing>{{1ms, decoy(request)}};
  });
  int32_t id = 0;
  EXPECT_EQ(client.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(client.SessionDead());
}

INSTANTIATE_TEST_SUITE_P(Rows, IgnoredFrameTest, ::testing::ValuesIn(Decoys),
                         [](const auto& row) { return row.param.name; });

// ---- Giving up ------------------------------------------------------------------------------

TEST_F(SerialClientTest, CallWithNothingAnsweringGivesUpAfterFourAttemptsAndKillsTheSession) {
  Begin();
  device.Then(4, Silence());
  const Clock::TimePoint start = clock.Now();
  EXPECT_EQ(CallGetSysInfo()(client), 0);
  EXPECT_EQ(device.Writes().size(), 1u + 4u);
  EXPECT_LE(Elapsed(start), timing::CallLimit);
  EXPECT_TRUE(client.SessionDead());
  EXPECT_EQ(KeptCode(), std::nullopt);

  // End does not touch a dead line either, but closes the port; a new Begin starts afresh.
  const int ioBefore = device.IoCalls();
  EXPECT_EQ(client.EndSession(), 0);
  EXPECT_EQ(device.IoCalls(), ioBefore);
  EXPECT_EQ(closes, 1);
  Begin();
  EXPECT_FALSE(client.SessionDead());
  EXPECT_EQ(device.Requests().back().header, (wire::Header{SecondSessionId, 0, 0x01}));
}

TEST_F(SerialClientTest, SlowLineStillGivesUpWithinFourAndAHalfSeconds) {
  TopsClient slow{{clock,
                   [this](int32_t) { return std::make_unique<test::StreamRef>(line, closes); },
                   [] { return FirstSessionId; }, 57600}};
  device.Then(Done());
  ASSERT_EQ(slow.BeginSession(1, 1, "TI"), 1);
  const Clock::TimePoint start = clock.Now();
  MemoRecord record{};
  int32_t status = 0;
  EXPECT_EQ(slow.GetRecord(MemoRecordType, 1, &status, record.data()), 0);
  // Two whole attempts of 2.25 s, then what is left of the 4.5 s.
  EXPECT_EQ(Elapsed(start), timing::CallLimit);
  EXPECT_EQ(device.Writes().size(), 1u + 3u);
  EXPECT_TRUE(slow.SessionDead());
}

// The budget counts whole request frames, whole answer frames and then single bytes.
struct FailAfterRow {
  std::string name;
  std::size_t requests;
  std::size_t answers;
  int bytes;
};

class LineFailureTest : public SerialClientTest,
                        public ::testing::WithParamInterface<FailAfterRow> {};

TEST_P(LineFailureTest, FailedStreamEndsTheCallAndTheSession) {
  Begin();
  device.Then(Answer(RecordIdAnswer(42)));
  const wire::Frame request{{FirstSessionId, 1, 0x04},
                            wire::EncodeRequest(wire::GetSysInfoRequest{30, IdRequest})};
  const std::size_t requestSize = wire::EncodeFrame(request.header, request.payload).size();
  const std::size_t answerSize = test::AnswerFrame(request, RecordIdAnswer(42)).size();
  const FailAfterRow& row = GetParam();
  const auto budget = static_cast<std::ptrdiff_t>(row.requests * requestSize) +
                      static_cast<std::ptrdiff_t>(row.answers * answerSize) + row.bytes;
  line.Arm(static_cast<std::size_t>(budget));

  const Clock::TimePoint start = clock.Now();
  int32_t id = -5;
  EXPECT_EQ(client.GetSysInfo(RecordIdInfoCode, IdRequest.data(), &id), 0);
  EXPECT_EQ(id, -5);
  EXPECT_TRUE(client.SessionDead());
  EXPECT_EQ(KeptCode(), std::nullopt);
  // A line that failed is not tried again.
  EXPECT_EQ(device.Writes().size(), row.requests == 0 && row.bytes == 0 ? 1u : 2u);
  EXPECT_LT(Elapsed(start), 10ms);
}

INSTANTIATE_TEST_SUITE_P(Rows, LineFailureTest,
                         ::testing::Values(FailAfterRow{"before_the_first_byte", 0, 0, 0},
                                           FailAfterRow{"inside_the_request", 0, 0, 5},
                                           FailAfterRow{"one_byte_short_of_the_request", 1, 0, -1},
                                           FailAfterRow{"before_the_answer", 1, 0, 0},
                                           FailAfterRow{"inside_the_answer", 1, 0, 9},
                                           FailAfterRow{"before_the_closing_flag", 1, 1, -1}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace orlisk
