// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/serial/SerialTops.h"

#include <random>
#include <utility>

#include "link/serial/Clock.h"
#include "link/serial/SerialPort.h"
#include "link/serial/TopsClient.h"

namespace orlisk {

struct SerialTops::Impl {
  explicit Impl(SerialOptions chosen)
      : options(std::move(chosen)),
        client({clock, [this](int32_t port) { return OpenPort(port); },
                [this]() { return static_cast<uint32_t>(random()); }, options.baud}),
        library(client.Bind()) {
    library.TOPS_BeginSession = [this, begin = std::move(library.TOPS_BeginSession)](
                                    int32_t port, int32_t mode, char* linkName) {
      return BeginSession(begin, port, mode, linkName);
    };
  }

  std::unique_ptr<ByteStream> OpenPort(int32_t port) {
    const std::string device = DevicePathFor(port, options.configuredDevice);
    SerialPort::Opened opened = SerialPort::Open(device, options.baud, clock);
    lastFailure = opened.failure;
    if (opened.port) {
      openedDevice = device;
    }
    return std::move(opened.port);
  }

  // The client's Begin, remembering why it failed.
  int32_t BeginSession(const std::function<int32_t(int32_t, int32_t, char*)>& begin, int32_t port,
                       int32_t mode, char* linkName) {
    lastFailure = {};
    if (port <= 0) {
      lastFailure.error = PortError::NoPort;
    }
    openedDevice.clear();
    const int32_t result = begin(port, mode, linkName);
    int32_t reserved = 0;
    int32_t code = 0;
    const bool refused = client.GetUnexpectedResponse(&reserved, &code) == 1;
    if (result == 1 || refused) {
      lastFailure = {};
    } else if (!openedDevice.empty()) {
      lastFailure.error = PortError::NoAnswer;
      lastFailure.device = openedDevice;
    }
    return result;
  }

  SerialOptions options;
  SteadyClock clock;
  std::random_device random;
  TopsClient client;
  TopsLibrary library;
  PortFailure lastFailure;
  std::string openedDevice;  // set when this Begin's port opened
};

SerialTops::SerialTops(SerialOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SerialTops::~SerialTops() = default;

const TopsLibrary& SerialTops::Library() const {
  return impl_->library;
}

PortFailure SerialTops::LastPortFailure() const {
  return impl_->lastFailure;
}

std::string DevicePathFor(int port, const std::function<std::string(int port)>& configured) {
  if (configured) {
    std::string device = configured(port);
    if (!device.empty()) {
      return device;
    }
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace orlisk
