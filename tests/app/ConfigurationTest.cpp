// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ConfigFrm.h"
#include "sim/harness/SimulatorProcess.h"
#include "tests/app/AppFixture.h"

using orlisk::test::AppFixture;

class ConfigurationTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsSitInTheirFrames_data();
  void controlsSitInTheirFrames();
  void openingFillsAndSelectsTheStoredPort_data();
  void openingFillsAndSelectsTheStoredPort();
  void portIsStoredWhenTheListLosesTheFocus();
  void leavingTheListWithNothingSelectedStoresPortZero();
  void firstOpeningSavesTheTrayOptionOnce();
  void enableAndDisableSetAndSaveTheOption();
  void passwordTakesEightCharactersShownAsStars();
  void deviceRowSitsBelowThePasswordFrame();
  void deviceRowShowsTheDeviceOfTheChosenPort();
  void deviceListOffersARunningSimulatorsLink();
};

namespace {

// The window shown and active, so that focus changes happen as on screen.
void ShowActive(AppFixture& app) {
  app.window->show();
  app.window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
}

void OpenConfiguration(AppFixture& app) {
  app.window->findChild<QAction*>(QStringLiteral("Configuration"))->trigger();
}

QString Stored(const AppFixture& app, const char* key) {
  const auto it = app.settings.values.find(std::string("Orlisk/Configuration/") + key);
  return it == app.settings.values.end() ? QStringLiteral("(missing)")
                                         : QString::fromStdString(it->second);
}

}  // namespace

void ConfigurationTest::controlsSitInTheirFrames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<QRect>("frameTwips");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("tooltip");
  auto row = [](const char* name, const char* frame, QRect frameTwips, QRect twips,
                const char* caption, const char* tooltip) {
    QTest::newRow(name) << QString(name) << QString(frame) << frameTwips << twips
                        << QString(caption) << QString(tooltip);
  };
  const QRect port{240, 360, 1455, 855};
  const QRect tray{1920, 360, 2655, 855};
  const QRect password{240, 1320, 3255, 975};
  row("ComCombo", "COM Port", port, {240, 360, 975, 315}, "", "Select your com port");
  row("EnableOpt", "System Tray", tray, {240, 360, 855, 255}, "Enable",
      "Enable icon in system tray");
  row("DisableOpt", "System Tray", tray, {1440, 360, 975, 255}, "Disable",
      "Disable icon in system tray");
  row("Password", "Password", password, {240, 360, 1935, 375}, "", "Enter the password here");
  row("Command9", "Password", password, {2400, 360, 615, 375}, "Clear", "Clears the password");
}

void ConfigurationTest::controlsSitInTheirFrames() {
  QFETCH(QString, name);
  QFETCH(QString, frame);
  QFETCH(QRect, frameTwips);
  QFETCH(QRect, twips);
  QFETCH(QString, caption);
  QFETCH(QString, tooltip);
  AppFixture app;
  app.Start();
  app.window->configuration();  // made, not opened
  auto* control = app.Find<QWidget>("ConfigFrm")->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  auto* box = qobject_cast<QGroupBox*>(control->parentWidget());
  QVERIFY(box != nullptr);
  QCOMPARE(box->title(), frame);
  QCOMPARE(box->parentWidget()->objectName(), QStringLiteral("ConfigFrm"));
  auto pixels = [](QRect t) {
    return QRect(t.x() / 15, t.y() / 15, t.width() / 15, t.height() / 15);
  };
  QCOMPARE(box->geometry(), pixels(frameTwips));
  QCOMPARE(control->geometry(), pixels(twips));
  QCOMPARE(control->toolTip(), tooltip);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QCOMPARE(button->text(), caption);
  }
}

