// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "fuzz/AllocationMeter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace orlisk {
namespace {

// Keeps the block's size; as large as the strictest alignment plain new promises.
constexpr std::size_t Prefix = alignof(std::max_align_t);

std::atomic<bool> metering{false};
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) noexcept {
  if (size > static_cast<std::size_t>(-1) - Prefix) {
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + Prefix));
  if (block == nullptr) {
    return nullptr;
  }
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t now = held.fetch_add(size) + size;
  if (metering.load()) {
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  return block + Prefix;
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) {
    return;
  }
  unsigned char* block = static_cast<unsigned char*>(pointer) - Prefix;
  held.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
  void* pointer = Allocate(size);
  if (pointer == nullptr) {
    throw std::bad_alloc();
  }
  return pointer;
}

}  // namespace

AllocationMeter::AllocationMeter() : start_(held.load()) {
  peak.store(start_);
  metering.store(true);
}

AllocationMeter::~AllocationMeter() {
  metering.store(false);
}

std::size_t AllocationMeter::Peak() const {
  return peak.load() - start_;
}

}  // namespace orlisk

void* operator new(std::size_t size) {
  return orlisk::AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return orlisk::AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return orlisk::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return orlisk::Allocate(size);
}
void operator delete(void* pointer) noexcept {
  orlisk::Release(pointer);
}
void operator delete[](void* pointer) noexcept {
  orlisk::Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  orlisk::Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  orlisk::Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  orlisk::Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  orlisk::Release(pointer);
}
