// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/RecordingPlatform.h"
#include "tray/cSysTray.h"
#include "tray/mSysTray.h"

namespace orlisk {
namespace {

using test::Journal;
using test::RecordingTrayShell;
using Strings = std::vector<std::string>;

// The control over a recording shell, its events and property marks written to the journal.
struct TrayFixture {
  Journal journal;
  RecordingTrayShell shell{journal};
  std::unique_ptr<cSysTray> tray;

  explicit TrayFixture(bool userMode = true) : tray(std::make_unique<cSysTray>(shell, userMode)) {
    tray->PropertyChanged = [this](std::string_view name) {
      journal.Add("changed: " + std::string(name));
    };
    tray->events.MouseMove = [this](int32_t& id) {
      journal.Add("MouseMove(" + std::to_string(id) + ")");
    };
    auto recordButton = [this](const char* event) {
      return [this, event](int16_t& button, int32_t& id) {
        journal.Add(std::string(event) + "(" + std::to_string(button) + ", " + std::to_string(id) +
                    ")");
      };
    };
    tray->events.MouseDown = recordButton("MouseDown");
    tray->events.MouseUp = recordButton("MouseUp");
    tray->events.MouseDblClick = recordButton("MouseDblClick");
  }
  PictureRef Icon(const char* image) { return cSysTray::LoadIconPicture(shell, image); }
};

// The record written out field by field at its offsets, independently of the encoder.
NotifyIconRecord ExpectedRecord(uint32_t window, uint32_t flags, uint32_t callback, uint32_t icon,
                                const std::string& tip, bool hasTip) {
  NotifyIconRecord record{};
  auto put = [&record](std::size_t offset, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
      record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  };
  put(0, 88);
  put(4, window);
  put(8, 0);
  put(12, flags);
  put(16, callback);
  put(20, icon);
  if (hasTip) {
    for (std::size_t i = 0; i < 64; ++i) {
      record[24 + i] = i < tip.size() ? static_cast<uint8_t>(tip[i]) : i == tip.size() ? 0 : ' ';
    }
  }
  return record;
}

struct RecordRow {
  const char* name;
  std::function<void(TrayFixture&)> act;  // the last request it causes is checked
  uint32_t message;
  uint32_t flags;
  uint32_t callback;
  bool icon;
  const char* tip;  // nullptr: szTip stays zero
};

class RecordTest : public ::testing::TestWithParam<RecordRow> {};

TEST_P(RecordTest, RequestCarriesExactlyTheFieldsOfItsOperation) {
  const RecordRow& row = GetParam();
  TrayFixture f;
  // The shell gives the same image the same handle, so the rows' icons have this one's.
  const PictureRef icon = f.Icon(":/icons/a.png");
  row.act(f);
  ASSERT_FALSE(f.shell.requests.empty());
  const auto& request = f.shell.requests.back();
  EXPECT_EQ(request.message, row.message);
  const std::string tip = row.tip != nullptr ? row.tip : "";
  const NotifyIconRecord expected = ExpectedRecord(f.tray->Window(), row.flags, row.callback,
                                                   row.icon ? icon->handle : 0, tip, row.tip);
  EXPECT_EQ(request.record, expected);
}

INSTANTIATE_TEST_SUITE_P(Operations, RecordTest,
                         ::testing::Values(RecordRow{"add_with_icon_and_tip",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayIcon(f.Icon(":/icons/a.png"));
                                                       f.tray->SetTrayTip(u"Orlisk");
                                                       f.tray->SetInTray(true);
                                                     },
                                                     NimAdd, 7, 1125, true, "Orlisk"},
                                           RecordRow{"add_with_empty_tip_leaves_the_tip_flag_out",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayIcon(f.Icon(":/icons/a.png"));
                                                       f.tray->SetInTray(true);
                                                     },
                                                     NimAdd, 3, 1125, true, nullptr},
                                           RecordRow{"add_without_icon",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayTip(u"Tip");
                                                       f.tray->SetInTray(true);
                                                     },
                                                     NimAdd, 5, 1125, false, "Tip"},
                                           RecordRow{"change_tip",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayIcon(f.Icon(":/icons/a.png"));
                                                       f.tray->SetInTray(true);
                                                       f.tray->SetTrayTip(u"New tip");
                                                     },
                                                     NimModify, 4, 0, false, "New tip"},
                                           RecordRow{"change_tip_to_empty",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayTip(u"Old");
                                                       f.tray->SetInTray(true);
                                                       f.tray->SetTrayTip(u"");
                                                     },
                                                     NimModify, 4, 0, false, ""},
                                           RecordRow{"change_icon",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayTip(u"Tip");
                                                       f.tray->SetInTray(true);
                                                       f.tray->SetTrayIcon(f.Icon(":/icons/a.png"));
                                                     },
                                                     NimModify, 2, 0, true, nullptr},
                                           RecordRow{"remove",
                                                     [](TrayFixture& f) {
                                                       f.tray->SetTrayIcon(f.Icon(":/icons/a.png"));
                                                       f.tray->SetTrayTip(u"Tip");
                                                       f.tray->SetInTray(true);
                                                       f.tray->SetInTray(false);
                                                     },
                                                     NimDelete, 0, 0, false, nullptr}),
                         [](const auto& row) { return std::string(row.param.name); });

