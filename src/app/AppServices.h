#pragma once
#include "app/WorkGate.h"
#include "link/ViveZir.h"
#include "platform/Browser.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "platform/Pointer.h"
#include "platform/SettingsStore.h"
#include "platform/StatusLine.h"

namespace orlisk {

// What the window's handlers act through: the platform and the organizer link, and the gate
// that keeps browser events out of organizer work.
struct AppServices {
  MessageSink& messages;
  Pointer& pointer;
  StatusLine& status;
  SettingsStore& settings;
  ViveZir& link;
  FileDialog& fileDialog;  // one dialog for the whole window
  Browser& browser;
  WorkGate& gate;
};

// Settings are kept under this application and section.
inline constexpr const char* SettingsApplication = "Orlisk";
inline constexpr const char* SettingsSection = "Configuration";

}  // namespace orlisk
