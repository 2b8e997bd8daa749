// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QFont>

namespace orlisk {

// The fixed-pitch font of memo titles and bodies: Courier New 8.25 pt, or a metric-compatible
// monospace font where it is not installed.
QFont MemoFont();

// The window's default font: MS Sans Serif 8 pt, or a metric-compatible sans-serif font.
QFont WindowFont();

}  // namespace orlisk
