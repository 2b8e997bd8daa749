#pragma once
#include "app/OrganizerWork.h"
#include "link/ViveZir.h"
#include "platform/MessageSink.h"
#include "platform/Pointer.h"
#include "platform/SettingsStore.h"
#include "platform/StatusLine.h"

namespace orlisk {

// What the window's handlers act through: the platform and the organizer link.
struct AppServices {
  MessageSink& messages;
  Pointer& pointer;
  StatusLine& status;
  SettingsStore& settings;
  ViveZir& link;
  OrganizerWork& work;
};

// Settings are kept under this application and section.
inline constexpr const char* SettingsApplication = "Orlisk";
inline constexpr const char* SettingsSection = "Configuration";

}  // namespace orlisk
