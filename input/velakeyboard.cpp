#include "input/velakeyboard.h"

#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/xt9/xt9pinyinengine.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const int keyW = 60;
const int keyH = 60;
}

VelaKeyboard::VelaKeyboard(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , m_background(QStringLiteral(":/key/keyboard-bg"))
{
    // Every keyboard starts the predictive engine's shared state afresh.
    XT9PinyinEngine engine;
    engine.init();
    const char *rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    int y = 0;
    for (const char *row : rows) {
        const int n = int(qstrlen(row));
        int x = (10 - n) * keyW / 2;
        if (row[0] == 'z')
            x = 0;
        for (int i = 0; i < n; ++i) {
            const QChar c = QLatin1Char(row[i]);
            m_keys.append({Qt::Key_A + (c.unicode() - 'a'), QString(c), QString(c),
                           QRect(x, y, keyW, keyH)});
            x += keyW;
        }
        if (row[0] == 'z') {
            m_keys.append({Qt::Key_Backspace, QString(), QStringLiteral("\u2190"),
                           QRect(x, y, 10 * keyW - x, keyH)});
        }
        y += keyH;
    }
    m_keys.append({Qt::Key_Space, QStringLiteral(" "), QStringLiteral("space"),
                   QRect(0, y, 7 * keyW, keyH)});
    m_keys.append({Qt::Key_Return, QStringLiteral("\n"), QStringLiteral("\u21b5"),
                   QRect(7 * keyW, y, 3 * keyW, keyH)});
    m_content = QSize(10 * keyW, y + keyH);

    QFont kf(QStringLiteral("DejaVu Sans"));
    kf.setPixelSize(keyH / 2);
    setFont(kf);

    emit modeSwitched(0);

    m_panel = new VelaHWRPanel(parentWidget());
    stackUnder(m_panel);
    connect(m_panel, &VelaHWRPanel::hideHWRPanel, this, &VelaKeyboard::hideHWRPanel);
    connect(m_panel->engine(), &VelaHandWritingEngine::HWRPredict, this, &VelaKeyboard::HWRPredict);
    connect(m_panel->engine(), &VelaHandWritingEngine::sendHWRRefresh, this, &VelaKeyboard::sendHWRRefresh);
    connect(m_panel, &VelaHWRPanel::clearWords, this, &VelaKeyboard::clearWords);
    connect(m_panel, &VelaHWRPanel::modeSwitched, this, &VelaKeyboard::modeSwitched);
    connect(m_panel, &VelaHWRPanel::keyPressed, this, &VelaKeyboard::keyPressed);
}

VelaKeyboard::~VelaKeyboard()
{
    delete m_panel;
}

QSize VelaKeyboard::sizeHint() const
{
    return m_content;
}

QSize VelaKeyboard::minimumSizeHint() const
{
    return m_content;
}

void VelaKeyboard::hideEnterBtn(bool bHideBtn)
{
    m_enterHidden = bHideBtn;
    if (m_panel)
        m_panel->hideReturnKey();
    update();
}

QPoint VelaKeyboard::origin() const
{
    return QPoint((width() - m_content.width()) / 2, (height() - m_content.height()) / 2);
}

bool VelaKeyboard::keyHidden(const Key &k) const
{
    return (m_enterHidden && k.code == Qt::Key_Return) || (m_modeHidden && k.code == Qt::Key_Meta);
}

QRect VelaKeyboard::keyRect(int key, const QString &label) const
{
    for (const Key &k : m_keys) {
        if (k.code == key && (label.isNull() || k.label == label))
            return k.rect.translated(origin());
    }
    return QRect();
}

void VelaKeyboard::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->pos() - origin();
    for (const Key &k : m_keys) {
        if (k.rect.contains(p)) {
            if (!keyHidden(k))
                emit keyPressed(k.code, k.label);
            break;
        }
    }
    event->accept();
}

void VelaKeyboard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
    else
        p.fillRect(rect(), QColor(0xd8, 0xd8, 0xd8));
    const QPoint o = origin();
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (const Key &k : m_keys) {
        const QRect r = k.rect.translated(o);
        if (keyHidden(k) || !r.intersects(event->rect()))
            continue;
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 6, 6);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, k.face);
    }
}

void VelaKeyboard::hideHWRPanel()
{
    if (!m_panel)
        return;
    if (m_panel->isVisible())
        m_panel->hide();
    const int kind = m_panel->language();
    if (kind == 1)
        emit modeSwitched(1);
    else if (kind == 2)
        emit modeSwitched(3);
}

void VelaKeyboard::hideEvent(QHideEvent *)
{
    hideHWRPanel();
}
