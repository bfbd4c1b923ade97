/*
 * Lets the user pick one of three orientations and keeps the choice as a word in the settings. The
 * constructor marks the stored choice, settingItemSelect writes a new one, and both a tap and Back
 * close the page through popform, which polls the tilt state before the page leaves the stack.
 */
#include "settings/qsettingorientation.h"
#include "ui_qsettingorientation.h"

#include "device/vela.h"
#include "settings/qsettingchoicepage.h"
#include "widgets/velaformmanager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>

namespace {
// Indexed by row, so the order must match the texts given to setUp and the numbers in the
// constructor: row 2 stores "landscape".
const char *const values[] = {"auto", "portrait", "landscape"};
}

QSettingOrientation::QSettingOrientation(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QSettingOrientation)
{
    ui->setupUi(this);
    const QString stored = Vela::settings()->value(QStringLiteral("setting/orientation"), QStringLiteral("portrait")).toString();
    // A missing or unknown word counts as portrait, row 1.
    int current = 1;
    if (stored == QLatin1String("auto"))
        current = 0;
    else if (stored == QLatin1String("landscape"))
        current = 2;
    m_delegate = QSettingChoice::setUp(this, ui->listView, {tr("Auto"), tr("Portrait"), tr("Landscape")}, current);
}

QSettingOrientation::~QSettingOrientation()
{
    delete ui;
}

QListView *QSettingOrientation::listView() const
{
    return ui->listView;
}

void QSettingOrientation::activateForm()
{
    QSettingChoice::activate(this, QCoreApplication::translate("QSettingList", "Orientation"));
}

void QSettingOrientation::settingItemSelect(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row > 2)
        return;
    Vela::settings()->setValue(QStringLiteral("setting/orientation"), QLatin1String(values[row]));
    // Closing waits for the event loop, so the page is not popped while the tap is still being
    // handled.
    QTimer::singleShot(0, this, &QSettingOrientation::popform);
}

void QSettingOrientation::popform()
{
    Vela::pollTiltState();
    if (formManager())
        formManager()->popForm(this);
}

void QSettingOrientation::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        emit recoverTitle();
        QTimer::singleShot(0, this, &QSettingOrientation::popform);
        event->accept();
        return;
    }
    VelaForm::keyPressEvent(event);
}
