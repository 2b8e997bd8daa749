#pragma once
#include "link/PortFailure.h"
#include "link/ViveZir.h"
#include "platform/MessageSink.h"
#include "platform/Pointer.h"
#include "platform/SettingsStore.h"
#include "platform/StatusLine.h"

namespace orlisk {

// What the window's handlers act through: the platform, the organizer link, and why the
// link's last session could not be opened.
struct AppServices {
  MessageSink& messages;
  Pointer& pointer;
  StatusLine& status;
  SettingsStore& settings;
  ViveZir& link;
  const PortDiagnosis& ports;
};

// Settings are kept under this application and section.
inline constexpr const char* SettingsApplication = "Orlisk";
inline constexpr const char* SettingsSection = "Configuration";

}  // namespace orlisk
