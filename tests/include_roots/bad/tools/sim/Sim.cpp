// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "Sim.h"  // refused

#include "harness/Sim.h"  // refused
#include "sim/Sim.h"
