// panelfw, the touch-panel tool, over a touch-panel driver, keypad,
// framebuffer and input devices that answer with the input's bytes.
//
// Input: one line of arguments after the program's name ("4" updates the
// firmware from a file, whatever path follows; "9 k1 k2" is the hot-key
// calibration screen; "2 n", "3 m", "6", ...), then the devices' answers,
// taken in the order the tool asks for them:
//   opening a node: 1 byte, odd when the node is missing;
//   a request: 1 byte choosing its outcome (failure, success with the
//     block filled from the next bytes, a positive result, success alone),
//     then, for a positive result, 4 bytes;
//   opening an input device: 1 byte, the number of records it holds (255:
//     it cannot be opened; 0: it is at its end, readable with nothing to
//     read), then 8 bytes per record (type, code, value);
//   the firmware file ("4"): everything after a line "--firmware--".
// The answers running out ends the run where the tool waits for a key or
// a touch; the tool's reboot and power-off end it as well.
#include "fuzzsupport.h"
#include "panelfwquiet.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QVector>

#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

extern "C" {
int panelfw_main(int argc, char **argv);
extern int action;
// The calibration screen's pictures, generated for the tool; here blank
// pictures of their sizes.
extern const unsigned char aulTouchCal_Data[564 * 592 / 2] = {};
extern const unsigned char aulCalibrationDone_Data[240 * 200 / 2] = {};
extern const unsigned char aulkeyPrompt_Data[348 * 60 / 2] = {};
}

namespace {

QByteArray answers;
int cursor = 0;
std::jmp_buf runEnds;
QVector<int> openFds;        // pipes of input devices and the firmware file
int nextFakeFd = 100000;     // nodes only requests reach

bool take(void *to, int n)
{
    if (cursor + n > answers.size())
        return false;
    std::memcpy(to, answers.constData() + cursor, size_t(n));
    cursor += n;
    return true;
}

int takeByte(int otherwise)
{
    unsigned char c;
    return take(&c, 1) ? c : otherwise;
}

[[noreturn]] void endRun()
{
    std::longjmp(runEnds, 1);
}

bool isInputDevice(const char *devpath)
{
    return std::strstr(devpath, "input") != nullptr;
}

int openInputDevice()
{
    const int records = takeByte(-1);
    if (records < 0)
        endRun();   // the tool would wait for a key here without end
    if (records == 255) {
        errno = ENOENT;
        return -1;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        endRun();
    QByteArray written;
    for (int i = 0; i < records; ++i) {
        struct input_event ev;
        std::memset(&ev, 0, sizeof ev);
        uint16_t type = 0, code = 0;
        int32_t value = 0;
        if (!take(&type, 2) || !take(&code, 2) || !take(&value, 4))
            break;
        ev.type = type;
        ev.code = code;
        ev.value = value;
        written.append(reinterpret_cast<const char *>(&ev), int(sizeof ev));
    }
    // A pipe holds far more than 255 records.
    if (!written.isEmpty() && ::write(pipeFds[1], written.constData(), size_t(written.size())) != written.size()) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        errno = EIO;
        return -1;
    }
    ::close(pipeFds[1]);
    openFds << pipeFds[0];
    return pipeFds[0];
}

int answerRequest(void *data, size_t size)
{
    switch (takeByte(0) & 3) {
    case 0:
        errno = ENOTTY;
        return -1;
    case 1: {
        if (data) {
            const int n = int(qMin<size_t>(size, 256));
            const int available = qMin(n, answers.size() - cursor);
            take(data, available);
        }
        return 0;
    }
    case 2: {
        int32_t result = 1;
        take(&result, 4);
        return result;
    }
    default:
        return 0;
    }
}

// A message of the tool, formatted (its arguments read as the format
// says) and dropped.
int formatDropped(const char *format, va_list args)
{
    char text[512];
    return std::vsnprintf(text, sizeof text, format, args);
}

} // namespace

extern "C" {

const char *pf_path(const char *devpath, char *buf, size_t size)
{
    const int n = std::snprintf(buf, size, "%s", devpath);
    return n < 0 || size_t(n) >= size ? nullptr : buf;
}

int pf_open(const char *devpath, int)
{
    if (isInputDevice(devpath))
        return openInputDevice();
    if (takeByte(0) & 1) {
        errno = ENOENT;
        return -1;
    }
    return nextFakeFd++;
}

int pf_close(int fd)
{
    if (fd < 0)
        return 0;
    const int at = openFds.indexOf(fd);
    if (at >= 0) {
        openFds.remove(at);
        return ::close(fd);
    }
    return 0;
}

int pf_request(int, unsigned long, unsigned long)
{
    return answerRequest(nullptr, 0);
}

int pf_request_data(int, unsigned long, void *data, size_t size)
{
    return answerRequest(data, size);
}

ssize_t pf_read(int fd, void *buf, size_t n)
{
    return ::read(fd, buf, n);
}

int pf_run(const char *)
{
    // Reboot and power-off: the device goes down, the run is over.
    endRun();
}

void pf_sleep_ms(unsigned) {}

int panelfw_quiet_fprintf(FILE *, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = formatDropped(format, args);
    va_end(args);
    return n;
}

int panelfw_quiet_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = formatDropped(format, args);
    va_end(args);
    return n;
}

} // extern "C"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 256 * 1024)
        return 0;
    const QByteArray input = FuzzSupport::bytes(data, size);
    const int lineEnd = input.indexOf('\n');
    const QByteArray line = lineEnd < 0 ? input : input.left(lineEnd);
    QByteArray rest = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    const int firmwareAt = rest.indexOf("--firmware--\n");
    const QByteArray firmware = firmwareAt < 0 ? QByteArray() : rest.mid(firmwareAt + 13);
    if (firmwareAt >= 0)
        rest.truncate(firmwareAt);

    const QString firmwarePath = QStringLiteral("/tmp/firmware.bin");
    if (!FuzzSupport::writeFile(firmwarePath, firmware))
        return 0;
    QList<QByteArray> args = line.split(' ');
    args.removeAll(QByteArray());
    while (args.size() > 3)
        args.removeLast();
    // The firmware always comes from the input's file, never from a path
    // the input names.
    if (!args.isEmpty() && args.first() == "4") {
        if (args.size() < 2)
            args << QByteArray();
        args[1] = QFile::encodeName(FuzzSupport::host(firmwarePath));
    }
    QList<QByteArray> storage;
    storage << QByteArray("panelfw") << args;
    QVector<char *> argv;
    for (QByteArray &arg : storage)
        argv << arg.data();
    argv << nullptr;

    answers = rest;
    cursor = 0;
    action = 0;
    if (setjmp(runEnds) == 0)
        panelfw_main(argv.size() - 1, argv.data());
    for (int fd : qAsConst(openFds))
        ::close(fd);
    openFds.clear();
    nextFakeFd = 100000;
    return 0;
}
