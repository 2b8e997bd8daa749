// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "import/DocWordApplication.h"

#include <new>

#include "import/FileBytes.h"

namespace orlisk {

namespace {

Failure Fail(WordFailure failure) {
  return Failure{ErrorKind::Unreadable, std::string(WordFailureReason(failure))};
}

}  // namespace

Status DocWordApplication::Start() {
  started_ = true;
  document_.reset();
  return {};
}

Status DocWordApplication::Open(std::string_view fileName) {
  if (!started_) {
    return Fail(WordFailure::Unreadable);
  }
  // The reader holds a bounded multiple of the file; a file too large for the memory left is
  // one that cannot be read.
  try {
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(fileName);
    if (!bytes) {
      return Fail(WordFailure::Unreadable);
    }
    WordText result = ReadWordMainText(*bytes);
    if (result.failure != WordFailure::None) {
      return Fail(result.failure);
    }
    document_ = std::move(result.text);
  } catch (const std::bad_alloc&) {
    return Fail(WordFailure::Unreadable);
  }
  return {};
}

Result<std::u16string> DocWordApplication::MainText() {
  if (!document_) {
    return Fail(WordFailure::Unreadable);
  }
  try {
    return *document_;
  } catch (const std::bad_alloc&) {
    return Fail(WordFailure::Unreadable);
  }
}

Status DocWordApplication::Close() {
  document_.reset();
  return {};
}

Status DocWordApplication::Quit() {
  started_ = false;
  return {};
}

void DocWordApplication::Release() {
  document_.reset();
  started_ = false;
}

}  // namespace orlisk
