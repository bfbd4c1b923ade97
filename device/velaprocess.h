#ifndef VELAPROCESS_H
#define VELAPROCESS_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The program runner: every external program of the system is started here,
// with an argument list and never through a shell.
//
// Under a device root (VELA_ROOT) a program, named by absolute path or by
// bare name, is looked up only inside the root: the absolute path itself
// under the root, then the name in the root's bin, sbin, usr/bin, usr/sbin,
// usr/local/bin and usr/local/sbin. The host's programs are never reached.
namespace VelaProcess {

struct Result
{
    bool started = false;   // the program was found and started
    bool finished = false;  // it ended by itself within the limit
    bool crashed = false;   // it ended by a signal
    int exitCode = -1;
    QByteArray output;      // standard output
    QByteArray errors;      // standard error

    // Started, ended within the limit and exited with 0.
    bool ok() const { return started && finished && !crashed && exitCode == 0; }
};

// The host path of the program to start, or an empty string when it is not
// found (under a root) or not given.
QString resolve(const QString &program);

// Runs the program with its arguments and waits for it. timeoutMs < 0 waits
// without limit; a program still running at the limit is killed and the
// result says not finished.
Result run(const QString &program, const QStringList &arguments = QStringList(),
           int timeoutMs = -1);

// As run(), for arguments that must reach the program byte for byte (a
// network name as the air carried it, in whatever encoding): the bytes are
// not converted. Standard input is empty.
Result runBytes(const QString &program, const QList<QByteArray> &arguments, int timeoutMs = -1);

// The limit for system programs that must end but may take long (mount,
// umount, date): generous, so that only a hung program is killed.
extern int systemToolLimit;

// Sets up process to start program with arguments (resolved as above);
// false when the program is not found. The caller starts it.
bool prepare(QProcess &process, const QString &program, const QStringList &arguments);

// Starts the program without waiting for it; false when it could not start.
bool startDetached(const QString &program, const QStringList &arguments = QStringList());

} // namespace VelaProcess

// A process whose program starts in a session of its own, so that the
// program and every process it starts in turn (a launcher and the real
// program behind it) are ended together. Set it up with
// VelaProcess::prepare like any other.
//
// At the head of the group a small watcher process (this program's fork,
// not a program of its own) starts the program and waits for it: it ends
// the whole group as soon as this program ends without ending the group
// itself (killed or crashed: its end of a pipe to the watcher closes), and
// when the group's own time limit passes. It ends as the program ended
// (its exit code, or 128 + the signal that ended it).
class VelaGroupProcess : public QProcess
{
public:
    explicit VelaGroupProcess(QObject *parent = nullptr);
    // Ends the group, as endGroup does.
    ~VelaGroupProcess() override;

    // The group's own time limit from its start, for when this program
    // cannot end it (hung); 0, the default, for none. Set before start().
    void setGroupLimit(int ms) { m_limitMs = ms; }

    // Kills the program and everything of its group, reaps the program and
    // waits up to waitMs until no process of the group runs any more (also
    // after the program ended by itself: what it left running goes). True
    // when none is left.
    bool endGroup(int waitMs = 10000);

    // Whether a process of the group pgid still runs (one that has ended
    // but was not reaped yet does not count).
    static bool groupRuns(qint64 pgid);

protected:
    void setupChildProcess() override;

private:
    void closeWatch(int end);

    qint64 m_group = 0;
    int m_limitMs = 0;
    // The pipe to the watcher: it reads, this program holds the other end.
    int m_watch[2] = {-1, -1};
};

#endif
