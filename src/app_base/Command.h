// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// An organizer command, as every panel connects one: through the gate, then the handler. The
// handler keeps its own steps in its own order (pointer, status text, messages); this adds only
// the gate in front and the boundary around it.
//
//   ConnectCommand(services_, this, send, &QPushButton::clicked, [this] { Send(); });

#include <QObject>
#include <functional>
#include <string_view>

#include "app_base/AppServices.h"

namespace orlisk {

// Shown when a command ends by an exception (from a library call, say), with what it said.
inline constexpr std::string_view CommandFailedMessage =
    "The work with Avigo ended unexpectedly - Check connection!";

// Runs handler as a command: now when nothing holds the gate, otherwise right after the work
// that holds it. An exception from the handler ends the command here, never in Qt's event
// loop: the link session was closed on the way out (InLinkSession), the pointer goes back to
// default, the status line empties and the user is told; the window then takes the next
// command as before.
void RunCommand(CommandServices& services, std::function<void()> handler);

// Runs handler as a command whenever sender emits signal; the connection lives as long as
// context. services must outlive context.
template <typename Sender, typename Signal, typename Handler>
void ConnectCommand(CommandServices& services, QObject* context, Sender* sender, Signal signal,
                    Handler handler) {
  QObject::connect(sender, signal, context,
                   [&services, handler] { RunCommand(services, handler); });
}

}  // namespace orlisk
