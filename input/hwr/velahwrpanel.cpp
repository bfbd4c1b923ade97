#include "input/hwr/velahwrpanel.h"

#include "input/hwr/velahandwritingengine.h"

#include <QKeyEvent>

VelaHWRPanel::VelaHWRPanel(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , m_engine(new VelaHandWritingEngine)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VelaHWRPanel"));
    resize(600, 300);
    setMinimumHeight(300);
    setMaximumHeight(300);
    setStyleSheet(QStringLiteral("background-image: url(:/key/keyboard-bg);"));
}

VelaHWRPanel::~VelaHWRPanel()
{
    delete m_engine;
}

void VelaHWRPanel::setLanguage(int kind)
{
    m_language = kind;
    if (kind == 1 || kind == 2)
        m_engine->setFilter(515);
}

int VelaHWRPanel::language()
{
    return m_language;
}

void VelaHWRPanel::clearCanvas()
{
    m_engine->clearStrokes();
}

void VelaHWRPanel::hideReturnKey()
{
}

void VelaHWRPanel::hidePanel()
{
    emit hideHWRPanel();
}

void VelaHWRPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        emit backKeyPressed();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
