// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/NotifyIconData.h"

#include <algorithm>

#include "base/Fields.h"

namespace orlisk {

NotifyIconRecord EncodeNotifyIconData(const NotifyIconData& data) {
  FieldWriter writer;
  writer.U32(data.cbSize);
  writer.U32(data.hWnd);
  writer.U32(data.uID);
  writer.U32(data.uFlags);
  writer.U32(data.uCallbackMessage);
  writer.U32(data.hIcon);
  writer.Bytes(data.szTip.data(), data.szTip.size());
  NotifyIconRecord record{};
  const auto bytes = writer.View();
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

NotifyIconData DecodeNotifyIconData(const NotifyIconRecord& record) {
  FieldReader reader(record);
  NotifyIconData data;
  data.cbSize = reader.U32();
  data.hWnd = reader.U32();
  data.uID = reader.U32();
  data.uFlags = reader.U32();
  data.uCallbackMessage = reader.U32();
  data.hIcon = reader.U32();
  // A fixed-size array: every read fits, so the reader cannot fail.
  reader.Copy(data.szTip.data(), data.szTip.size());
  return data;
}

}  // namespace orlisk
