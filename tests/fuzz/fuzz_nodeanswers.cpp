// Answers of simulated device nodes and the clock records read from them.
#include "fuzzsupport.h"

#include "device/vela.h"
#include "device/velanode.h"

#include <fcntl.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 16 * 1024)
        return 0;
    const QByteArray answers = FuzzSupport::bytes(data, size);
    if (!FuzzSupport::writeFile(QStringLiteral("/dev/rtc0"), QByteArray())
        || !FuzzSupport::writeFile(QStringLiteral("/dev/rtc0.ioctl"), answers))
        return 0;
    // The clock, as the program reads it.
    Vela::rtcDateTime();
    Vela::isRtcValid();

    // Requests of every kind on the same answers.
    VelaNode node(QStringLiteral("/dev/rtc0"), O_RDONLY);
    for (unsigned long req : {0x1ul, 0x2ul, 0x80045302ul, 0x8004530aul, 0x80247009ul}) {
        node.request(req);
        node.request(req, 7ul);
        unsigned char byte = 0;
        node.requestData(req, &byte);
        qint32 words[9] = {};
        node.request(req, words, sizeof words);
    }
    for (const QByteArray &field : answers.split(' '))
        VelaNode::answerValue(QString::fromLatin1(field));
    // The log must not grow without end.
    FuzzSupport::writeFile(QStringLiteral("/dev/rtc0.log"), QByteArray());
    return 0;
}
