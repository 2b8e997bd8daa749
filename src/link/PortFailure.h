// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Why a link session's port could not be opened, told apart so that the user can be told what
// to do. The nine library calls carry no such reason: TOPS_BeginSession answers 1 or 0 and
// nothing more. So the serial client keeps the failure of its last Begin, and the link module,
// given the client as its PortDiagnosis, hands it on as the result of OpenLinkSession; no other
// part of the program asks the client.

#include <string>

namespace orlisk {

enum class PortError {
  None,
  NoPort,        // no COM port is selected (port 0 or less)
  NoDevice,      // no such device, or no hardware behind the device node
  NoPermission,  // the user may not open the device
  InUse,         // another program holds the device (exclusive open or lock)
  NotTerminal,   // the path is no serial device: a regular file, a folder
  BadSettings,   // the device refused raw 8N1 at that rate, or the rate is not a standard one
  OpenFailed,    // open() failed for another reason; systemError says which
  NoAnswer,      // the device opened, but no organizer answered on it
};

struct PortFailure {
  PortError error = PortError::None;
  std::string device;  // the path that was opened
  // NoPermission: the group that owns the device when its members may read and write it, it
  // is not root's group and this process is not in it; empty otherwise.
  std::string group;
  int systemError = 0;  // OpenFailed: errno of open()
  int baud = 0;         // BadSettings: the rate asked for
};

// Where the advice of a detail is read: the window points to its Configuration panel, the
// command line to its own options.
enum class PortAdvice { Window, CommandLine };

// The line shown beneath "Could not open Avigo - Check connection!": the reason, naming the
// device, and what to do there. Empty for PortError::None. Built from the failure alone, so it
// never holds a password or anything the organizer sent.
[[nodiscard]] std::string PortFailureDetail(const PortFailure& failure,
                                            PortAdvice advice = PortAdvice::Window);

// Answers why the library's last TOPS_BeginSession failed.
class PortDiagnosis {
 public:
  virtual ~PortDiagnosis() = default;
  // The failure of the last TOPS_BeginSession; error None when it opened or failed in a way
  // that says nothing about the port (the organizer refused it).
  [[nodiscard]] virtual PortFailure LastPortFailure() const = 0;
};

// For a library that cannot tell: every failure is error None.
[[nodiscard]] const PortDiagnosis& NoPortDiagnosis();

}  // namespace orlisk
