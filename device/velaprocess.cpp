#include "device/velaprocess.h"
#include "device/velaroot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace VelaProcess {

static bool isProgram(const QString &hostPath)
{
    const QFileInfo fi(hostPath);
    return fi.isFile() && fi.isExecutable();
}

QString resolve(const QString &program)
{
    if (program.isEmpty())
        return QString();
    if (!VelaRoot::active()) {
        if (VelaRoot::required()) {
            // A PC without a device root: its own mount, reboot or date
            // are never run.
            qWarning("VelaProcess: no device root (VELA_ROOT): %s not run", qPrintable(program));
            return QString();
        }
        return program;   // on the device: the system's own lookup (PATH)
    }

    const QString root = VelaRoot::root();
    if (program.startsWith(QLatin1Char('/'))) {
        const QString direct = VelaRoot::path(program);
        if (isProgram(direct))
            return direct;
    }
    const QString name = QFileInfo(program).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    static const char *const folders[] = {
        "/bin/", "/sbin/", "/usr/bin/", "/usr/sbin/", "/usr/local/bin/", "/usr/local/sbin/"
    };
    for (const char *folder : folders) {
        const QString candidate = root + QLatin1String(folder) + name;
        if (isProgram(candidate))
            return candidate;
    }
    return QString();
}

bool prepare(QProcess &process, const QString &program, const QStringList &arguments)
{
    const QString path = resolve(program);
    if (path.isEmpty())
        return false;
    process.setProgram(path);
    process.setArguments(arguments);
    return true;
}

int systemToolLimit = 30000;

Result run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Result result;
    QProcess process;
    if (!prepare(process, program, arguments)) {
        qWarning("VelaProcess: %s not found", qPrintable(program));
        return result;
    }
    // One deadline for the whole run: starting, running and the kill.
    const QDeadlineTimer deadline(timeoutMs < 0 ? qint64(-1) : qint64(timeoutMs));
    const auto remaining = [&deadline]() { return deadline.isForever() ? -1 : int(qMax<qint64>(1, deadline.remainingTime())); };
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(remaining())) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(remaining());
            qWarning("VelaProcess: %s killed after %d ms", qPrintable(program), timeoutMs);
        } else {
            qWarning("VelaProcess: %s could not start", qPrintable(program));
        }
        return result;
    }
    result.started = true;
    process.closeWriteChannel();
    if (!process.waitForFinished(remaining())) {
        process.kill();
        // A killed program ends at once; what it wrote before is kept.
        process.waitForFinished(500);
        result.output = process.readAllStandardOutput();
        result.errors = process.readAllStandardError();
        qWarning("VelaProcess: %s killed after %d ms", qPrintable(program), timeoutMs);
        return result;
    }
    result.finished = true;
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

namespace {

// Reads what is there on a non-blocking descriptor; false at its end.
bool drain(int fd, QByteArray *into)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into->append(chunk, int(n));
            continue;
        }
        if (n == 0)
            return false;
        return errno == EAGAIN || errno == EINTR;
    }
}

} // namespace

Result runBytes(const QString &program, const QList<QByteArray> &arguments, int timeoutMs)
{
    Result result;
    const QString path = resolve(program);
    if (path.isEmpty()) {
        qWarning("VelaProcess: %s not found", qPrintable(program));
        return result;
    }
    QByteArray file = QFile::encodeName(path);
    QList<QByteArray> args = arguments;
    std::vector<char *> argv;
    argv.push_back(file.data());
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, file.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        qWarning("VelaProcess: %s could not start", qPrintable(program));
        return result;
    }
    result.started = true;
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);

    QElapsedTimer clock;
    clock.start();
    int status = 0;
    bool ended = false;
    while (!ended) {
        struct pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
        ::poll(fds, 2, 20);
        drain(out[0], &result.output);
        drain(err[0], &result.errors);
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            ended = true;
        } else if (w < 0 && errno != EINTR) {
            break;
        } else if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            qWarning("VelaProcess: %s killed after %d ms", qPrintable(program), timeoutMs);
            break;
        }
    }
    drain(out[0], &result.output);
    drain(err[0], &result.errors);
    ::close(out[0]);
    ::close(err[0]);
    if (!ended)
        return result;
    result.finished = true;
    result.crashed = WIFSIGNALED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    if (!prepare(process, program, arguments))
        return false;
    return process.startDetached();
}

} // namespace VelaProcess

