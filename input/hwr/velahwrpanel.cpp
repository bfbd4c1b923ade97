/*
 * Connects the keys and the canvas of the panel to the recognition engine. The canvas hands
 * finished strokes straight to the engine, while the keys either choose the engine's filter or go
 * out as signals for the owner to act on. m_language decides what the Chinese key does, and
 * m_opMode remembers the VelaPowerHook push made on show so that it is popped once.
 */
#include "input/hwr/velahwrpanel.h"

#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velapainter.h"
#include "ui_velahwrpanel.h"

#include "device/velahooks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>

namespace {

// A mode key's picture as its style sheet, through the translation system
// like every text of the panel.
QString picture(const char *name)
{
    // With "abc-hl" the sheet names the picture key-touch-abc-hl. translate() returns its source
    // text when there is no translation, so the sheet works without one.
    const QByteArray sheet = QByteArray("border-image: url(:/key/key-touch-") + name + ");";
    return QCoreApplication::translate("VelaHWRPanel", sheet.constData());
}

} // namespace

VelaHWRPanel::VelaHWRPanel(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , m_engine(nullptr)
    , ui(new Ui::VelaHWRPanel)
{
    const QString name = objectName();
    ui->setupUi(this);
    if (!name.isEmpty())
        setObjectName(name);
    connect(ui->space, &QPushButton::clicked, this, &VelaHWRPanel::handleSpaceKey);
    connect(ui->backspace, &QPushButton::clicked, this, &VelaHWRPanel::handleBackspaceKey);
    connect(ui->IMESwitch, &QPushButton::clicked, this, &VelaHWRPanel::hidePanel);
    connect(ui->return_key, &QPushButton::clicked, this, &VelaHWRPanel::handleReturnKey);
    connect(ui->langSwitch, &QPushButton::clicked, this, &VelaHWRPanel::setChineseMode);
    connect(ui->abcSwitch, &QPushButton::clicked, this, &VelaHWRPanel::setAbcMode);
    connect(ui->numSwitch, &QPushButton::clicked, this, &VelaHWRPanel::setNumMode);
    connect(ui->symbSwitch, &QPushButton::clicked, this, &VelaHWRPanel::setSymbMode);
    m_engine = new VelaHandWritingEngine;
    connect(ui->write_area, &VelaPainter::sendStrokes, m_engine, &VelaHandWritingEngine::setStrokes);
    connect(ui->write_area, &VelaPainter::addStroke, m_engine, &VelaHandWritingEngine::addStroke);
    // m_language is still 0 here, so this only turns the three mode pictures off; the filter stays
    // at the engine's initial 755.
    setChineseMode();
}

VelaHWRPanel::~VelaHWRPanel()
{
    qDebug("~VelaHWRPanel");
    releaseOpMode();
    // Deleting ui frees only the struct of pointers; the widgets are children and go with the
    // dialog. The engine has no parent and has to be deleted here.
    delete ui;
    delete m_engine;
}

VelaPainter *VelaHWRPanel::canvas() const
{
    return ui->write_area;
}

// Closing a visible panel runs closeEvent() and then hideEvent(), and the destructor calls this
// again. The flag lets the first call pop and makes the later ones do nothing.
void VelaHWRPanel::releaseOpMode()
{
    if (m_opMode == 1) {
        VelaPowerHook::popPM();
        m_opMode = 0;
    }
}

void VelaHWRPanel::setLanguage(int kind)
{
    // Set first, since setChineseMode() picks the picture from it. Other kinds leave the filter
    // and the pictures as they are.
    m_language = kind;
    if (kind == 1 || kind == 2) {
        m_engine->setFilter(515);
        setChineseMode();
    }
}

int VelaHWRPanel::language()
{
    return m_language;
}

void VelaHWRPanel::clearCanvas()
{
    // Strokes already recorded are not sent while the timer is stopped; the next pen lift starts
    // it again and they go out with the new ones.
    ui->write_area->stopStrokeTimer();
    ui->write_area->clearImage();
}

void VelaHWRPanel::hideReturnKey()
{
    ui->return_key->hide();
}

void VelaHWRPanel::setModePictures(bool abc, bool num, bool symb)
{
    ui->abcSwitch->setStyleSheet(picture(abc ? "abc-hl" : "abc-nor"));
    ui->numSwitch->setStyleSheet(picture(num ? "123-hl" : "123-nor"));
    ui->symbSwitch->setStyleSheet(picture(symb ? "sym-hl" : "sym-nor"));
}

void VelaHWRPanel::setChinesePicture(bool highlighted)
{
    if (m_language == 1)
        ui->langSwitch->setStyleSheet(picture(highlighted ? "C-hl" : "C-nor"));
    else if (m_language == 2)
        ui->langSwitch->setStyleSheet(picture(highlighted ? "TC-hl" : "TC-nor"));
}

void VelaHWRPanel::setChineseMode()
{
    setModePictures(false, false, false);
    emit clearWords();
    if (m_language == 1 || m_language == 2) {
        setChinesePicture(true);
        m_engine->setFilter(515);
    }
}

// The engine reads the filter when strokes arrive, so ink still waiting for the canvas timer is
// recognized in the newly chosen mode.
void VelaHWRPanel::setAbcMode()
{
    setModePictures(true, false, false);
    m_engine->setFilter(32);
    emit clearWords();
    setChinesePicture(false);
}

void VelaHWRPanel::setNumMode()
{
    setModePictures(false, true, false);
    m_engine->setFilter(16);
    emit clearWords();
    setChinesePicture(false);
}

void VelaHWRPanel::setSymbMode()
{
    setModePictures(false, false, true);
    m_engine->setFilter(64);
    emit clearWords();
    setChinesePicture(false);
}

void VelaHWRPanel::handleSpaceKey()
{
    emit keyPressed(0x01000020, QStringLiteral(" "));
}

void VelaHWRPanel::handleBackspaceKey()
{
    emit keyPressed(Qt::Key_Backspace, QString());
}

void VelaHWRPanel::handleReturnKey()
{
    emit keyPressed(Qt::Key_Return, QStringLiteral("\n"));
}

void VelaHWRPanel::hidePanel()
{
    emit hideHWRPanel();
}

void VelaHWRPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        // reject() hides the panel, and so releases the power hook through hideEvent(), before
        // receivers of backKeyPressed() run.
        reject();
        emit backKeyPressed();
    }
    // Not QDialog's handling: Escape does not close the panel.
    QWidget::keyPressEvent(event);
}

