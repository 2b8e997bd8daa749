// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The nine TOPS_ calls over whatever byte stream a port opens to: the session (its id, the
// sequence numbers, the dead line), the organizer's kept response code, and the translation
// between the callers' fixed-layout buffers and the wire messages. SerialTops binds it to real
// serial ports and the system clock; tests bind it to a scripted device and a fake clock.
//
// Every call follows the contract of tops.h: 1 on success, 0 on failure; outputs are written
// only on success and never past the record sizes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/serial/ByteStream.h"
#include "link/serial/Clock.h"
#include "link/serial/Transport.h"
#include "link/tops.h"
#include "link/wire/WireProtocol.h"

namespace orlisk {

// Opens the line to COM port n (n >= 1); null when it cannot be opened.
using PortOpener = std::function<std::unique_ptr<ByteStream>(int32_t port)>;
// A random 32-bit number for the next session id.
using SessionIdSource = std::function<uint32_t()>;

struct TopsClientSetup {
  const Clock& clock;
  PortOpener openPort;
  SessionIdSource nextSessionId;
  int baud = timing::DefaultBaud;
};

class TopsClient {
 public:
  explicit TopsClient(TopsClientSetup setup);
  TopsClient(const TopsClient&) = delete;
  TopsClient& operator=(const TopsClient&) = delete;

  [[nodiscard]] int32_t BeginSession(int32_t port, int32_t mode, const char* linkName);
  int32_t EndSession();
  [[nodiscard]] int32_t GetUnexpectedResponse(int32_t* reserved, int32_t* responseCode) const;
  [[nodiscard]] int32_t PutCommand(int32_t command, const uint8_t* passwordBlock);
  [[nodiscard]] int32_t GetSysInfo(int32_t infoCode, const uint8_t* request, int32_t* recordId);
  [[nodiscard]] int32_t PutRecord(int32_t recordType, int32_t recordId, int32_t flags,
                                  const uint8_t* record);
  [[nodiscard]] int32_t GetRecord(int32_t recordType, int32_t recordId, int32_t* status,
                                  uint8_t* record);
  [[nodiscard]] int32_t GetTags(int32_t recordType, int16_t flags, int16_t* count,
                                uint8_t* tagTable);
  [[nodiscard]] int32_t PutTags(int32_t recordType, int16_t count, const uint8_t* tagList);

  // The table of the nine calls, bound to this client (which must outlive it).
  [[nodiscard]] TopsLibrary Bind();

  [[nodiscard]] bool SessionOpen() const { return stream_ != nullptr; }
  // The session gave up on the line; its calls fail without touching it until End or Begin.
  [[nodiscard]] bool SessionDead() const { return dead_; }
  [[nodiscard]] uint32_t SessionId() const { return session_; }

 private:
  // Sends request in the open session and returns the answer when the organizer carried it
  // out. A refusal keeps its code; giving up on the line marks the session dead.
  [[nodiscard]] std::optional<wire::Response> Call(const wire::Request& request);
  [[nodiscard]] bool Usable() const { return stream_ != nullptr && !dead_; }
  [[nodiscard]] uint32_t FreshSessionId();
  void CloseSession();

  const Clock& clock_;
  PortOpener openPort_;
  SessionIdSource nextSessionId_;
  int baud_;

  std::unique_ptr<ByteStream> stream_;
  std::optional<Transport> transport_;
  uint32_t session_ = 0;
  uint16_t sequence_ = 0;  // the next request's
  bool dead_ = false;
  std::optional<int32_t> keptCode_;
};

}  // namespace orlisk
