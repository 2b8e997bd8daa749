// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A small HTTP server on 127.0.0.1 for browser tests: serves fixed pages by path, can hold a
// request unanswered (a load that never finishes), and records every path asked for. Runs on
// the test's event loop.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace orlisk::test {

class LoopbackServer : public QObject {
 public:
  struct Page {
    QByteArray body;
    QByteArray status = "200 OK";
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray extraHeaders;  // whole lines, each ending "\r\n"
    bool hold = false;        // never answer
  };

  LoopbackServer();
  ~LoopbackServer() override;

  void Serve(const QString& path, Page page) { pages_[path] = std::move(page); }
  [[nodiscard]] QString Url(const QString& path) const;
  [[nodiscard]] const QStringList& Requested() const { return requested_; }
  [[nodiscard]] bool Listening() const { return server_.isListening(); }

 private:
  void Answer(QTcpSocket* socket);

  QTcpServer server_;
  QMap<QString, Page> pages_;
  QStringList requested_;
  QList<QPointer<QTcpSocket>> held_;
};

}  // namespace orlisk::test
