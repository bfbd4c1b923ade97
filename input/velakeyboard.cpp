/*
 * Draws the on-screen keys from the key table and turns presses into key signals or layer changes.
 * layoutRows() measures the rows of the current layer; positionRect() and positionAt() both work
 * from those measurements, so drawing and hit testing agree. switchMode() is the one place that
 * changes the layer: it measures again, reports the input mode, raises the hint and records where
 * the mode key returns to. Entering Pinyin or Zhuyin may hand over to the handwriting panel, whose
 * signals are passed on as the keyboard's own, until hideHWRPanel() reports the plain mode again.
 */
#include "input/velakeyboard.h"

#include "input/velainputmodes.h"

#include "device/vela.h"
#include "device/velahooks.h"
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velakeytable.h"
#include "input/xt9/xt9pinyinengine.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QTimer>

using namespace VelaInput;

namespace {

int g_hintTime = 2000;

// The settings switch of a Chinese input layer; null for the others.
const char *inputMethodKey(int layer)
{
    switch (layer) {
    case 4:
        return "setting/inputmethod/pinyin";
    case 5:
        return "setting/inputmethod/stroke";
    case 6:
        return "setting/inputmethod/bopomofo";
    default:
        return nullptr;
    }
}

} // namespace

void VelaKeyboard::setHintTime(int ms)
{
    g_hintTime = qMax(0, ms);
}

int VelaKeyboard::hintTime()
{
    return g_hintTime;
}

