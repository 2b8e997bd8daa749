// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The device list from a fake /dev and /sys: which nodes count and in which order.

#include "link/serial/SerialDevices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace orlisk {
namespace {

namespace fs = std::filesystem;

class SerialDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlisk-devices-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = pattern;
    roots_ = {top_ / "dev", top_ / "sys"};
    fs::create_directories(roots_.dev / "serial" / "by-id");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }

  // A stand-in for a device node; the list never opens it.
  void Node(const std::string& name) { std::ofstream(roots_.dev / name) << ""; }
  void StableName(const std::string& name, const std::string& target) {
    fs::create_symlink("../../" + target, roots_.dev / "serial" / "by-id" / name);
  }
  // sysfs for a ttyS: a device link, and a UART type unless empty.
  void SysTty(const std::string& name, const std::string& type) {
    const fs::path tty = roots_.sys / "class" / "tty" / name;
    fs::create_directories(roots_.sys / "devices" / name);
    fs::create_directories(tty);
    fs::create_directory_symlink(roots_.sys / "devices" / name, tty / "device");
    if (!type.empty()) {
      std::ofstream(tty / "type") << type << "\n";
    }
  }
  [[nodiscard]] std::string Dev(const std::string& name) const {
    return (roots_.dev / name).string();
  }

  fs::path top_;
  DeviceRoots roots_;
};

TEST_F(SerialDevicesTest, StableNamesThenUsbAcmAndTtySWithAPortBehind) {
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM0", "ttyS0", "ttyS1", "ttyS2",
                           "ttyS3", "tty0", "ttyprintk", "console", "ttyUSBx", "ttyACM"}) {
    Node(name);
  }
  StableName("usb-FTDI_FT232R_USB_UART_A1-if00-port0", "ttyUSB0");
  StableName("usb-Arduino_Uno_85-if00", "ttyACM0");
  StableName("usb-Unplugged_Cable-if00-port0", "ttyUSB7");  // its device is gone
  SysTty("ttyS0", "4");                                     // a 16550A
  SysTty("ttyS1", "0");  // a placeholder the kernel made without a UART
  SysTty("ttyS3", "");   // a driver that does not say its type
  // ttyS2 has no sysfs entry at all.

  const std::vector<std::string> expected = {
      Dev("serial/by-id/usb-Arduino_Uno_85-if00"),
      Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"),
      Dev("ttyUSB0"),
      Dev("ttyUSB2"),
      Dev("ttyUSB10"),
      Dev("ttyACM0"),
      Dev("ttyS0"),
      Dev("ttyS3"),
  };
  EXPECT_EQ(ListSerialDevices(roots_), expected);
}

TEST_F(SerialDevicesTest, NoSerialFoldersGiveAnEmptyList) {
  fs::remove_all(roots_.dev);
  EXPECT_TRUE(ListSerialDevices(roots_).empty());
  fs::create_directories(roots_.dev);
  Node("ttyS0");  // no sysfs: nothing says a port is there
  EXPECT_TRUE(ListSerialDevices(roots_).empty());
}

}  // namespace
}  // namespace orlisk
