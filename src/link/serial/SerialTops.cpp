#include "link/serial/SerialTops.h"

#include <random>
#include <utility>

#include "link/serial/Clock.h"
#include "link/serial/SerialPort.h"
#include "link/serial/TopsClient.h"

namespace orlisk {

struct SerialTops::Impl {
  explicit Impl(SerialOptions options)
      : options(std::move(options)),
        client({clock,
                [this](int32_t port) -> std::unique_ptr<ByteStream> {
                  return SerialPort::Open(DevicePathFor(port, this->options.configuredDevice),
                                          this->options.baud, clock)
                      .port;
                },
                [this]() { return static_cast<uint32_t>(random()); }, this->options.baud}),
        library(client.Bind()) {}

  SerialOptions options;
  SteadyClock clock;
  std::random_device random;
  TopsClient client;
  TopsLibrary library;
};

SerialTops::SerialTops(SerialOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SerialTops::~SerialTops() = default;

const TopsLibrary& SerialTops::Library() const {
  return impl_->library;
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
