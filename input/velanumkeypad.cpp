#include "input/velanumkeypad.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

VelaKeycap::VelaKeycap(QWidget *parent)
    : QWidget(parent)
{
    setPixmap(QPixmap(QStringLiteral(":/key/key-blank")));
}

void VelaKeycap::setLabel(const QString &label)
{
    m_label = label;
    update();
}

void VelaKeycap::setPixmap(const QPixmap &picture)
{
    m_picture = picture;
    QFont f(QStringLiteral("DejaVu Sans"));
    if (m_picture.height() / 2 > 0)
        f.setPixelSize(m_picture.height() / 2);
    setFont(f);
    update();
}

QSize VelaKeycap::sizeHint() const
{
    return m_picture.size();
}

void VelaKeycap::mousePressEvent(QMouseEvent *event)
{
    emit keyPressed(m_key, m_label);
    event->accept();
}

void VelaKeycap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        const QPoint c((width() - 1) / 2, (height() - 1) / 2);
        p.drawPixmap(c.x() - m_picture.width() / 2, c.y() - m_picture.height() / 2, m_picture);
    }
    if (!m_label.isEmpty())
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

VelaNumKeypad::VelaNumKeypad(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VelaNumKeypad"));
    resize(600, 70);
    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral("border-image: url(:/key/keyboard-bg);"));
    outer->addWidget(frame);
    auto *row = new QHBoxLayout(frame);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(5);
    const char *names[] = {"key1", "key2", "key3", "key4", "key5", "key6",
                           "key7", "key8", "key9", "key0", "keyDot"};
    const int codes[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6,
                         Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0, Qt::Key_Period};
    for (int i = 0; i < 11; ++i) {
        auto *cap = new VelaKeycap(frame);
        cap->setObjectName(QLatin1String(names[i]));
        cap->setMinimumSize(0, 60);
        cap->setKey(codes[i]);
        cap->setLabel(QString(QChar(codes[i])));
        if (i < 10)
            cap->setFocusPolicy(Qt::NoFocus);
        else
            cap->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        row->addWidget(cap);
        connect(cap, &VelaKeycap::keyPressed, this, &VelaNumKeypad::keyPressed);
        if (i == 10)
            m_dot = cap;
    }
    row->addSpacing(5);
}

void VelaNumKeypad::setDotVisible(bool visible)
{
    m_dot->setVisible(visible);
}
