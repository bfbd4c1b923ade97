#ifndef READERDEVICE_H
#define READERDEVICE_H

#include "devicetest.h"

#include <QSettings>

#include <linux/input.h>

// The program on a simulated device for the reading screen's device check
// and its benchmark, with the library's sample books.
class ReaderDevice : public DeviceTest
{
public:
    // The library lists the sample books by title, one row each.
    static constexpr int FirstRowY = 165;
    static constexpr int RowHeight = 83;
    // The library's rows under its tool bar.
    static QRect libraryRows() { return QRect(0, 130, 600, 480); }

    bool start(const QString &extraSettings = QString())
    {
        if (!makeDevice())
            return false;
        if (!extraSettings.isEmpty()) {
            QSettings s(root().host("/home/settings/velaapp.ini"), QSettings::IniFormat);
            for (const QString &pair : extraSettings.split(QLatin1Char(';'))) {
                const int eq = pair.indexOf(QLatin1Char('='));
                s.setValue(pair.left(eq), pair.mid(eq + 1));
            }
        }
        if (!DeviceTest::start())
            return false;
        m_home = panel();
        return true;
    }

    const QImage &home() const { return m_home; }
    // The library as it was shown on the way to the first book.
    const QImage &library() const { return m_library; }
    // The library's title, as on the way in (the rows below may have moved
    // for the book read last).
    bool libraryShown(const QImage &p) const { return same(p, m_library, QRect(0, 0, 600, 40)); }

    // The row of a sample book in the library's list (sorted by title).
    static int rowOf(const QString &name)
    {
        // "Zebra.pdf" is there only when a test put it there.
        const QStringList order{QStringLiteral("Guide.html"), QStringLiteral("Voyage.fb2"),
                                QStringLiteral("Welcome.txt"), QStringLiteral("Zebra.pdf")};
        return order.indexOf(name);
    }

    // From the home screen into the library, then the book's row: waits
    // for the book to be open and its page on the panel.
    bool openFromLibrary(const QString &name)
    {
        if (!tap(160, 120))
            return false;
        if (!waitForPanel([this](const QImage &p) {
                return !same(p, m_home, libraryRows()) && ink(p, QRect(110, 130, 400, 160)) > 50;
            }))
            return false;
        m_library = shown();
        return openRow(rowOf(name));
    }

    // A row of the library's list on the panel: waits for the book to be
    // open and its page on the panel.
    bool openRow(int row)
    {
        const QImage library = panel();
        const int from = mark();
        if (!tap(300, FirstRowY + row * RowHeight))
            return false;
        if (!waitForOutput(QStringLiteral("VelaReader::finishDialog"), from))
            return false;
        return waitForPanel([&](const QImage &p) { return !same(p, library, libraryRows()) && pageShown(p); });
    }

    // A page on the reading screen: text, the page bar's "n of m" under it
    // and no "Opening..." pop-up (its frame's top edge) over it.
    static bool pageShown(const QImage &p)
    {
        return ink(p, QRect(0, 60, 600, 560)) > 200 && ink(p, QRect(240, 728, 120, 22)) > 10
            && ink(p, QRect(112, 283, 356, 4)) < 300;
    }

private:
    QImage m_home;
    QImage m_library;
};

#endif
