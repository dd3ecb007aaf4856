/*
 * Answers HTTP requests on a loopback port with one settable reply, and writes a JSON file for an
 * AppInfo to be made from. The server works through signals, so an event loop must turn before a
 * connection is taken or answered. Its public fields are read when a request's headers are
 * complete, so a test sets them before then.
 */
#pragma once

// A canned HTTP server on 127.0.0.1 and a written information file, for the readers of the update feed.
#include "platform/AppInfo.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// One canned answer for every request; counts the connections it sees.
class FeedServer final : public QObject {
public:
    QByteArray status = "200 OK";
    QByteArray body;
    // Goes into the head as it stands, so a header in it must bring its own closing \r\n.
    QByteArray extraHeaders;
    bool declareLength = true;
    bool silent = false; // accept, read, never answer
    int connections = 0;
    QByteArray lastRequest;

    FeedServer() {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_requests[socket] += socket->readAll();
                    // A request may arrive in pieces; they are gathered per socket until the blank
                    // line that ends the headers.
                    if (!m_requests[socket].contains("\r\n\r\n"))
                        return;
                    lastRequest = m_requests[socket];
                    if (silent)
                        return;
                    QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml\r\n" +
                                      extraHeaders + "Connection: close\r\n";
                    // Without a declared length, the closing of the connection marks the end of
                    // the body.
                    if (declareLength)
                        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
                    socket->write(head + "\r\n" + body);
                    // The socket closes only once the pending bytes are written.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString url(const QString& path = QStringLiteral("/appcast.xml")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

class InfoFile {
public:
    explicit InfoFile(const QByteArray& json) {
        QFile file(m_dir.filePath(QStringLiteral("Info.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(json);
    }
    AppInfo info() const { return AppInfo(m_dir.filePath(QStringLiteral("Info.json"))); }

private:
    QTemporaryDir m_dir;
};