void ConfigurationTest::openingFillsAndSelectsTheStoredPort_data() {
  QTest::addColumn<QString>("comPort");
  QTest::addColumn<int>("selected");
  QTest::newRow("port 2") << " 2" << 1;
  QTest::newRow("port 4") << " 4" << 3;
  QTest::newRow("port 0") << " 0" << -1;
  QTest::newRow("hand-edited port 7") << " 7" << -1;
  QTest::newRow("hand-edited port -3") << "-3" << -1;
}

void ConfigurationTest::openingFillsAndSelectsTheStoredPort() {
  QFETCH(QString, comPort);
  QFETCH(int, selected);
  const std::string stored = comPort.toStdString();
  AppFixture app(stored.c_str());
  app.Start();
  app.status.SetText(" left over");
  app.journal.Clear();
  OpenConfiguration(app);
  auto* ports = app.Find<QComboBox>("ComCombo");
  QCOMPARE(ports->count(), 4);
  for (int p = 0; p < 4; ++p) {
    QCOMPARE(ports->itemText(p), QString::number(p + 1));
  }
  QCOMPARE(ports->currentIndex(), selected);
  QVERIFY(!app.Find<QWidget>("ConfigFrm")->isHidden());
  QCOMPARE(app.Entries(), QStringList{"status: ''"});
  // Opening stores no port, not even one it cannot show.
  QCOMPARE(Stored(app, "ComPort"), comPort);
  // A second opening refills the list rather than adding to it.
  OpenConfiguration(app);
  QCOMPARE(ports->count(), 4);
}

void ConfigurationTest::portIsStoredWhenTheListLosesTheFocus() {
  AppFixture app(" 1");
  app.Start();
  ShowActive(app);
  OpenConfiguration(app);
  auto* ports = app.Find<QComboBox>("ComCombo");
  ports->setFocus();
  QTRY_VERIFY(ports->hasFocus());
  ports->setCurrentIndex(2);
  // Choosing stores nothing yet.
  QCOMPARE(app.window->state().PortNumber, 1);
  QCOMPARE(Stored(app, "ComPort"), QStringLiteral(" 1"));

  app.Find<QLineEdit>("Password")->setFocus();
  QTRY_COMPARE(app.window->state().PortNumber, 3);
  QCOMPARE(Stored(app, "ComPort"), QStringLiteral(" 3"));

  // Leaving it again without a change stores it again.
  app.settings.values.erase("Orlisk/Configuration/ComPort");
  ports->setFocus();
  QTRY_VERIFY(ports->hasFocus());
  app.Find<QLineEdit>("Password")->setFocus();
  QTRY_COMPARE(Stored(app, "ComPort"), QStringLiteral(" 3"));

  // Leaving the panel by the menu while the list has the focus stores it too.
  ports->setFocus();
  QTRY_VERIFY(ports->hasFocus());
  ports->setCurrentIndex(1);
  app.window->findChild<QAction*>(QStringLiteral("ListMemo"))->trigger();
  QTRY_COMPARE(app.window->state().PortNumber, 2);
  QCOMPARE(Stored(app, "ComPort"), QStringLiteral(" 2"));
}

void ConfigurationTest::leavingTheListWithNothingSelectedStoresPortZero() {
  AppFixture app(" 9");  // hand-edited: no entry to select
  app.Start();
  ShowActive(app);
  OpenConfiguration(app);
  auto* ports = app.Find<QComboBox>("ComCombo");
  QCOMPARE(ports->currentIndex(), -1);
  ports->setFocus();
  QTRY_VERIFY(ports->hasFocus());
  QCOMPARE(Stored(app, "ComPort"), QStringLiteral(" 9"));
  app.Find<QPushButton>("Command9")->setFocus();
  QTRY_COMPARE(Stored(app, "ComPort"), QStringLiteral(" 0"));
  QCOMPARE(app.window->state().PortNumber, 0);
}