namespace {

// A child of a process that may itself have been made without the C
// library's fork (so without its locks put in order): the system call
// alone, which makes a copy and nothing more.
pid_t rawFork()
{
    return pid_t(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
}

long monotonicMs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The watcher at the head of a converter's group (see VelaGroupProcess).
// It runs in a fork of a program with threads, so it makes system calls
// only: no memory, no locks, no Qt.
[[noreturn]] void watchGroup(pid_t program, int readEnd, int limitMs)
{
    // Of the parent's descriptors it keeps its three standard ones and its
    // end of the pipe; the others (the other end among them, and the pipe
    // by which the parent learns that the program has started) are not
    // its to hold.
    struct rlimit files;
    long most = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY ? long(files.rlim_cur) : 4096;
    if (most > 65536)
        most = 65536;
    for (int fd = 3; fd < most; ++fd) {
        if (fd != readEnd)
            ::close(fd);
    }
    const long end = limitMs > 0 ? monotonicMs() + limitMs : 0;
    for (;;) {
        int status = 0;
        const pid_t w = ::waitpid(program, &status, WNOHANG);
        if (w == program) {
            if (WIFEXITED(status))
                ::_exit(WEXITSTATUS(status));
            ::_exit(128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
        }
        if (w < 0 && errno == ECHILD)
            ::_exit(127);
        int wait = 50;
        if (end) {
            const long left = end - monotonicMs();
            if (left <= 0)
                break;   // the limit
            if (left < wait)
                wait = int(left);
        }
        struct pollfd watched = { readEnd, POLLIN, 0 };
        // Nothing is ever written: data, an end or an error all mean the
        // parent is gone.
        if (::poll(&watched, 1, wait) > 0 && watched.revents)
            break;
    }
    // The whole group, the watcher included.
    ::kill(0, SIGKILL);
    ::_exit(137);
}

} // namespace

VelaGroupProcess::VelaGroupProcess(QObject *parent)
    : QProcess(parent)
{
    // The group's id is the watcher's process id, kept past its end.
    connect(this, &QProcess::started, this, [this]() {
        m_group = processId();
        closeWatch(0);
    });
    // Both ends are closed when a program of this process starts another.
    if (::pipe2(m_watch, O_CLOEXEC) != 0)
        m_watch[0] = m_watch[1] = -1;
}

VelaGroupProcess::~VelaGroupProcess()
{
    endGroup();
    closeWatch(0);
    closeWatch(1);
}

void VelaGroupProcess::closeWatch(int end)
{
    if (m_watch[end] >= 0) {
        ::close(m_watch[end]);
        m_watch[end] = -1;
    }
}

void VelaGroupProcess::setupChildProcess()
{
    // In the child, before the program runs: its own session and group.
    ::setsid();
    if (m_watch[0] < 0)
        return;   // no pipe: the program runs without a watcher
    // The watcher waits for the program itself: no handler of the parent's
    // may take the program's end from it.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(SIGCHLD, &plain, nullptr);
    const pid_t program = rawFork();
    if (program == 0) {
        // The program: the pipe is the watcher's.
        ::close(m_watch[0]);
        ::close(m_watch[1]);
        return;
    }
    if (program < 0)
        ::_exit(127);
    watchGroup(program, m_watch[0], m_limitMs);
}

bool VelaGroupProcess::endGroup(int waitMs)
{
    // Without this program's end of the pipe the watcher ends the group
    // by itself.
    closeWatch(1);
    if (m_group <= 0)
        return true;
    // While the program is not reaped its id cannot pass to another
    // process; once it is, the group is signalled only while members of it
    // are seen, which also keep the id from being given out again.
    if (state() != QProcess::NotRunning) {
        ::kill(pid_t(-m_group), SIGKILL);
        waitForFinished(waitMs);
    }
    QDeadlineTimer deadline(waitMs);
    bool runs = groupRuns(m_group);
    while (runs && !deadline.hasExpired()) {
        ::kill(pid_t(-m_group), SIGKILL);
        QThread::msleep(20);
        runs = groupRuns(m_group);
    }
    if (runs) {
        qWarning("VelaProcess: processes of group %lld still run", static_cast<long long>(m_group));
        return false;
    }
    m_group = 0;
    return true;
}

bool VelaGroupProcess::groupRuns(qint64 pgid)
{
    if (pgid <= 0)
        return false;
    // The kernel's own process table: it is the host's, never a file of the
    // device root. An ended process that nobody reaped yet (its state Z or
    // X) runs no more.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.read(1024);
        // pid (name) state ppid pgrp ...: the name may hold anything, so
        // the fields are read after its last parenthesis.
        const int close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        if (fields.at(2).toLongLong() == pgid && fields.at(0) != "Z" && fields.at(0) != "X")
            return true;
    }
    return false;
}
