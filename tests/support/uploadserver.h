/*
 * UploadServer listens on a system-chosen localhost port and points Inventur's upload at it. It
 * collects each request once its header and Content-Length body have arrived, then answers with
 * the given status and closes.
 */
#pragma once

#include "statistics/inventur.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A web server on 127.0.0.1 for one test: it keeps every request whole and answers each with
// the status given. The page sends to its port while it lives.
class UploadServer : public QObject
{
public:
    explicit UploadServer(int status = 200)
        : m_status(status)
    {
        // Port 0 lets the system choose; a failed listen is not checked and leaves serverPort 0.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, &UploadServer::accept);
        Inventur::setUploadPort(m_server.serverPort());
    }
    ~UploadServer() override { Inventur::setUploadPort(80); }

    int connections = 0;
    QList<QByteArray> requests;

private:
    void accept()
    {
        // One signal may stand for several connections, so all pending ones are taken.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            // Each socket's buffer is shared by both lambdas and deleted on disconnect.
            auto *received = new QByteArray;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
                *received += socket->readAll();
                const int headEnd = int(received->indexOf("\r\n\r\n"));
                if (headEnd < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray &line : received->left(headEnd).split('\n')) {
                    // 15 is the length of "content-length:"; without that header the body length
                    // is 0.
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // With the header ending at 100 and a length of 20, the request is whole at 124
                // bytes.
                if (received->size() < headEnd + 4 + length)
                    return;
                requests << *received;
                socket->write("HTTP/1.1 " + QByteArray::number(m_status)
                    + " Antwort\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
                delete received;
                socket->deleteLater();
            });
        }
    }

    QTcpServer m_server;
    int m_status;
};
