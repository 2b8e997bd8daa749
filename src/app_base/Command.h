// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// An organizer command, as every panel connects one: through the gate, then the handler. The
// handler keeps its own steps in its own order (pointer, status text, messages); this adds only
// the gate in front and the boundary around it.
//
//   ConnectCommand(services_, this, send, &QPushButton::clicked, [this] { Send(); });
//
// The few handlers that stay outside the gate are connected with ConnectLocal, so the connect
// site says which they are:
//
//   ConnectLocal(this, clear, &QPushButton::clicked, &NewMemoFrm::Clear);

#include <QObject>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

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

namespace command_detail {

// What Qt connects for a command: the handler's own parameters, so that Qt passes it as much of
// the signal as it takes, copied for a run that waits for organizer work.
template <typename Handler, typename... Args>
struct CommandSlot {
  CommandServices& services;
  Handler handler;
  void operator()(const Args&... args) const {
    RunCommand(services, [handler = handler, args...] { handler(args...); });
  }
};

template <typename Handler, typename Call>
struct SlotFor;
template <typename Handler, typename Class, typename... Args>
struct SlotFor<Handler, void (Class::*)(Args...) const> {
  using Type = CommandSlot<Handler, std::decay_t<Args>...>;
};

}  // namespace command_detail

// Runs handler as a command whenever sender emits signal; the connection lives as long as
// context. handler is a lambda; one with parameters gets the signal's arguments as they were
// when it came, also when it runs after organizer work. services must outlive context.
template <typename Sender, typename Signal, typename Handler>
void ConnectCommand(CommandServices& services, QObject* context, Sender* sender, Signal signal,
                    Handler handler) {
  using Slot = typename command_detail::SlotFor<Handler, decltype(&Handler::operator())>::Type;
  QObject::connect(sender, signal, context, Slot{services, std::move(handler)});
}

// Runs handler whenever sender emits signal, at once: also while organizer work holds the
// gate, and inside a command's own steps. The connection lives as long as context. For the
// handlers that never talk to the organizer and must follow their signal at once: a box that
// only marks (a command's steps set it too), a warning about the text being typed (a fetched
// page fills the text inside a command), a panel's own options, a dialog's close. Everything
// else is a command.
template <typename Context, typename Sender, typename Signal, typename Handler>
void ConnectLocal(Context* context, Sender* sender, Signal signal, Handler handler) {
  QObject::connect(sender, signal, context, std::move(handler));
}

}  // namespace orlisk
