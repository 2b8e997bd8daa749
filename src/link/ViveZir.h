#pragma once
// The organizer link module: one shared core (the library and the message sink) and its parts
// by subject, each a class of its own over that core:
//
//   sessions    LinkSessions   OpenLinkSession, CloseLinkSession, ReadDeviceResponse,
//                              UnlockOrganizer
//   categories  CategoryTable  LoadCategoryTable, CategoryName
//   upload      MemoUpload     SendMemo
//
// It lives for the whole run. A panel is handed the parts it uses, never the module.

#include "link/CategoryTable.h"
#include "link/LinkCore.h"
#include "link/LinkSessions.h"
#include "link/MemoUpload.h"
#include "link/tops.h"
#include "platform/MessageSink.h"
#include "platform/Progress.h"

namespace orlisk {

struct ViveZir {
  // Without a window: progress goes nowhere.
  ViveZir(const TopsLibrary& library, MessageSink& messages)
      : ViveZir(library, messages, noProgress) {}
  ViveZir(const TopsLibrary& library, MessageSink& messages, Progress& progress)
      : core{library, messages, progress},
        sessions(core),
        categories(core),
        upload(core, sessions) {}
  ViveZir(const ViveZir&) = delete;
  ViveZir& operator=(const ViveZir&) = delete;

  NoProgress noProgress;
  LinkCore core;
  LinkSessions sessions;
  CategoryTable categories;
  MemoUpload upload;
  // The memo list cache joins here, over core, sessions and categories.
};

}  // namespace orlisk
