// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/Command.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/RecordingPlatform.h"

namespace orlisk {
namespace {

// A command's services over recording fakes; objectNameChanged stands for a signal with an
// argument (the archive's search text, say).
struct CommandRig {
  test::Journal journal;
  test::RecordingMessageSink messages{journal};
  test::RecordingPointer pointer{journal};
  test::RecordingStatusLine status{journal};
  WorkGate gate;
  CommandServices services{messages, pointer, status, gate};
  QObject context;
  QObject sender;
  std::vector<std::string> ran;
};

TEST(ConnectCommand, AHandlerThatWaitsGetsTheArgumentsOfItsOwnSignal) {
  CommandRig rig;
  ConnectCommand(rig.services, &rig.context, &rig.sender, &QObject::objectNameChanged,
                 [&rig](const QString& name) { rig.ran.push_back(name.toStdString()); });
  rig.gate.Hold([&] {
    rig.sender.setObjectName(QStringLiteral("first"));
    rig.sender.setObjectName(QStringLiteral("second"));
    EXPECT_TRUE(rig.ran.empty());
  });
  EXPECT_EQ(rig.ran, (std::vector<std::string>{"first", "second"}));
  rig.sender.setObjectName(QStringLiteral("third"));
  EXPECT_EQ(rig.ran.back(), "third");
}

TEST(ConnectCommand, AHandlerWithoutParametersIgnoresTheSignalsArguments) {
  CommandRig rig;
  ConnectCommand(rig.services, &rig.context, &rig.sender, &QObject::objectNameChanged,
                 [&rig] { rig.ran.push_back("ran"); });
  rig.sender.setObjectName(QStringLiteral("x"));
  EXPECT_EQ(rig.ran, std::vector<std::string>{"ran"});
}

TEST(ConnectLocal, RunsAtOnceWhileOrganizerWorkHoldsTheGate) {
  CommandRig rig;
  ConnectLocal(&rig.context, &rig.sender, &QObject::objectNameChanged,
               [&rig](const QString& name) { rig.ran.push_back(name.toStdString()); });
  rig.gate.Hold([&] {
    rig.sender.setObjectName(QStringLiteral("marked"));
    EXPECT_EQ(rig.ran, std::vector<std::string>{"marked"});
  });
  EXPECT_EQ(rig.gate.Waiting(), 0u);
}

// The connection ends with its context, as Qt's own do.
TEST(ConnectLocal, EndsWithItsContext) {
  CommandRig rig;
  auto* context = new QObject;
  ConnectLocal(context, &rig.sender, &QObject::objectNameChanged,
               [&rig] { rig.ran.push_back("ran"); });
  delete context;
  rig.sender.setObjectName(QStringLiteral("x"));
  EXPECT_TRUE(rig.ran.empty());
}

TEST(RunCommand, AnExceptionEndsTheCommandWithDefaultPointerEmptyStatusAndAMessage) {
  CommandRig rig;
  RunCommand(rig.services, [&rig] {
    rig.pointer.SetBusy();
    rig.status.SetText(" Sending memo");
    throw std::runtime_error("the line broke");
  });
  EXPECT_EQ(rig.journal.entries,
            (std::vector<std::string>{
                "pointer: busy", "status: ' Sending memo'", "pointer: default", "status: ''",
                "message: " + std::string(CommandFailedMessage) + " | the line broke"}));
  EXPECT_FALSE(rig.gate.Held());
  RunCommand(rig.services, [&rig] { rig.ran.push_back("next"); });
  EXPECT_EQ(rig.ran, std::vector<std::string>{"next"});
}

}  // namespace
}  // namespace orlisk
