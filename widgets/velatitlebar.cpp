/*
 * Shows device state as icons and text in the bar. The constructor connects the device's signals
 * to the update slots, then fills in the first values itself, since signals report only later
 * changes. Battery pictures go through setBatteryPicture() and are followed by pushBatteryArea(),
 * which gets them onto the panel. The last battery level is kept while charging, so the right icon
 * can return afterwards. The battery-full prompt opens once and stays closed until
 * resetFullNotice() is called.
 */
#include "widgets/velatitlebar.h"
#include "ui_velatitlebar.h"

#include "device/vela.h"
#include "device/velaclock.h"
#include "drivers/velascreen.h"
#include "widgets/velainfodialog.h"
#include "widgets/velatimeouts.h"

#include <QDebug>
#include <QMouseEvent>
#include <QSettings>
#include <QTime>
#include <QTimer>
#include <QTimerEvent>

VelaTitleBar::VelaTitleBar(QWidget *parent, Qt::WindowFlags f)
    : QFrame(parent, f)
    , ui(new Ui::VelaTitleBar)
{
    ui->setupUi(this);

    Vela *vela = Vela::device();
    connect(vela, &Vela::batteryLevelChanged, this, &VelaTitleBar::updateBatteryLevel);
    connect(vela, &Vela::batteryLavelUsage, this, &VelaTitleBar::updateBatteryUsage);
    connect(vela, &Vela::antennaLevelChanged, this, &VelaTitleBar::updateAntennaLevel);
    connect(vela, &Vela::chargerStateChanged, this, &VelaTitleBar::updateChargerState);
    connect(vela, &Vela::antennaStateChanged, this, &VelaTitleBar::updateAntennaState);
    connect(vela, &Vela::opmodeStateChanged, this, &VelaTitleBar::updateOpmodeState);
    connect(vela, &Vela::batteryFull, this, &VelaTitleBar::updateBatteryFull);
    connect(vela, &Vela::timeChanged, this, &VelaTitleBar::updateTime);

    // Must be set before updateChargerState() below, which builds the picture's name from it when
    // no charger is on.
    m_batteryLevel = qBound(0, Vela::batteryLevel(), 3);
    qDebug() << "1. m_batteryLevel = " << m_batteryLevel;
    updateOpmodeState(Vela::settings()->value(QStringLiteral("setting/op_mode/on"), false).toBool());
    ui->time->hide();
    ui->antenna->hide();
    updateChargerState(Vela::chargerState());
    // The text shows hours and minutes only, so a tick every 30 seconds is enough; timeChanged
    // refreshes it in between.
    m_clockTimer.start(30000, this);
    updateTime();
    hideNoFunction();
    hideBusy();
    ui->battery_usage->show();
}

VelaTitleBar::~VelaTitleBar()
{
    m_clockTimer.stop();
    delete ui;
}

VelaInfoDialog *VelaTitleBar::fullDialog() const
{
    return m_fullDialog.data();
}

// Two names have pictures of their own under :/title; any other name is taken as a file under
// :/icon/, and an empty one hides the icon.
void VelaTitleBar::updateIcon(const QString &name)
{
    if (name.isEmpty()) {
        ui->icon->hide();
        return;
    }
    QString path;
    if (name == QLatin1String("doc"))
        path = QStringLiteral(":/title/bookmark-nor");
    else if (name == QLatin1String("bookmark"))
        path = QStringLiteral(":/title/bookmark-hl");
    else
        path = QLatin1String(":/icon/") + name;
    ui->icon->setPixmap(QPixmap(path));
    // A pixmap does not tell which resource it came from, so the path is kept beside it as a
    // property.
    ui->icon->setProperty("picture", path);
    ui->icon->show();
}

void VelaTitleBar::updateTitle(const QString &title)
{
    // Keeps the title on one line: "a_b", a line break and "c" become "a b c".
    QString t = title;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    ui->title->setText(t);
}

void VelaTitleBar::setBatteryPicture(const QString &path)
{
    ui->battery->setPixmap(QPixmap(path));
    ui->battery->setProperty("picture", path);
}

void VelaTitleBar::updateBatteryLevel(int capacity)
{
    m_batteryLevel = qBound(0, capacity, 3);
    qDebug() << "2. m_batteryLevel = " << m_batteryLevel;
    // The level is stored before this return, so a change during charging still shows once
    // updateChargerState(false) draws the icon.
    if (Vela::chargerState())
        return;
    setBatteryPicture(QStringLiteral(":/battery/battery-%1").arg(m_batteryLevel));
    pushBatteryArea();
}

void VelaTitleBar::updateBatteryUsage(int usage)
{
    // One unit of usage is 5 percent: 7 gives "35%", 20 gives "100%".
    ui->battery_usage->setText(QString::number(usage * 5) + QLatin1Char('%'));
}

