// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Counts the heap the program holds through operator new while a meter is alive, and the most
// it held at once. Linking AllocationMeter.cpp replaces the global operator new and delete of
// the whole program (each block carries its size in front of it); only one meter at a time.

#include <cstddef>

namespace orlisk {

class AllocationMeter {
 public:
  AllocationMeter();
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  // The most bytes held at once since the meter started, above what was held then.
  [[nodiscard]] std::size_t Peak() const;

 private:
  std::size_t start_;
};

}  // namespace orlisk
