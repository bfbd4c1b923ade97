#include "device/velaprocess.h"
#include "device/velaroot.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QDebug>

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
    if (!VelaRoot::active())
        return program;   // the system's own lookup (PATH) applies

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

bool startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    if (!prepare(process, program, arguments))
        return false;
    return process.startDetached();
}

} // namespace VelaProcess
