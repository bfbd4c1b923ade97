#include "services/qmusicutil.h"
#include "device/velanode.h"

#include <fcntl.h>

QMusicUtil *QMusicUtil::getInstance()
{
    static QMusicUtil *instance = new QMusicUtil;
    return instance;
}

int QMusicUtil::isPlaying()
{
    return getInstance()->m_state == 1 ? 1 : 0;
}

void QMusicUtil::play(const QString &)
{
    m_state = 1;
}

void QMusicUtil::pause()
{
    if (m_state == 1)
        m_state = 2;
}

void QMusicUtil::stop()
{
    if (m_state != 0) {
        m_state = 0;
        emit signalStop();
    }
}

static int audioRequest(unsigned long request)
{
    VelaNode node("/dev/audio_cmd", O_RDWR);
    if (!node.isOpen()) {
        qWarning("Error: Open %s device error\n", "/dev/audio_cmd");
        return 0;
    }
    node.request(request);
    return 1;
}

int openAudio()
{
    return audioRequest(6);
}

int closeAudio()
{
    return audioRequest(7);
}
