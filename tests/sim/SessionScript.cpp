// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/sim/SessionScript.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>

#include "sim/DeviceLine.h"
#include "sim/SimOptions.h"
#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

using Tokens = std::vector<std::string>;

// Splits a line into words and "quoted" texts; nullopt (with why) for a broken quote.
std::optional<Tokens> Split(std::string_view line, std::string& why) {
  Tokens tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        token += line[i++];
      }
      tokens.push_back(token);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size() && !closed) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
      } else if (c != '\\') {
        token += c;
      } else if (i < line.size() && line[i] == 'x' && i + 2 < line.size()) {
        token += static_cast<char>(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16));
        i += 3;
      } else if (i < line.size()) {
        token += line[i++];
      }
    }
    if (!closed) {
      why = "unclosed quote";
      return std::nullopt;
    }
    if (i < line.size() && line[i] == '*') {
      std::size_t end = i + 1;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
        ++end;
      }
      const int times = std::stoi(std::string(line.substr(i + 1, end - i - 1)));
      std::string repeated;
      for (int k = 0; k < times; ++k) {
        repeated += token;
      }
      token = repeated;
      i = end;
    }
    tokens.push_back(token);
  }
  return tokens;
}

long long Number(const std::string& text) {
  return std::stoll(text, nullptr, 0);
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The request of a "> SEQ OP ARGS" line (tokens from OP on).
std::optional<Raw> RequestOf(const Tokens& t, std::string& why) {
  auto need = [&](std::size_t n) {
    if (t.size() != n) {
      why = t[0] + " takes " + std::to_string(n - 1) + " arguments";
      return false;
    }
    return true;
  };
  const std::string& op = t[0];
  if (op == "begin") {
    return RawOf(wire::BeginRequest{t.size() > 1 ? static_cast<int32_t>(Number(t[1])) : 1,
                                    "TI PPP PS/LINK"});
  }
  if (op == "end") {
    return RawOf(wire::EndRequest{});
  }
  if (op == "put-command" && (t.size() == 2 || need(3))) {
    wire::PutCommandRequest request = Unlock(t[1] == "-" ? "" : t[1]);
    request.command = t.size() > 2 ? static_cast<uint8_t>(Number(t[2])) : 0;
    return RawOf(request);
  }
  if (op == "get-sys-info" && need(3)) {
    wire::GetSysInfoRequest request{static_cast<int32_t>(Number(t[1])), {}};
    PutLE16(request.request, 0, static_cast<int16_t>(Number(t[2])));
    PutLE16(request.request, 2, 1);
    return RawOf(request);
  }
  if (op == "put-record" && need(6)) {
    return RawOf(wire::PutRecordRequest{
        static_cast<int32_t>(Number(t[1])), static_cast<int32_t>(Number(t[2])), 0,
        wire::CompactMemo{static_cast<uint8_t>(Number(t[3])), t[4], t[5]}});
  }
  if (op == "get-record" && need(3)) {
    return RawOf(wire::GetRecordRequest{static_cast<int32_t>(Number(t[1])),
                                        static_cast<int32_t>(Number(t[2]))});
  }
  if (op == "get-tags" && need(3)) {
    return RawOf(wire::GetTagsRequest{static_cast<int32_t>(Number(t[1])),
                                      static_cast<int16_t>(Number(t[2]))});
  }
  if (op == "put-tags" && t.size() >= 2) {
    wire::PutTagsRequest request{static_cast<int32_t>(Number(t[1])), {}};
    for (std::size_t i = 2; i < t.size(); ++i) {
      const std::size_t colon = t[i].find(':');
      request.tags.push_back({static_cast<int32_t>(Number(t[i].substr(0, colon))),
                              static_cast<int16_t>(Number(t[i].substr(colon + 1)))});
    }
    return RawOf(request);
  }
  if (op == "raw" && (t.size() == 2 || need(3))) {
    return Raw{static_cast<uint8_t>(Number(t[1])),
               t.size() > 2 ? FromHex(t[2]) : std::vector<uint8_t>{}};
  }
  if (why.empty()) {
    why = "unknown request '" + op + "'";
  }
  return std::nullopt;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Render(uint8_t op, const std::optional<DecodedAnswer>& answer, bool cached) {
  if (!answer) {
    return "nothing";
  }
  std::ostringstream out;
  const std::optional<wire::Response>& r = answer->response;
  if (!r) {
    out << "unreadable";
  } else if (r->refused) {
    out << "refused " << r->responseCode;
  } else {
    out << "done";
    if (op == static_cast<uint8_t>(wire::Op::GetSysInfo)) {
      out << " id " << r->recordId;
    } else if (op == static_cast<uint8_t>(wire::Op::GetRecord) && r->recordType == MemoRecordType) {
      out << " status " << r->status << " memo " << int{r->memo.category} << " "
          << Quoted(r->memo.title) << " body " << r->memo.body.size();
    } else if (op == static_cast<uint8_t>(wire::Op::GetRecord)) {
      out << " categories ";
      for (std::size_t k = 0; k < CategoryCount; ++k) {
        out << (k ? "," : "") << SlotOf(r->categories, k).Name();
      }
    } else if (op == static_cast<uint8_t>(wire::Op::GetTags)) {
      out << " tags";
      for (const TagEntry& tag : r->tags) {
        out << " " << tag.recordId << ":" << tag.state;
      }
    }
  }
  if (cached) {
    out << " (cached)";
  }
  return out.str();
}

}  // namespace

ReplayResult ReplaySession(const std::string& scriptText) {
  ReplayResult result;
  std::istringstream lines(scriptText);
  std::string line;
  int number = 0;
  std::optional<SimOptions> options;
  SimStore store;
  std::optional<OrganizerDevice> device;
  std::optional<DeviceLine> deviceLine;
  uint32_t session = TestSession;
  std::optional<std::string> pending;  // the rendered answer of the last request

  auto fail = [&](const std::string& why) {
    result.error = "line " + std::to_string(number) + ": " + why;
    return result;
  };
  auto start = [&](Tokens flags) {
    flags.insert(flags.begin(), {"--link", "replay"});
    const CommandLine parsed = ParseCommandLine(flags);
    if (!parsed.options) {
      return parsed.error;
    }
    options = *parsed.options;
    if (options->categories) {
      StoreState state = store.State();
      state.categories = *options->categories;
      (void)store.Commit(state);
    }
    device.emplace(store, options->conditions);
    deviceLine.emplace(*device, options->faults);
    return std::string();
  };

  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::string why;
    const auto tokens = Split(line, why);
    if (!tokens) {
      return fail(why);
    }
    if (tokens->empty()) {
      continue;
    }
    const std::string& head = (*tokens)[0];
    const Tokens rest(tokens->begin() + 1, tokens->end());
    if (head == "sim") {
      if (device) {
        return fail("sim must come before the first request");
      }
      if (const std::string problem = start(rest); !problem.empty()) {
        return fail(problem);
      }
    } else if (head == "session" && rest.size() == 1) {
      session = static_cast<uint32_t>(Number(rest[0]));
    } else if (head == ">" && rest.size() >= 2) {
      if (!device) {
        (void)start(Tokens{});
      }
      const auto request = RequestOf(Tokens(rest.begin() + 1, rest.end()), why);
      if (!request) {
        return fail(why);
      }
      const auto sequence = static_cast<uint16_t>(Number(rest[0]));
      const uint64_t executedBefore = deviceLine->RequestsExecuted();
      deviceLine->Receive(
          wire::EncodeFrame(wire::Header{session, sequence, request->op}, request->payload));
      std::vector<uint8_t> bytes;
      for (const OutByte& out : deviceLine->TakeOutgoing()) {
        bytes.push_back(out.byte);
      }
      const auto answer = bytes.empty() ? std::nullopt : DecodeAnswer(bytes);
      const bool cached = answer && deviceLine->RequestsExecuted() == executedBefore;
      pending = Render(request->op, answer, cached);
    } else if (head == "<") {
      if (!pending) {
        return fail("an answer without a request");
      }
      result.answers.push_back({number, line.substr(line.find('<') + 1), *pending});
      const std::size_t first = result.answers.back().expected.find_first_not_of(' ');
      result.answers.back().expected.erase(0, first);
      pending.reset();
    } else if (head == "=") {
      result.expectedStore.push_back(line.substr(line.find_first_not_of(" =")));
    } else {
      return fail("cannot read '" + line + "'");
    }
  }
  for (const auto& [id, memo] : store.State().memos) {
    result.actualStore.push_back(std::to_string(id) + " " + std::to_string(memo.category) + " " +
                                 Quoted(memo.title) + " " + std::to_string(memo.body.size()));
  }
  return result;
}

}  // namespace orlisk::sim
