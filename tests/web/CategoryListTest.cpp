// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Categories on the composer and on the web panel: the two lists of the organizer's names,
// filled by one command each, with the same steps.

#include <QtTest>

#include "tests/web/WebFixture.h"

using orlisk::test::BeginCall;
using orlisk::test::NoLinkOnPort;
using orlisk::test::WebFixture;

namespace {

const QStringList Names = {"Unfiled", "Work", "Home", "Ideas", "ToDo", "Travel", "Shop", "Misc"};

QStringList ItemsOf(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) {
    items << list->itemText(i);
  }
  return items;
}

}  // namespace

class CategoryListTest : public QObject {
  Q_OBJECT

 private slots:
  void categories_data();
  void categories();
};

void CategoryListTest::categories_data() {
  QTest::addColumn<bool>("web");
  QTest::addColumn<bool>("linkDown");
  QTest::addColumn<QStringList>("expected");
  const QStringList loading = {"pointer: busy", "status: ' Loading categories'"};
  const QStringList filled =
      loading + QStringList{BeginCall(4), "TOPS_GetRecord(32772, 1)", "TOPS_EndSession()",
                            "pointer: default", "status: ''"};
  QTest::newRow("composer fills the list") << false << false << filled;
  QTest::newRow("web panel fills its list") << true << false << filled;
  QTest::newRow("composer keeps the list when the link cannot open")
      << false << true << loading + NoLinkOnPort(1);
  QTest::newRow("web panel keeps its list when the link cannot open")
      << true << true << loading + NoLinkOnPort(1);
}

void CategoryListTest::categories() {
  QFETCH(bool, web);
  QFETCH(bool, linkDown);
  QFETCH(QStringList, expected);
  WebFixture app(linkDown ? " 1" : " 4");
  if (linkDown) {
    app.rig.SetCategory(0, "Work", 128);
  } else {
    for (int k = 0; k < 8; ++k) {
      app.rig.SetCategory(static_cast<std::size_t>(7 - k), Names[k].toStdString(),
                          static_cast<uint8_t>(128 + k));
    }
  }
  if (web) {
    app.OpenWebPanel();
  } else {
    app.Start();
  }
  const char* command = web ? "CatCmd" : "catCommand";
  const auto* list = app.Find<QComboBox>(web ? "catCombo1" : "CatCombo");
  if (linkDown) {
    app.Click(command);
    app.rig.attached = false;
    app.journal.Clear();
  }
  app.Click(command);

  QCOMPARE(app.Entries(), expected);
  if (linkDown) {
    QCOMPARE(ItemsOf(list).value(0), QStringLiteral("Work"));
    QCOMPARE(list->count(), 8);
  } else {
    QCOMPARE(ItemsOf(list), Names);
    QCOMPARE(list->currentIndex(), 0);
  }
  if (web && !linkDown) {
    // The composer's own list is left alone.
    QCOMPARE(app.CategoryItems(), QStringList());
  }
}

QTEST_MAIN(CategoryListTest)
#include "CategoryListTest.moc"