VelaKeyboard::VelaKeyboard(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , m_keyFont(QStringLiteral("DejaVu Sans"))
    , m_background(QStringLiteral(":/key/keyboard-bg"))
{
    // The index in m_pictures is the picture number used by the key table, so the order must be
    // kept, and a picture that fails to load still takes its place.
    m_pictures.reserve(VelaKeyTable::PictureCount);
    for (const char *name : VelaKeyTable::pictures)
        m_pictures.append(QPixmap(QLatin1String(name)));

    // A missing picture 0 leaves the sizes at 0, which the font ignores.
    const int keyPx = m_pictures.at(0).height() / 2;
    if (keyPx > 0)
        m_keyFont.setPixelSize(keyPx);
    m_hintFont = m_keyFont;
    // Two thirds of the key font: a picture 60 pixels high gives 30 for the keys and 20 for the
    // hint.
    if (2 * keyPx / 3 > 0)
        m_hintFont.setPixelSize(2 * keyPx / 3);

    // Row breaks separate rows, so n breaks make n + 1 rows. The row vectors must have their size
    // before loadLanguage(), whose switchMode() call fills them.
    for (int p = 0; p < VelaKeyTable::PositionCount; ++p) {
        if (VelaKeyTable::isRowBreak(p))
            ++m_rowCount;
    }
    m_rowWidth.fill(0, m_rowCount + 1);
    m_rowHeight.fill(0, m_rowCount + 1);
    m_rowStart.fill(0, m_rowCount + 1);

    m_hintShown = false;
    loadLanguage();

    // The predictive engine's shared state is started here, once for the
    // engines of every text-entry screen.
    {
        XT9PinyinEngine engine;
        engine.init();
    }

    m_panelShown = false;
    m_modeHidden = false;
    m_enterHidden = false;

    // Given the keyboard's parent, not the keyboard, so the destructor has to delete it.
    m_panel = new VelaHWRPanel(parentWidget());
    stackUnder(m_panel);

    connect(Vela::device(), &Vela::screenRotated, this, &VelaKeyboard::adjustHWRPanelPos);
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
    return QSize(m_contentWidth, m_contentHeight);
}

QSize VelaKeyboard::minimumSizeHint() const
{
    return QSize(m_contentWidth, m_contentHeight);
}

void VelaKeyboard::hideModeBtn(bool hide)
{
    m_modeHidden = hide;
}

void VelaKeyboard::hideEnterBtn(bool bHideBtn)
{
    qDebug() << "hideEnterBtn,bHideBtn=" << bHideBtn;
    m_enterHidden = bHideBtn;
    // The handwriting panel has its own Enter key, which follows the keyboard's.
    if (bHideBtn) {
        m_panel->hideReturnKey();
    } else if (QWidget *ret = m_panel->findChild<QWidget *>(QStringLiteral("return_key"))) {
        ret->show();
    }
    update();
}

void VelaKeyboard::loadLanguage()
{
    QSettings *settings = Vela::settings();
    const QString language = settings->value(QStringLiteral("setting/language"), QStringLiteral("en")).toString();
    // The order in which the mode key walks through the layers. By default English and Shift lead
    // to Pinyin, then come Stroke, Zhuyin and English again; for zh_TW it is Zhuyin, Pinyin,
    // Stroke, English.
    int order[4] = {PinyinLayer, StrokeLayer, ZhuyinLayer, EnglishLayer};
    if (language == QLatin1String("zh_TW")) {
        order[0] = ZhuyinLayer;
        order[1] = PinyinLayer;
        order[2] = StrokeLayer;
    }
    m_nextMode.clear();
    for (int l = 0; l <= 3; ++l)
        m_nextMode[l] = order[0];
    m_nextMode[order[0]] = order[1];
    m_nextMode[order[1]] = order[2];
    m_nextMode[order[2]] = order[3];

    // When this changes the layer, it also replaces the Number and Symbol entries set above with
    // the layer just left, -1 on the first call.
    switchMode(0);

    // Input methods switched off are left out of the cycle: whatever led to
    // such a layer leads to the layer after it.
    for (int m = 0; m <= 6; ++m) {
        if (!m_nextMode.contains(m))
            continue;
        const int t = m_nextMode.value(m);
        const char *key = inputMethodKey(t);
        if (t == -1 || !key || settings->value(QLatin1String(key), true).toBool())
            continue;
        // With Stroke off, Pinyin's target 5 is replaced by Stroke's own target 6, and the same
        // entry is examined again in case 6 is off too. English has no switch, so the search ends
        // there at the latest.
        const int s = m_nextMode.value(t, -1);
        bool again = false;
        for (int k = 0; k <= 6; ++k) {
            if (m_nextMode.contains(k) && m_nextMode.value(k) == t) {
                m_nextMode[k] = s;
                if (k == m)
                    again = true;
            }
        }
        if (again)
            --m;
    }
}

void VelaKeyboard::layoutRows()
{
    int r = 0;
    m_rowWidth.fill(0);
    m_rowHeight.fill(0);
    m_rowStart.fill(0);
    for (int p = 0; p < VelaKeyTable::PositionCount; ++p) {
        if (VelaKeyTable::isRowBreak(p)) {
            ++r;
            if (r <= m_rowCount)
                m_rowStart[r] = p + 1;
            continue;
        }
        const int pic = VelaKeyTable::picture(p, m_layer);
        // An absent position takes no room; a hidden key is still measured, which keeps its gap in
        // the row.
        if (pic == VelaKeyTable::Absent)
            continue;
        const QSize s = pictureSize(pic);
        m_rowWidth[r] += s.width();
        m_rowHeight[r] = qMax(m_rowHeight[r], s.height());
    }
    m_contentWidth = 0;
    m_contentHeight = 0;
    for (int i = 0; i <= m_rowCount; ++i) {
        m_contentWidth = qMax(m_contentWidth, m_rowWidth[i]);
        m_contentHeight += m_rowHeight[i];
    }
}

QSize VelaKeyboard::pictureSize(int picture) const
{
    if (picture < 0 || picture >= m_pictures.size())
        return QSize(0, 0);
    return m_pictures.at(picture).size();
}

bool VelaKeyboard::keyHidden(int code) const
{
    return (m_modeHidden && code == Qt::Key_Meta) || (m_enterHidden && code == Qt::Key_Return);
}

QRect VelaKeyboard::positionRect(int pos) const
{
    if (pos < 0 || pos >= VelaKeyTable::PositionCount || m_layer < 0 || VelaKeyTable::isRowBreak(pos))
        return QRect();
    const int pic = VelaKeyTable::picture(pos, m_layer);
    if (pic < 0)
        return QRect();
    int r = 0;
    while (r < m_rowCount && pos >= m_rowStart[r + 1])
        ++r;
    // The block of rows is centred vertically and each row by itself horizontally. In a height of
    // 240 with 200 of content the first row starts at 20; with rows 50 high, the third starts at
    // 120.
    int y = (height() - m_contentHeight) / 2;
    for (int i = 0; i < r; ++i)
        y += m_rowHeight[i];
    int x = (width() - m_rowWidth[r]) / 2;
    for (int p = m_rowStart[r]; p < pos; ++p) {
        const int q = VelaKeyTable::picture(p, m_layer);
        if (q >= 0)
            x += pictureSize(q).width();
    }
    return QRect(QPoint(x, y), pictureSize(pic));
}

QRect VelaKeyboard::keyRect(int key, const QString &label) const
{
    for (int p = 0; p < VelaKeyTable::PositionCount; ++p) {
        if (VelaKeyTable::isRowBreak(p) || VelaKeyTable::isAbsent(p, m_layer))
            continue;
        // A null label matches whatever the key says, while an empty but non-null one matches only
        // a key without a label.
        if (VelaKeyTable::keyCode(p, m_layer) == key
            && (label.isNull() || VelaKeyTable::label(p, m_layer) == label))
            return positionRect(p);
    }
    return QRect();
}

int VelaKeyboard::positionAt(const QPoint &pt) const
{
    if (m_layer < 0)
        return -1;
    const int y = pt.y() - (height() - m_contentHeight) / 2;
    // Without this test a point above the first row would count as inside it, because only the
    // lower edge is compared below; x is treated likewise.
    if (y < 0)
        return -1;
    int r = -1;
    int bottom = 0;
    for (int i = 0; i <= m_rowCount; ++i) {
        bottom += m_rowHeight[i];
        // Edges are half-open: with a first row 50 high, y 49 is in row 0 and y 50 in row 1.
        if (y < bottom) {
            r = i;
            break;
        }
    }
    if (r < 0)
        return -1;
    const int x = pt.x() - (width() - m_rowWidth[r]) / 2;
    if (x < 0)
        return -1;
    int right = 0;
    for (int p = m_rowStart[r]; p < VelaKeyTable::PositionCount && !VelaKeyTable::isRowBreak(p); ++p) {
        const int pic = VelaKeyTable::picture(p, m_layer);
        if (pic < 0)
            continue;
        right += pictureSize(pic).width();
        if (x < right)
            return p;
    }
    return -1;
}

void VelaKeyboard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const int p = positionAt(event->pos());
    if (p < 0)
        return;
    const int code = VelaKeyTable::keyCode(p, m_layer);
    // positionAt() still finds hidden keys, so they are refused here.
    if (keyHidden(code))
        return;
    switch (code) {
    case Qt::Key_Shift: {
        // Indexed by the current layer: English and Shift swap, Number and Symbol swap, Pinyin and
        // Stroke go to English, and Zhuyin goes to Symbol.
        static const int shifted[7] = {ShiftLayer, EnglishLayer, SymbolLayer, NumberLayer,
                                       EnglishLayer, EnglishLayer, SymbolLayer};
        switchMode(shifted[m_layer]);
        break;
    }
    case Qt::Key_Meta: {
        const int next = m_nextMode.value(m_layer, -1);
        if (next != -1)
            switchMode(next);
        break;
    }
    case Qt::Key_Alt:
        switchMode(0);
        break;
    case Qt::Key_NumLock:
        switchMode((m_layer == NumberLayer || m_layer == SymbolLayer) ? EnglishLayer : NumberLayer);
        break;
    default:
        emit keyPressed(code, VelaKeyTable::label(p, m_layer));
        break;
    }
}

