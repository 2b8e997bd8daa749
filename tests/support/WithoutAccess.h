// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Runs a check as a user who may not open a file the test has closed with CloseToAll: as
// root, in a forked child that drops to the user 'nobody' (root opens everything); as anyone
// else, right here, because a file's owner is held to its owner bits too.

#include <functional>
#include <optional>
#include <string>

namespace orlisk::test {

// Leaves only the group's read and write bits on path; false when it cannot.
[[nodiscard]] bool CloseToAll(const std::string& path);

struct WithoutAccessRun {
  std::optional<std::string> result;  // what check returned; empty when it could not run
  std::string whyNot;                 // then, why (for GTEST_SKIP / QSKIP)
};

// check runs once, without access; it must not touch anything the parent shares with threads
// of its own (it may run in a forked child). Its result travels back as text.
[[nodiscard]] WithoutAccessRun RunWithoutAccess(const std::function<std::string()>& check);

}  // namespace orlisk::test
