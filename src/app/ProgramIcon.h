#pragma once
#include <QIcon>

namespace orlisk {

// The program's icon, 32 x 32 (16 colours) up to 256 x 256, for the window, the About box and
// the desktop.
[[nodiscard]] QIcon ProgramIcon();

// The 32 x 32 image in 16 colours that the tray icon shows.
inline constexpr const char* TrayIconImage = ":/icons/orlisk-32.png";

}  // namespace orlisk