void VelaKeyboard::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

void VelaKeyboard::raiseHint()
{
    m_hintShown = true;
    // The caller repaints. Tying the timer to this object keeps it from firing after the keyboard
    // is gone.
    QTimer::singleShot(g_hintTime, this, &VelaKeyboard::DisableModeHint);
}

void VelaKeyboard::switchMode(int n)
{
    const int old = m_layer;
    if (n == old || n < 0 || n >= VelaKeyTable::LayerCount)
        return;
    m_layer = n;
    // sizeHint() reads the totals measured here, so this precedes updateGeometry().
    layoutRows();
    updateGeometry();

    switch (n) {
    case EnglishLayer:
    case ShiftLayer:
    case NumberLayer:
    case SymbolLayer:
        // English, Shift, Number and Symbol count as one input mode, so moves among them are not
        // reported; only the first layer (old is -1) and arrivals from a Chinese layer are.
        if (old >= PinyinLayer || old == -1)
            emit modeSwitched(English);
        break;
    case PinyinLayer:
    case ZhuyinLayer:
        if (old == NumberLayer || old == SymbolLayer) {
            // Back from the digits and symbols: the keys, not the panel.
            emit modeSwitched(n == PinyinLayer ? Pinyin : Zhuyin);
        } else {
            // showHWRPanel() reports handwriting mode 5 or 6 instead of Pinyin or Zhuyin;
            // hideHWRPanel() reports the plain mode later.
            showHWRPanel(n == PinyinLayer ? 1 : 2);
        }
        break;
    case StrokeLayer:
        emit modeSwitched(Stroke);
        break;
    default:
        break;
    }

    const bool quiet = n == NumberLayer || n == SymbolLayer || (n == ShiftLayer && old == EnglishLayer)
                       || (n == EnglishLayer && old == ShiftLayer);
    if (!quiet) {
        raiseHint();
        VelaPowerHook::delayOpMode(2001);
    }

    // Moving between Number and Symbol keeps the remembered layer: going from Pinyin to Number to
    // Symbol leaves both entries at 4, so the mode key returns to Pinyin.
    if (old != NumberLayer && old != SymbolLayer) {
        m_nextMode[NumberLayer] = old;
        m_nextMode[SymbolLayer] = old;
    }
    update();
}

