// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "lib/Lib.h"

#include <vector>

#include "lib/sub/Sub.h"
