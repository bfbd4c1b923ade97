// Records of the input devices (keypad, pen, touch panel) and the pointer
// calibration file.
#include "fuzzsupport.h"

#include "drivers/velainput.h"
#include "drivers/velakeypad.h"
#include "drivers/velamouse.h"
#include "drivers/velatouch.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

// The first byte modulo 4 picks the device, so 0x05 goes to the pen, and the rest is that device's
// data. Each handler is built inside its case, so all records of one input pass through the same
// object in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 16 * 1024)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        // The calibration file, then positions from the records' values.
        FuzzSupport::writeFile(QStringLiteral("/etc/pointercal"), rest);
        VelaPointerCalibration calibration;
        calibration.load();
        // The bytes just written as the file serve again as coordinates, eight per point; a
        // shorter tail is dropped, so 20 bytes give two points.
        for (int i = 0; i + 8 <= rest.size(); i += 8) {
            qint32 xy[2];
            std::memcpy(xy, rest.constData() + i, sizeof xy);
            calibration.transform(QPoint(xy[0], xy[1]));
        }
        break;
    }
    case 1: {
        VelaMouseHandler pen(QStringLiteral("/dev/input/fuzz-pen"));
        for (int i = 0; i + int(sizeof(VelaInputRecord)) <= rest.size(); i += int(sizeof(VelaInputRecord))) {
            VelaInputRecord r;
            // Copied out because an offset into the byte array need not be aligned for the record
            // type. The loop's bound leaves out an incomplete last record.
            std::memcpy(&r, rest.constData() + i, sizeof r);
            pen.handleRecord(r);
        }
        break;
    }
    case 2: {
        VelaKbdHandler keypad(QStringLiteral("/dev/input/fuzz-keys"));
        for (int i = 0; i + int(sizeof(VelaInputRecord)) <= rest.size(); i += int(sizeof(VelaInputRecord))) {
            VelaInputRecord r;
            std::memcpy(&r, rest.constData() + i, sizeof r);
            if (r.type == 5)
                keypad.processSwitchEvent(r);
            else
                keypad.processKeyEvent(r);
        }
        break;
    }
    default: {
        // A touch panel whose pressure range comes from the first eight
        // bytes, then its records.
        if (rest.size() < 8)
            return 0;
        qint32 range[2];
        std::memcpy(range, rest.constData(), sizeof range);
        // The two values stand in order in the third line and swapped in the fourth: 0 and 255
        // give "0 0 255" and "0 255 0", so unequal values put the larger one first in one of them.
        const QStringList answers = {QStringLiteral("80204520 0xb"), QStringLiteral("80404523 0x1000003"),
                                     QStringLiteral("80184558 0 %1 %2").arg(range[0]).arg(range[1]),
                                     QStringLiteral("80184542 0 %1 %2").arg(range[1]).arg(range[0])};
        FuzzSupport::writeFile(QStringLiteral("/dev/input/fuzz-touch0.ioctl"), answers.join(QLatin1Char('\n')).toUtf8());
        // Exactly eight bytes of input leave this file empty. Both files are written before the
        // handler is built on their path.
        FuzzSupport::writeFile(QStringLiteral("/dev/input/fuzz-touch0"), rest.mid(8));
        VelaTouchHandler touch(QStringLiteral("/dev/input/fuzz-touch0"));
        touch.readTouchData();
        break;
    }
    }
    return 0;
}
