// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The device row of the configuration panel over an in-memory settings store: what it shows
// for a COM port, and what it stores when the box loses the focus.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "app/PortDeviceRow.h"
#include "support/RecordingPlatform.h"

using orlisk::PortDeviceRow;
using orlisk::test::MemorySettingsStore;

namespace {

const std::vector<std::string> Present = {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
                                          "/dev/ttyUSB0", "/dev/ttyS0"};

// The row on a window with one other control to move the focus to.
struct Host {
  MemorySettingsStore settings;
  int listings = 0;
  QWidget window;
  PortDeviceRow* row;
  QLineEdit* elsewhere;

  Host() {
    row = new PortDeviceRow(
        settings,
        [this] {
          ++listings;
          return Present;
        },
        &window);
    elsewhere = new QLineEdit(&window);
    elsewhere->move(0, 40);
  }
  // Shows the window and makes it the active one, so that focus changes happen.
  [[nodiscard]] bool Show() {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
  }
  QComboBox* Box() const { return row->findChild<QComboBox*>("PortDeviceCombo"); }
  QString Label() const { return row->findChild<QLabel*>("PortDeviceLbl")->text(); }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < Box()->count(); ++i) {
      items << Box()->itemText(i);
    }
    return items;
  }
  std::string Stored(int port) const {
    const auto it = settings.values.find("Orlisk/Ports/COM" + std::to_string(port));
    return it == settings.values.end() ? "<none>" : it->second;
  }
  // Types into the box while it has the focus.
  void Type(const QString& text) {
    Box()->setFocus(Qt::TabFocusReason);
    Box()->lineEdit()->selectAll();
    QTest::keyClicks(Box()->lineEdit(), text);
  }
  void LeaveBox() { elsewhere->setFocus(Qt::TabFocusReason); }
};

}  // namespace

class PortDeviceRowTest : public QObject {
  Q_OBJECT

 private slots:
  void fillOffersTheDevicesAndShowsThePortsDevice();
  void choosingAnotherPortShowsItsDevice();
  void typedDeviceIsStoredOnlyWhenTheBoxLosesTheFocus();
  void chosenDeviceIsStoredOnFocusOut();
  void emptyBoxRemovesTheKey();
  void noPortSelectedStoresNothing();
};

void PortDeviceRowTest::fillOffersTheDevicesAndShowsThePortsDevice() {
  Host host;
  host.settings.Write("Orlisk", "Ports", "COM1", "/home/me/.local/share/Orlisk/COM1");
  host.row->Fill(1);
  QCOMPARE(host.listings, 1);
  QCOMPARE(host.Items(), QStringList({"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
                                      "/dev/ttyUSB0", "/dev/ttyS0"}));
  QCOMPARE(host.Label(), QStringLiteral("COM1 device"));
  QCOMPARE(host.Box()->currentText(), QStringLiteral("/home/me/.local/share/Orlisk/COM1"));
  QVERIFY(host.Box()->isEnabled());
}

void PortDeviceRowTest::choosingAnotherPortShowsItsDevice() {
  Host host;
  host.settings.Write("Orlisk", "Ports", "COM1", "/dev/ttyUSB0");
  host.row->Fill(1);
  host.row->ShowPort(3);
  QCOMPARE(host.Label(), QStringLiteral("COM3 device"));
  // Unset: the box is empty and shows the default it opens.
  QCOMPARE(host.Box()->currentText(), QString());
  QCOMPARE(host.Box()->lineEdit()->placeholderText(), QStringLiteral("/dev/ttyS2"));
  QCOMPARE(host.listings, 1);  // the list is read when the panel opens, not per port
  host.row->ShowPort(1);
  QCOMPARE(host.Box()->currentText(), QStringLiteral("/dev/ttyUSB0"));
}

void PortDeviceRowTest::typedDeviceIsStoredOnlyWhenTheBoxLosesTheFocus() {
  Host host;
  QVERIFY(host.Show());
  host.row->Fill(2);
  // A path that INI text would garble if written by hand: comma, semicolon, backslash, blank.
  host.Type("/tmp/a,b;c\\d e");
  QCOMPARE(host.Stored(2), std::string("<none>"));
  host.LeaveBox();
  QCOMPARE(host.Stored(2), std::string("/tmp/a,b;c\\d e"));
  QCOMPARE(host.Stored(1), std::string("<none>"));
}

void PortDeviceRowTest::chosenDeviceIsStoredOnFocusOut() {
  Host host;
  QVERIFY(host.Show());
  host.row->Fill(1);
  host.Box()->setFocus(Qt::TabFocusReason);
  host.Box()->setCurrentIndex(1);
  host.LeaveBox();
  QCOMPARE(host.Stored(1), std::string("/dev/ttyUSB0"));
}

void PortDeviceRowTest::emptyBoxRemovesTheKey() {
  Host host;
  QVERIFY(host.Show());
  host.settings.Write("Orlisk", "Ports", "COM1", "/dev/ttyUSB0");
  host.row->Fill(1);
  host.Box()->setFocus(Qt::TabFocusReason);
  host.Box()->clearEditText();
  host.LeaveBox();
  QCOMPARE(host.Stored(1), std::string("<none>"));
}

void PortDeviceRowTest::noPortSelectedStoresNothing() {
  Host host;
  host.row->Fill(0);
  QCOMPARE(host.Label(), QStringLiteral("COM device"));
  QVERIFY(!host.Box()->isEnabled());
  host.row->StoreDevice();
  QVERIFY(host.settings.values.empty());
}

QTEST_MAIN(PortDeviceRowTest)
#include "PortDeviceRowTest.moc"