void ConfigurationTest::firstOpeningSavesTheTrayOptionOnce() {
  AppFixture app;
  app.Start();
  QCOMPARE(Stored(app, "ShowSysTray"), QStringLiteral("(missing)"));
  QList<bool> switched;
  QObject::connect(app.window->configuration(), &orlisk::ConfigFrm::TrayOptionChanged,
                   [&](bool inTray) { switched << inTray; });
  auto* enable = app.Find<QRadioButton>("EnableOpt");
  auto* disable = app.Find<QRadioButton>("DisableOpt");
  QVERIFY(!enable->isChecked() && !disable->isChecked());

  OpenConfiguration(app);
  QVERIFY(disable->isChecked() && !enable->isChecked());
  QCOMPARE(Stored(app, "ShowSysTray"), QStringLiteral("NO"));
  QCOMPARE(switched, QList<bool>{false});

  // Already selected: a second opening runs no handler.
  app.settings.values.erase("Orlisk/Configuration/ShowSysTray");
  OpenConfiguration(app);
  QCOMPARE(Stored(app, "ShowSysTray"), QStringLiteral("(missing)"));
  QCOMPARE(switched, QList<bool>{false});
}

void ConfigurationTest::enableAndDisableSetAndSaveTheOption() {
  AppFixture app;
  app.settings.Write("Orlisk", "Configuration", "ShowSysTray", "YES");
  app.Start();
  orlisk::WindowState& state = app.window->state();
  QStringList seen;
  QObject::connect(app.window->configuration(), &orlisk::ConfigFrm::TrayOptionChanged,
                   [&](bool inTray) {
                     // The option is set before the icon is switched, and saved after.
                     seen << QStringLiteral("switch %1, option %2, stored %3")
                                 .arg(inTray)
                                 .arg(state.TrayOption)
                                 .arg(Stored(app, "ShowSysTray"));
                   });
  OpenConfiguration(app);
  QVERIFY(app.Find<QRadioButton>("EnableOpt")->isChecked());
  QTest::mouseClick(app.Find<QRadioButton>("DisableOpt"), Qt::LeftButton);
  QVERIFY(!state.TrayOption);
  QCOMPARE(Stored(app, "ShowSysTray"), QStringLiteral("NO"));
  QTest::mouseClick(app.Find<QRadioButton>("EnableOpt"), Qt::LeftButton);
  QVERIFY(state.TrayOption);
  QCOMPARE(Stored(app, "ShowSysTray"), QStringLiteral("YES"));
  const QStringList expected = {"switch 1, option 1, stored YES", "switch 0, option 0, stored YES",
                                "switch 1, option 1, stored NO"};
  QCOMPARE(seen, expected);
}

void ConfigurationTest::passwordTakesEightCharactersShownAsStars() {
  AppFixture app;
  app.Start();
  ShowActive(app);
  OpenConfiguration(app);
  auto* password = app.Find<QLineEdit>("Password");
  password->setFocus();
  QTest::keyClicks(password, QStringLiteral("abcdefghij"));
  QCOMPARE(password->text(), QStringLiteral("abcdefgh"));
  QCOMPARE(password->displayText(), QStringLiteral("********"));
  QCOMPARE(app.window->configuration()->Password(), std::string("abcdefgh"));
  // Nothing of it reaches the settings, whatever else was stored meanwhile.
  app.Find<QComboBox>("ComCombo")->setFocus();
  QTest::mouseClick(app.Find<QRadioButton>("EnableOpt"), Qt::LeftButton);
  for (const auto& [key, value] : app.settings.values) {
    QVERIFY2(value.find("abc") == std::string::npos, key.c_str());
  }
  app.Click("Command9");
  QCOMPARE(password->text(), QString());
  QCOMPARE(app.window->configuration()->Password(), std::string());
}

