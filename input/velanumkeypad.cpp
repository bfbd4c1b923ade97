/*
 * Draws the numeric keypad's caps and reports touches on them. The keypad gives each cap a key
 * code and a label once, at construction; a press then travels from the cap's keyPressed straight
 * into the keypad's signal of the same name. The font of a cap follows the height of its picture.
 */
#include "input/velanumkeypad.h"
#include "ui_velanumkeypad.h"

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
    // Without a picture the label keeps its size.
    QFont f = font();
    f.setFamily(QStringLiteral("DejaVu Sans"));
    // Half the picture's height, so 60 pixels give a 30 pixel font. A height of 0 or 1 gives 0,
    // which is no valid pixel size.
    if (m_picture.height() / 2 > 0)
        f.setPixelSize(m_picture.height() / 2);
    setFont(f);
    update();
}

QSize VelaKeycap::sizeHint() const
{
    return m_picture.size();
}

// Reports on the press, without waiting for the release.
void VelaKeycap::mousePressEvent(QMouseEvent *event)
{
    emit keyPressed(m_key, m_label);
    event->accept();
}

void VelaKeycap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        // The picture is centred unscaled: a 41 pixel picture in a 61 pixel cap starts at 30 - 20
        // = 10.
        const QPoint c((width() - 1) / 2, (height() - 1) / 2);
        p.drawPixmap(c.x() - m_picture.width() / 2, c.y() - m_picture.height() / 2, m_picture);
    }
    if (!m_label.isEmpty())
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}

VelaNumKeypad::VelaNumKeypad(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::VelaNumKeypad)
{
    ui->setupUi(this);
    const struct
    {
        VelaKeycap *cap;
        int code;
    } keys[] = {
        {ui->key0, Qt::Key_0}, {ui->key1, Qt::Key_1}, {ui->key2, Qt::Key_2}, {ui->key3, Qt::Key_3},
        {ui->key4, Qt::Key_4}, {ui->key5, Qt::Key_5}, {ui->key6, Qt::Key_6}, {ui->key7, Qt::Key_7},
        {ui->key8, Qt::Key_8}, {ui->key9, Qt::Key_9}, {ui->keyDot, Qt::Key_Period},
    };
    for (const auto &k : keys) {
        k.cap->setKey(k.code);
        // Works because Qt's codes for digits and the period equal their character codes, such as
        // 0x30 for "0".
        k.cap->setLabel(QString(QChar(k.code)));
        connect(k.cap, &VelaKeycap::keyPressed, this, &VelaNumKeypad::keyPressed);
    }
}

VelaNumKeypad::~VelaNumKeypad()
{
    // Frees only the struct of pointers; the widgets are freed as children.
    delete ui;
}

void VelaNumKeypad::setDotVisible(bool visible)
{
    ui->keyDot->setVisible(visible);
}
