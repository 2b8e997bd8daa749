// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A TopsLibrary that writes every call to a journal, in order, before handing it on:
//
//   TOPS_BeginSession(port, mode, 'link name')     TOPS_EndSession()
//   TOPS_GetUnexpectedResponse()                   TOPS_PutCommand(command)
//   TOPS_GetSysInfo(info code, size record size)   TOPS_GetRecord(type, id)
//   TOPS_PutRecord(type, id, flags, 'title', body length)
//   TOPS_GetTags(type, flags)                      TOPS_PutTags(type, count: id=state ...)
//
// The password block is never written down.

#include "link/tops.h"
#include "support/Journal.h"

namespace orlisk::test {

// The calls of inner, journaled; inner and journal must outlive the table.
[[nodiscard]] TopsLibrary JournalingTops(const TopsLibrary& inner, Journal& journal);

}  // namespace orlisk::test