void ConfigurationTest::deviceRowSitsBelowThePasswordFrame() {
  AppFixture app;
  app.Start();
  app.window->configuration();  // made, not opened
  auto* panel = app.Find<QWidget>("ConfigFrm");
  auto* row = panel->findChild<QWidget*>(QStringLiteral("PortDeviceRow"));
  QVERIFY(row != nullptr);
  QCOMPARE(row->parentWidget(), panel);
  QCOMPARE(row->geometry(), QRect(240 / 15, 2400 / 15, 4455 / 15, 375 / 15));
  // Below the "Password" frame (240, 1320, 3255 x 975) and inside the panel (4935 x 3015).
  QVERIFY(row->geometry().top() > (1320 + 975) / 15);
  QVERIFY(row->geometry().bottom() < 3015 / 15);
  QVERIFY(row->geometry().right() < 4935 / 15);
}

void ConfigurationTest::deviceRowShowsTheDeviceOfTheChosenPort() {
  AppFixture app(" 2");
  app.settings.Write("Orlisk", "Ports", "COM2", "/tmp/sim link/COM2");
  app.Start();
  ShowActive(app);
  OpenConfiguration(app);
  auto* label = app.Find<QLabel>("PortDeviceLbl");
  auto* device = app.Find<QComboBox>("PortDeviceCombo");
  QCOMPARE(label->text(), QStringLiteral("COM2 device"));
  QCOMPARE(device->currentText(), QStringLiteral("/tmp/sim link/COM2"));

  // Choosing another port shows its device before the port is stored.
  app.Find<QComboBox>("ComCombo")->setCurrentIndex(0);
  QCOMPARE(label->text(), QStringLiteral("COM1 device"));
  QCOMPARE(device->currentText(), QString());
  QCOMPARE(device->lineEdit()->placeholderText(), QStringLiteral("/dev/ttyS0"));

  // A device typed for it is stored when the box loses the focus.
  device->setFocus();
  QTRY_VERIFY(device->hasFocus());
  QTest::keyClicks(device->lineEdit(), "/dev/ttyACM0");
  app.Find<QLineEdit>("Password")->setFocus();
  QTRY_COMPARE(app.settings.Read("Orlisk", "Ports", "COM1"), std::string("/dev/ttyACM0"));
  QCOMPARE(app.settings.Read("Orlisk", "Ports", "COM2"), std::string("/tmp/sim link/COM2"));
}

void ConfigurationTest::deviceListOffersARunningSimulatorsLink() {
  // The user's runtime folder, where a simulator announces its link, of this test alone.
  QTemporaryDir runtime;
  QVERIFY(runtime.isValid());
  const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
  const bool runtimeWasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  const auto restore = qScopeGuard([&] {
    if (runtimeWasSet) {
      qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
  });
  const std::filesystem::path folder = runtime.path().toStdString();
  const std::string link = (folder / "avigo").string();
  auto simulator =
      orlisk::sim::StartReadySimulator(folder, link, (folder / "store").string(), 0, "the test");
  QVERIFY(simulator != nullptr);

  AppFixture app(" 1");
  app.Start();
  ShowActive(app);
  OpenConfiguration(app);
  auto* device = app.Find<QComboBox>("PortDeviceCombo");
  const auto items = [device] {
    QStringList list;
    for (int i = 0; i < device->count(); ++i) {
      list << device->itemText(i);
    }
    return list;
  };
  // Beside the serial devices, last; choosing it makes it the port's device.
  QCOMPARE(items().count(QString::fromStdString(link)), 1);
  QCOMPARE(items().last(), QString::fromStdString(link));
  device->setFocus();
  QTRY_VERIFY(device->hasFocus());
  device->setCurrentIndex(device->count() - 1);
  app.Find<QLineEdit>("Password")->setFocus();
  QTRY_COMPARE(app.settings.Read("Orlisk", "Ports", "COM1"), link);

  // Once it has ended, the panel no longer offers it.
  QCOMPARE(simulator->Stop(), std::optional<int>(0));
  OpenConfiguration(app);
  QVERIFY2(!items().contains(QString::fromStdString(link)), qPrintable(items().join(' ')));
}

QTEST_MAIN(ConfigurationTest)
#include "ConfigurationTest.moc"
