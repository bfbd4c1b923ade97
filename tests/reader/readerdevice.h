#ifndef READERDEVICE_H
#define READERDEVICE_H

#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

// The program on a simulated device for the reading screen's device check
// and its benchmark: keys and pen records written into the input devices,
// the panel's update log and picture read back.
class ReaderDevice
{
public:
    // The library lists the sample books by title, one row each.
    static constexpr int FirstRowY = 165;
    static constexpr int RowHeight = 83;

    ~ReaderDevice()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }

    TestRoot &root() { return m_root; }
    QString output()
    {
        m_output += QString::fromLocal8Bit(m_app.readAll());
        return m_output;
    }

    bool start(const QString &extraSettings = QString())
    {
        if (!m_root.makeSimulatedDevice())
            return false;
        if (!extraSettings.isEmpty()) {
            QSettings s(m_root.host("/home/settings/velaapp.ini"), QSettings::IniFormat);
            for (const QString &pair : extraSettings.split(QLatin1Char(';'))) {
                const int eq = pair.indexOf(QLatin1Char('='));
                s.setValue(pair.left(eq), pair.mid(eq + 1));
            }
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("VELA_ROOT"), m_root.path());
        env.insert(QStringLiteral("VELA_DEBUG"), QStringLiteral("1"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
        if (!m_app.waitForStarted(10000))
            return false;
        if (!waitFor([this] { return output().contains(QLatin1String("[Dorvi] end init")); }, 60000))
            return false;
        return waitForPanel(0);
    }

    bool running() const { return m_app.state() == QProcess::Running; }

    // Runs the event loop (the program's output) for up to ms.
    void spin(int ms)
    {
        if (ms <= 0) {
            QCoreApplication::processEvents();
            m_app.waitForReadyRead(0);
            return;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents();
            m_app.waitForReadyRead(qMin<qint64>(10, qMax<qint64>(1, ms - t.elapsed())));
        }
    }

    template <typename F>
    bool waitFor(F condition, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            spin(10);
        }
        return true;
    }

    bool write(const QString &devicePath, const QList<input_event> &records)
    {
        const int fd = ::open(QFile::encodeName(m_root.host(devicePath)).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        bool ok = true;
        for (const input_event &e : records)
            ok = ok && ::write(fd, &e, sizeof e) == ssize_t(sizeof e);
        ::close(fd);
        return ok;
    }

    static input_event record(int type, int code, int value)
    {
        input_event e{};
        e.type = type;
        e.code = code;
        e.value = value;
        return e;
    }

    bool key(int code)
    {
        return write(QStringLiteral("/dev/input/event0"),
                     {record(EV_KEY, code, 1), record(EV_SYN, SYN_REPORT, 0), record(EV_KEY, code, 0),
                      record(EV_SYN, SYN_REPORT, 0)});
    }

    bool tap(int x, int y)
    {
        const QString pen = QStringLiteral("/dev/input/event1");
        return write(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 1),
                           record(EV_SYN, SYN_REPORT, 0)})
            && write(pen, {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 0),
                           record(EV_SYN, SYN_REPORT, 0)});
    }

    int panelUpdates() const
    {
        QFile f(m_root.host(QStringLiteral("/dev/fb0.log")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readAll().count('\n');
    }

    // Waits for a panel update after `before`, then for the panel to settle.
    bool waitForPanel(int before, int timeout = 30000)
    {
        if (!waitFor([&] { return panelUpdates() > before; }, timeout))
            return false;
        int seen = panelUpdates();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 400) {
            spin(20);
            if (panelUpdates() != seen) {
                seen = panelUpdates();
                quiet.restart();
            }
        }
        return true;
    }

    QImage panel() const { return QImage(m_root.host(QStringLiteral("/dev/fb0.png"))); }

    // The row of a sample book in the library's list (sorted by title).
    static int rowOf(const QString &name)
    {
        const QStringList order{QStringLiteral("Guide.html"), QStringLiteral("Voyage.fb2"),
                                QStringLiteral("Welcome.txt")};
        return order.indexOf(name);
    }

    // From the home screen into the library, then the book's row.
    bool openFromLibrary(const QString &name)
    {
        int before = panelUpdates();
        if (!tap(160, 120) || !waitForPanel(before))
            return false;
        before = panelUpdates();
        const int marker = output().size();
        if (!tap(300, FirstRowY + rowOf(name) * RowHeight))
            return false;
        if (!waitFor([&] { return output().indexOf(QLatin1String("VelaReader::finishDialog"), marker) >= 0; }, 30000))
            return false;
        return waitForPanel(before);
    }

private:
    TestRoot m_root;
    QProcess m_app;
    QString m_output;
};

// Dark pixels in a part of a panel picture, sampled every other pixel.
inline int ink(const QImage &panel, const QRect &r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            dark += qGray(panel.pixel(x, y)) < 128;
    return dark;
}

#endif