void VelaTitleBar::updateAntennaLevel(int intensity)
{
    const int level = qBound(0, intensity, 4);
    // With the antenna off, a level report must not bring the hidden icon back.
    if (!Vela::antennaState())
        return;
    if (intensity < 1) {
        ui->antenna->hide();
        return;
    }
    const QString path = QStringLiteral(":/antenna/antenna-%1").arg(level);
    ui->antenna->setPixmap(QPixmap(path));
    ui->antenna->setProperty("picture", path);
    ui->antenna->show();
}

void VelaTitleBar::updateAntennaState(bool on)
{
    if (on) {
        // The signal carries only on or off, so the level is asked from the device.
        const QString path = QStringLiteral(":/antenna/antenna-%1").arg(Vela::antennaLevel());
        ui->antenna->setPixmap(QPixmap(path));
        ui->antenna->setProperty("picture", path);
        ui->antenna->show();
    } else {
        ui->antenna->hide();
    }
    repaint();
}

void VelaTitleBar::updateChargerState(bool on)
{
    qDebug() << "3. m_batteryLevel = " << m_batteryLevel;
    if (on) {
        setBatteryPicture(QStringLiteral(":/battery/battery-charge"));
        ui->battery_usage->hide();
    } else {
        setBatteryPicture(QStringLiteral(":/battery/battery-%1").arg(m_batteryLevel));
        ui->battery_usage->show();
    }
    pushBatteryArea();
}

void VelaTitleBar::updateOpmodeState(bool on)
{
    if (on) {
        ui->op->setPixmap(QPixmap(QStringLiteral(":/title/opmode")));
        ui->op->show();
    } else {
        ui->op->hide();
    }
    repaint();
}

void VelaTitleBar::updateBatteryWarning()
{
    // Leaves m_batteryLevel alone, so the warning lasts only until another battery picture is set.
    setBatteryPicture(QStringLiteral(":/battery/battery-warning"));
    pushBatteryArea();
}

void VelaTitleBar::updateBatteryFull()
{
    qDebug() << "SHOW FULL BATTERY ICON";
    setBatteryPicture(QStringLiteral(":/battery/battery-3"));
    pushBatteryArea();
    // A repeated signal redraws the icon but opens no second prompt, even after the first was
    // closed.
    if (m_fullShown)
        return;
    m_fullShown = true;
    // After resetFullNotice() the earlier prompt may still be open; it is then kept instead of
    // adding another.
    if (m_fullDialog)
        return;
    qDebug() << "[Dorvi] show full battery dialog";
    m_fullDialog = new VelaInfoDialog(parentWidget());
    connect(m_fullDialog.data(), &QDialog::accepted, this, &VelaTitleBar::closeDialog);
    m_fullDialog->showBatteryFull();
}

void VelaTitleBar::closeDialog()
{
    // The prompt calls this from its own accept(): it may only go once
    // control has left it.
    if (m_fullDialog)
        m_fullDialog->deleteLater();
    // The prompt lives on until its deferred deletion, so the pointer is cleared now; otherwise
    // fullDialog() would still return it.
    m_fullDialog = nullptr;
}

void VelaTitleBar::updateTime()
{
    ui->time->setText(VelaClock::now().toString(QStringLiteral("hh:mm")));
    qDebug("[VelaTitleBar] time %s", qPrintable(ui->time->text()));
}

void VelaTitleBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_clockTimer.timerId()) {
        updateTime();
        event->accept();
        return;
    }
    QFrame::timerEvent(event);
}

void VelaTitleBar::showBusy()
{
    ui->busy->show();
    // Paints before returning, so the indicator is drawn by the time the screen update is
    // requested.
    repaint();
    VelaScreen_SetUpdateMode(1, 1);
}

void VelaTitleBar::hideBusy()
{
    qDebug() << " VelaTitleBar::hideBusy()";
    ui->busy->hide();
    repaint();
}

void VelaTitleBar::showNoFunction()
{
    ui->noFunction->show();
    // Naming this bar as the receiver drops the call if the bar is destroyed first.
    QTimer::singleShot(VelaTimeouts::scaled(1000), this, &VelaTitleBar::hideNoFunction);
}

void VelaTitleBar::hideNoFunction()
{
    ui->noFunction->hide();
}

void VelaTitleBar::resetFullNotice()
{
    m_fullShown = false;
}

void VelaTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Spans the larger width and height of the two: a 300 by 20 title and a 32 by 32 icon give 300
    // by 32.
    const QRect area(0, 0, qMax(ui->title->width(), ui->icon->width()),
                     qMax(ui->title->height(), ui->icon->height()));
    if (area.contains(event->pos())) {
        emit clicked();
        event->accept();
    }
}

void VelaTitleBar::pushBatteryArea()
{
    // The battery icon goes to the panel as drawn, in full quality: draw it
    // now, mark its place on the screen and ask for mode -3.
    if (isVisible())
        ui->battery->repaint();
    // Without a screen instance nothing is marked, but the update mode is still requested.
    if (screenInstance)
        screenInstance->setDirty(batteryArea());
    VelaScreen_SetUpdateMode(-3, 1);
}
