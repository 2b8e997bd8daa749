// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "AppFixture.h"      // refused
#include "app/AppFixture.h"  // refused
#include "tests/app/AppFixture.h"

#include "AppTest.moc"
