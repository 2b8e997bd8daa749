// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QIcon>
#include <QString>

namespace orlisk {

// The program's icon, 32 x 32 (16 colours) up to 256 x 256, for the window, the About box and
// the desktop.
[[nodiscard]] QIcon ProgramIcon();

// The 32 x 32 image in 16 colours that the tray icon shows.
inline constexpr const char* TrayIconImage = ":/icons/orlisk-32.png";

// An icon of one picture file, read the first time it is drawn or measured rather than when it
// is made: the first picture read finds Qt's image readers, which costs a start-up the
// milliseconds of loading them for a control that may never be shown.
[[nodiscard]] QIcon PictureIcon(const QString& file);

}  // namespace orlisk
