// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <string>

namespace orlisk {

// The organizer's password for this run, as organizer text (one byte a character: the organizer
// matches it byte for byte). Whoever learns it (the configuration panel's box, the command
// line's password file) puts it here; whoever opens a locked organizer reads it from here. It is
// never logged nor stored, and every copy it drops is overwritten before it is freed.
class Credentials {
 public:
  Credentials() = default;
  ~Credentials() { Clear(); }
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;

  // Takes organizerText as the password, overwriting and emptying it where it was.
  void Take(std::string& organizerText);
  // Forgets the password: none is given from now on.
  void Clear();

  // The password; empty when none is known.
  [[nodiscard]] const std::string& Password() const { return password_; }
  [[nodiscard]] bool Empty() const { return password_.empty(); }

 private:
  std::string password_;
};

}  // namespace orlisk
