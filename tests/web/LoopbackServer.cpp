// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "tests/web/LoopbackServer.h"

namespace orlisk::test {

LoopbackServer::LoopbackServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

LoopbackServer::~LoopbackServer() {
  for (const QPointer<QTcpSocket>& socket : held_) {
    if (socket != nullptr) {
      socket->abort();
    }
  }
}

QString LoopbackServer::Url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LoopbackServer::Answer(QTcpSocket* socket) {
  // The whole head arrives in one piece on loopback; a request is answered once.
  const QByteArray head = socket->readAll();
  if (socket->property("answered").toBool() || !head.contains("\r\n")) {
    return;
  }
  socket->setProperty("answered", true);
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
  requested_ << path;
  const auto it = pages_.constFind(path);
  if (it != pages_.constEnd() && it->hold) {
    held_ << socket;
    return;
  }
  QByteArray response;
  if (it == pages_.constEnd()) {
    const QByteArray body = "<html><body>Not found</body></html>";
    response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  } else {
    response = "HTTP/1.1 " + it->status + "\r\nContent-Type: " + it->contentType +
               "\r\nContent-Length: " + QByteArray::number(it->body.size()) + "\r\n" +
               it->extraHeaders + "Connection: close\r\n\r\n" + it->body;
  }
  socket->write(response);
  socket->disconnectFromHost();
}

}  // namespace orlisk::test