void VelaHWRPanel::focusInEvent(QFocusEvent *event)
{
    qDebug() << "VelaHWRPanel::focusInEvent" << event->reason() << "Don't get focus";
}

void VelaHWRPanel::focusOutEvent(QFocusEvent *event)
{
    qDebug("VelaHWRPanel::focusOutEvent");
    QDialog::focusOutEvent(event);
}

void VelaHWRPanel::closeEvent(QCloseEvent *event)
{
    qDebug("closeEvent");
    releaseOpMode();
    QDialog::closeEvent(event);
}

void VelaHWRPanel::showEvent(QShowEvent *event)
{
    qDebug("showEvent");
    VelaPowerHook::pushPM();
    m_opMode = 1;
    QDialog::showEvent(event);
}

void VelaHWRPanel::hideEvent(QHideEvent *event)
{
    qDebug("hideEvent");
    releaseOpMode();
    QDialog::hideEvent(event);
}

void VelaHWRPanel::nudgeWith(QWidget *popup, int dx)
{
    for (QWidget *w : {static_cast<QWidget *>(this), popup}) {
        if (!w)
            continue;
        // Read before the first move, so the way back is exact: with dx 1, (100, 500) goes to
        // (101, 500) and returns.
        const QPoint at = w->pos();
        w->move(at + QPoint(dx, 0));
        w->move(at);
    }
}