struct TipRow {
  const char* name;
  std::u16string tip;
  std::string placed;
};

class TipFieldTest : public ::testing::TestWithParam<TipRow> {};

TEST_P(TipFieldTest, PlacesAtMost63CharactersThenZeroThenBlanks) {
  const auto field = TipField(GetParam().tip);
  const std::string& placed = GetParam().placed;
  ASSERT_LE(placed.size(), 63U);
  EXPECT_EQ(std::string(field.begin(), field.begin() + static_cast<long>(placed.size())), placed);
  EXPECT_EQ(field[placed.size()], 0);
  for (std::size_t i = placed.size() + 1; i < field.size(); ++i) {
    EXPECT_EQ(field[i], ' ') << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tips, TipFieldTest,
    ::testing::Values(
        TipRow{"empty", u"", ""},
        TipRow{"exactly_63_characters_whole", std::u16string(63, u'a'), std::string(63, 'a')},
        TipRow{"64_characters_cut_to_63", std::u16string(63, u'a') + u"b", std::string(63, 'a')},
        TipRow{"eight_bit_text", u"Caf\u00e9 \u20ac", "Caf\xe9 \x80"},
        TipRow{"outside_the_code_page", u"\u4e2d", "?"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SysTrayProperties, BitmapOrNoPictureLeavesIconAndFaceUnchanged) {
  TrayFixture f;
  const PictureRef icon = f.Icon(":/icons/a.png");
  f.tray->SetTrayIcon(icon);
  f.tray->SetInTray(true);
  f.journal.Clear();
  f.tray->SetTrayIcon(std::make_shared<const Picture>(Picture{PictureType::Bitmap, ":/b.png", 7}));
  f.tray->SetTrayIcon(nullptr);
  EXPECT_EQ(f.tray->TrayIcon(), icon);
  EXPECT_EQ(f.tray->Background(), icon);
  EXPECT_EQ(f.journal.entries, Strings{});
}

TEST(SysTrayProperties, FaceShowsBuiltInIconUntilAnIconIsSet) {
  TrayFixture f;
  ASSERT_TRUE(f.tray->Background());
  EXPECT_EQ(f.tray->Background()->image, cSysTray::BuiltInIconImage);
  EXPECT_FALSE(f.tray->TrayIcon());
  const PictureRef icon = f.Icon(":/icons/a.png");
  f.tray->SetTrayIcon(icon);
  EXPECT_EQ(f.tray->Background(), icon);
}

TEST(SysTrayProperties, RepeatedInTrayDoesNothing) {
  TrayFixture f;
  f.tray->SetTrayTip(u"Tip");
  f.journal.Clear();
  f.tray->SetInTray(false);  // already false: not even marked
  f.tray->SetInTray(true);
  f.tray->SetInTray(true);
  EXPECT_EQ(f.journal.entries,
            (Strings{"tray: add flags 5 callback 1125 tip 'Tip'", "changed: InTray"}));
  EXPECT_TRUE(f.tray->IconAdded());
}

TEST(SysTrayProperties, WhileAbsentTipAndIconAreOnlyStoredForTheNextAdd) {
  TrayFixture f;
  const PictureRef icon = f.Icon(":/icons/a.png");
  f.tray->SetTrayTip(u"First");
  f.tray->SetTrayIcon(icon);
  EXPECT_EQ(f.journal.entries, (Strings{"changed: TrayTip", "changed: TrayIcon"}));
  f.tray->SetInTray(true);
  EXPECT_EQ(f.journal.entries.back(), "changed: InTray");
  EXPECT_EQ(f.journal.entries[2], "tray: add flags 7 callback 1125 icon " +
                                      std::to_string(icon->handle) + " tip 'First'");
}

TEST(SysTrayProperties, FalseWhileAbsentOnlyRecordsTheValue) {
  TrayFixture designer(false);  // a form designer: InTray true adds no icon
  designer.tray->SetInTray(true);
  EXPECT_TRUE(designer.tray->InTray());
  EXPECT_FALSE(designer.tray->IconAdded());
  designer.tray->SetInTray(false);
  EXPECT_EQ(designer.journal.entries, (Strings{"changed: InTray", "changed: InTray"}));
  EXPECT_TRUE(designer.shell.requests.empty());
}

TEST(SysTrayProperties, LoadsInTrayThenIconThenTipAndSavesInThatOrder) {
  TrayFixture f;
  const PictureRef icon = f.Icon(":/icons/a.png");
  PropertyBag stored;
  stored.Write("TrayTip", std::u16string(u"Orlisk"));
  stored.Write("TrayIcon", icon);
  stored.Write("InTray", true);
  f.tray->ReadProperties(stored);
  EXPECT_EQ(f.journal.entries, (Strings{"tray: add flags 1 callback 1125", "changed: InTray",
                                        "tray: modify flags 2 icon " + std::to_string(icon->handle),
                                        "changed: TrayIcon", "tray: modify flags 4 tip 'Orlisk'",
                                        "changed: TrayTip"}));

  PropertyBag saved;
  f.tray->WriteProperties(saved);
  ASSERT_EQ(saved.Entries().size(), 3U);
  EXPECT_EQ(saved.Entries()[0].first, "InTray");
  EXPECT_EQ(saved.Entries()[1].first, "TrayIcon");
  EXPECT_EQ(saved.Entries()[2].first, "TrayTip");
  EXPECT_EQ(std::get<PictureRef>(saved.Entries()[1].second), icon);
}

TEST(SysTrayProperties, AbsentOrMistypedStoredPropertiesLoadTheDefaults) {
  TrayFixture f;
  PropertyBag stored;
  stored.Write("InTray", std::u16string(u"yes"));
  f.tray->ReadProperties(stored);
  EXPECT_FALSE(f.tray->InTray());
  EXPECT_EQ(f.tray->TrayTip(), cSysTray::DefaultTip);
  ASSERT_TRUE(f.tray->TrayIcon());
  EXPECT_EQ(f.tray->TrayIcon()->image, cSysTray::BuiltInIconImage);
  EXPECT_EQ(f.journal.entries, (Strings{"changed: TrayIcon", "changed: TrayTip"}));
}

// The window's own procedure before the control replaced it: counts what reaches it.
struct Previous {
  static inline std::vector<std::string> seen;
  static int32_t Proc(TrayShell&, WindowHandle, uint32_t message, uint32_t wParam, int32_t lParam) {
    seen.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " +
                   std::to_string(lParam));
    return 42;
  }
};

TEST(TrayWindowProc, StandsInFrontWhileShownAndPassesEveryMessageOn) {
  TrayFixture f;
  Previous::seen.clear();
  f.shell.SetWindowProc(f.tray->Window(), Previous::Proc);
  f.tray->SetInTray(true);
  EXPECT_EQ(f.shell.GetWindowProc(f.tray->Window()), mSysTray::TrayWindowProc);
  f.journal.Clear();
  EXPECT_EQ(f.shell.SendMessage(f.tray->Window(), 15, 3, 4), 42);
  EXPECT_EQ(f.shell.SendMessage(f.tray->Window(), 1125, 0, 513), 42);
  EXPECT_EQ(Previous::seen, (Strings{"15 3 4", "1125 0 513"}));
  EXPECT_EQ(f.journal.entries, Strings{"MouseDown(1, 0)"});

  f.tray->SetInTray(false);
  EXPECT_EQ(f.shell.GetWindowProc(f.tray->Window()), Previous::Proc);
  f.journal.Clear();
  f.shell.SendMessage(f.tray->Window(), 1125, 0, 513);
  EXPECT_EQ(f.journal.entries, Strings{});
}

TEST(TrayWindowProc, ControlEndingWhileInTrayRemovesItsIcon) {
  TrayFixture f;
  f.tray->SetTrayTip(u"Tip");
  f.tray->SetInTray(true);
  const WindowHandle window = f.tray->Window();
  f.journal.Clear();
  f.tray.reset();
  EXPECT_EQ(f.journal.entries, (Strings{"tray: delete flags 0", "changed: InTray"}));
  EXPECT_TRUE(f.shell.shown.empty());
  EXPECT_EQ(f.shell.GetWindowProc(window), nullptr);  // the control's window went with it
}

struct HandlerRow {
  const char* name;
  uint32_t mouseMessage;
  Strings events;
};

class NotificationTest : public ::testing::TestWithParam<HandlerRow> {};

TEST_P(NotificationTest, MouseMessageRaisesItsEvent) {
  TrayFixture f;
  f.tray->SetInTray(true);
  f.journal.Clear();
  f.shell.Deliver(GetParam().mouseMessage);
  EXPECT_EQ(f.journal.entries, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, NotificationTest,
    ::testing::Values(HandlerRow{"move_512", 512, {"MouseMove(0)"}},
                      HandlerRow{"left_down_513", 513, {"MouseDown(1, 0)"}},
                      HandlerRow{"left_up_514", 514, {"MouseUp(1, 0)"}},
                      HandlerRow{"left_double_515", 515, {"MouseDblClick(1, 0)"}},
                      HandlerRow{"right_down_516", 516, {"MouseDown(2, 0)"}},
                      HandlerRow{"right_up_517", 517, {"MouseUp(2, 0)"}},
                      HandlerRow{"right_double_518", 518, {"MouseDblClick(2, 0)"}},
                      HandlerRow{"middle_down_519", 519, {}}, HandlerRow{"middle_up_520", 520, {}},
                      HandlerRow{"middle_double_521", 521, {}},
                      HandlerRow{"below_the_table_511", 511, {}},
                      HandlerRow{"keyboard_message_256", 256, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
