// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The organizer link module: one shared core (the library and the reporter of the organizer's
// messages) and its parts
// by subject, each a class of its own over that core:
//
//   sessions    LinkSessions   OpenLinkSession, CloseLinkSession, ReadDeviceResponse,
//                              UnlockOrganizer (and ReadFailure, TryUnlock, which also tell
//                              a refusal from a call lost on the line)
//   categories  CategoryTable  LoadCategoryTable, CategoryName
//   upload      MemoUpload     SendMemo
//   memo list   MemoListCache  ResetPendingTags, RefreshMemoList, StepMemo, MarkForDeletion,
//                              UnmarkForDeletion
//
// It lives for the whole run. A panel is handed the parts it uses, never the module.

#include "link/CategoryTable.h"
#include "link/LinkCore.h"
#include "link/LinkSessions.h"
#include "link/MemoListCache.h"
#include "link/MemoUpload.h"
#include "link/tops.h"
#include "platform/MessageSink.h"
#include "platform/Progress.h"

namespace orlisk {

struct ViveZir {
  // organizerMessages shows the organizer's own messages (LinkCore); ports tells why the
  // library's TOPS_BeginSession failed (the serial client does); without it a session that does
  // not open says only that. advice is where the user is pointed to then.
  ViveZir(const TopsLibrary& library, MessageSink& organizerMessages,
          const PortDiagnosis& ports = NoPortDiagnosis(), PortAdvice advice = PortAdvice::Window)
      : core{library, organizerMessages, NoProgressShown(), ports, advice},
        sessions(core),
        categories(core),
        upload(core, sessions),
        memoList(core, sessions, categories) {}
  // progress is told how far long operations have come.
  ViveZir(const TopsLibrary& library, MessageSink& organizerMessages, Progress& progress,
          const PortDiagnosis& ports = NoPortDiagnosis(), PortAdvice advice = PortAdvice::Window)
      : core{library, organizerMessages, progress, ports, advice},
        sessions(core),
        categories(core),
        upload(core, sessions),
        memoList(core, sessions, categories) {}
  ViveZir(const ViveZir&) = delete;
  ViveZir& operator=(const ViveZir&) = delete;

  LinkCore core;
  LinkSessions sessions;
  CategoryTable categories;
  MemoUpload upload;
  MemoListCache memoList;
};

}  // namespace orlisk
