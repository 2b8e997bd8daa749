// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "lib/Lib.h"
#include "sim/Sim.h"
#include "tests/app/AppFixture.h"

#include "AppTest.moc"
