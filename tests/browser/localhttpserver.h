#ifndef LOCALHTTPSERVER_H
#define LOCALHTTPSERVER_H

// A tiny HTTP server for the browser tests, on 127.0.0.1 only. Each path
// gets a crafted answer; a request head is read up to a bound, every answer
// closes its connection, and the server stops with the object.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LocalHttpServer : public QObject
{
public:
    struct Answer
    {
        QByteArray head;    // status line and headers, without the blank line
        QByteArray body;
        int sendOnly = -1;  // >= 0: only this many body bytes go out
        bool hold = false;  // with sendOnly: keep the connection open after them
    };

    LocalHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_sockets << s;
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s]() { serve(s); });
            }
        });
    }
    ~LocalHttpServer() override { stop(); }

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void stop()
    {
        m_server.close();
        for (const QPointer<QTcpSocket> &s : qAsConst(m_sockets))
            if (s)
                s->abort();
        qDeleteAll(m_sockets);
        m_sockets.clear();
        m_held.clear();
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // A 200 answer with a content type and, when given, a disposition.
    static Answer ok(const QByteArray &type, const QByteArray &body, const QByteArray &disposition = QByteArray())
    {
        Answer a;
        a.head = "HTTP/1.1 200 OK\r\nContent-Type: " + type;
        if (!disposition.isNull())
            a.head += "\r\nContent-Disposition: " + disposition;
        a.body = body;
        return a;
    }
    void set(const QByteArray &path, const Answer &answer) { m_answers.insert(path, answer); }

    // Sends the rest of every held answer and closes its connection.
    void release()
    {
        for (const QPointer<QTcpSocket> &s : qAsConst(m_sockets)) {
            if (!s || !m_held.contains(s.data()))
                continue;
            s->write(m_held.take(s.data()));
            s->disconnectFromHost();
        }
    }
    // Whether an answer is being held.
    bool holding() const { return !m_held.isEmpty(); }

    // The request heads received, in order.
    QList<QByteArray> requests;
    // Requests per path.
    int count(const QByteArray &path) const { return m_counts.value(path); }

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        if (buffer.size() > 16384) {
            s->abort();
            return;
        }
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || buffer.isEmpty() || s->property("served").toBool())
            return;
        s->setProperty("served", true);
        const QByteArray head = buffer.left(end);
        requests << head;
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1);
        m_counts[path] += 1;
        Answer a;
        if (m_answers.contains(path)) {
            a = m_answers.value(path);
        } else {
            a.head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html";
            a.body = "<html><body>missing</body></html>";
        }
        QByteArray out = a.head + "\r\nContent-Length: " + QByteArray::number(a.body.size())
            + "\r\nConnection: close\r\n\r\n";
        out += a.sendOnly >= 0 ? a.body.left(a.sendOnly) : a.body;
        s->write(out);
        if (a.hold && a.sendOnly >= 0)
            m_held.insert(s, a.body.mid(a.sendOnly));
        else
            s->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, int> m_counts;
    QHash<QTcpSocket *, QByteArray> m_held;
};

#endif
