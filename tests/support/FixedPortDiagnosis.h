// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include "link/PortFailure.h"

namespace orlisk::test {

// Reports whatever failure a test put into it; none at first.
class FixedPortDiagnosis : public PortDiagnosis {
 public:
  [[nodiscard]] PortFailure LastPortFailure() const override { return failure; }
  PortFailure failure;
};

}  // namespace orlisk::test
