#ifndef FMFIXTURE_H
#define FMFIXTURE_H

#include "testroot.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Storage folders of the simulated device under a test root, and the free
// space that its "df" reports.
class StorageRoot
{
public:
    StorageRoot();
    TestRoot root;

    QString mmc() const { return root.host(QStringLiteral("/mnt/mmc")); }
    QString internal() const { return mmc() + QStringLiteral("/mmc0p2"); }
    QString card() const { return mmc() + QStringLiteral("/mmc1p1"); }
    QString backup() const { return internal() + QStringLiteral("/backup"); }
    // Empties the three storage areas (the backup folder too).
    void clear() const;
    // Writes a file below the mount folder ("mmc0p2/books/a.pdf").
    bool put(const QString &relative, const QByteArray &data = QByteArray("x")) const;
    bool putDir(const QString &relative) const;
    bool exists(const QString &relative) const;
    QByteArray read(const QString &relative) const;
    // The free kilobytes of the internal storage that "df" prints next.
    void setInternalFree(qint64 kilobytes) const;
};

// Watches for modal dialogs while a test's call runs its own loops: each new
// modal widget is handed to the handler once (which records and answers
// it). Runs independently of timing: it checks every few milliseconds until
// stopped.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ModalWatcher(std::function<void(QWidget *)> handler);
    ~ModalWatcher() override;
    int seen() const { return m_seen.size(); }

private:
    void poll();

    std::function<void(QWidget *)> m_handler;
    QList<QPointer<QWidget>> m_seen;
    QTimer m_timer;
};

// The text of a notice (VelaInfoDialog) or prompt (VelaConfirmDialog).
QString dialogText(QWidget *dialog);

#endif