void VelaKeyboard::DisableModeHint()
{
    m_hintShown = false;
    update();
}

void VelaKeyboard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setFont(m_keyFont);
    // Drawn before the clip is set, so the background also covers the edge band, while the keys
    // are cut off there.
    p.drawPixmap(rect(), m_background);
    p.setClipRect(rect().adjusted(EdgeBand, EdgeBand, -EdgeBand, -EdgeBand), Qt::IntersectClip);
    if (m_layer < 0)
        return;
    static const char *const modeNames[7] = {
        QT_TRANSLATE_NOOP("VelaKeyboard", "English(US)"), QT_TRANSLATE_NOOP("VelaKeyboard", "English(US)"),
        QT_TRANSLATE_NOOP("VelaKeyboard", "English(US)"), QT_TRANSLATE_NOOP("VelaKeyboard", "English(US)"),
        QT_TRANSLATE_NOOP("VelaKeyboard", "Pinyin"), QT_TRANSLATE_NOOP("VelaKeyboard", "Stroke"),
        QT_TRANSLATE_NOOP("VelaKeyboard", "Zhuyin")};
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (int pos = 0; pos < VelaKeyTable::PositionCount; ++pos) {
        int pic = VelaKeyTable::picture(pos, m_layer);
        if (pic < 0 || pic >= VelaKeyTable::PictureCount)
            continue;
        const int code = VelaKeyTable::keyCode(pos, m_layer);
        if (keyHidden(code))
            continue;
        const QRect r = positionRect(pos);
        QString text = VelaKeyTable::label(pos, m_layer);
        bool hint = false;
        // The hint borrows the space key's place: r was taken before pic changes, so the hint
        // picture is scaled to the key's rectangle.
        if (m_hintShown && code == Qt::Key_Space) {
            pic = m_layer == 6 ? 22 : 15;
            text = tr(modeNames[m_layer]);
            hint = true;
        }
        if (!r.intersects(event->rect()))
            continue;
        p.drawPixmap(r, m_pictures.at(pic));
        if (!text.isEmpty() && VelaKeyTable::state(pos, m_layer) != 1) {
            p.setFont(hint ? m_hintFont : m_keyFont);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
    }
}

void VelaKeyboard::placePanel(const char *title)
{
    // Measured by the maximum height, so a panel of full height ends at the keyboard's lower edge:
    // a keyboard 300 high and a maximum of 250 put its top at 50.
    const int panelMax = m_panel->maximumHeight();
    qDebug() << title;
    qDebug() << "KeyBoard width = " << width();
    qDebug() << "Panel width = " << m_panel->width();
    qDebug() << "KeyBoard height = " << height();
    qDebug() << "Panel max height = " << panelMax;
    const QPoint at((width() - m_panel->width()) / 2, height() - panelMax);
    m_panel->move(mapToGlobal(at));
}

void VelaKeyboard::showHWRPanel(int kind)
{
    m_panel->setModal(false);
    m_panel->setLanguage(kind);
    m_panel->raise();
    placePanel("VelaKeyboard::showHWRPanel");
    m_panel->show();
    m_panelShown = true;
    const int language = m_panel->language();
    if (language == 1 || language == 2)
        emit modeSwitched(handwritingModeFor(language));
}

void VelaKeyboard::adjustHWRPanelPos()
{
    placePanel("VelaKeyboard::adjustHWRPanelPos");
}

void VelaKeyboard::hideHWRPanel()
{
    // Guards against hiding and hinting twice, as hideEvent() also comes here.
    if (m_panelShown) {
        m_panelShown = false;
        m_panel->hide();
        raiseHint();
        // The hint is drawn where the panel was: the screen composes the
        // keyboard from its own buffer, so nothing repaints that area else.
        update();
    }
    const int language = m_panel->language();
    if (language == 1)
        emit modeSwitched(Pinyin);
    else if (language == 2)
        emit modeSwitched(Zhuyin);
}

void VelaKeyboard::hideEvent(QHideEvent *)
{
    qDebug() << "VelaKeyboard::hideEvent";
    // The panel is not a child of the keyboard, so hiding the keyboard alone would leave it up.
    hideHWRPanel();
}
