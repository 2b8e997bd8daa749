// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "Lib.h"  // refused

#include <vector>

#include "../lib/Lib.h"  // refused
#include "./Lib.h"       // refused
#include "lib/Lib.h"
#include "lib/Sub.h"         // refused
#include "lib/sub/../Lib.h"  // refused
#include "lib/sub/Sub.h"
