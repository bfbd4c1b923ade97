/*
 * Shows and edits the slide show options kept in the settings store. Changes go through the static
 * setters of QImageShow, which store a value and copy it into ImageState; the handlers then bring
 * their widget in line. The constructor and Init() drop a song whose file is missing, and the
 * storage handlers drop one on storage that went away, through forgetSongUnder(). File, name and
 * switch are three separate values, so code that forgets a song has to deal with each of them.
 */
#include "image/imagesettings.h"
#include "image/imagebgmusic.h"
#include "image/imagescreens.h"
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"

#include "ui_QImageSettings.h"

#include <QDebug>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>

namespace {

const char CheckOn[] = "border-image: url(:/VelaImage/res/btn_checkbox_hl.png);";
const char CheckOff[] = "border-image: url(:/VelaImage/res/btn_checkbox_nor.png);";

// False for an empty path, a missing file and a directory alike.
bool songExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString readSongFile()
{
    return Vela::settings()->value(QStringLiteral("image/bgmusic/file")).toString();
}

} // namespace

QImageSettings::QImageSettings(QWidget *parent)
    : VelaForm(parent)
{
    // A song whose file is gone is never offered.
    if (!ImageState::bgmusicFile.isEmpty() && !songExists(ImageState::bgmusicFile)) {
        // Runs before the widgets exist, so only the stored values and their ImageState copies are
        // touched; Init() shows the result later.
        QImageShow::setBGMusicFile(QString());
        ImageState::bgmusicFile = readSongFile();
        QImageShow::setBGMusicName(tr("None"));
        ImageState::bgmusicName = Vela::settings()->value(QStringLiteral("image/bgmusic/name")).toString();
        QImageShow::setBGMusicSwitcher(false);
        ImageState::bgmusicSwitcher = QImageShow::getBGMusicSwitcher();
    }
    ui = new Ui::QImageSettings;
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QImageSettings"));
    // Song names are shown as they are, never as markup.
    ui->fileName->setTextFormat(Qt::PlainText);
    Init();
    connect(ui->deIntervalBtn, &QPushButton::clicked, this, &QImageSettings::decreaseInterval);
    connect(ui->inIntervalBtn, &QPushButton::clicked, this, &QImageSettings::increaseInterval);
    connect(ui->repeatBtn, &QPushButton::clicked, this, &QImageSettings::handleRepeat);
    connect(ui->bgmusicBtn, &QPushButton::clicked, this, &QImageSettings::handleBgmusic);
    connect(ui->selectButton, &QPushButton::clicked, this, &QImageSettings::handleSelectMusic);
}

QImageSettings::~QImageSettings()
{
    // However the page leaves, the image screen handles storage changes
    // itself again.
    QImageBrowser::setSettingsShown(false);
    delete ui;
}

// Only paints the box and records its state in the checkedState property; storing the option is up
// to the caller.
void QImageSettings::setChecked(QPushButton *box, bool on)
{
    box->setStyleSheet(QLatin1String(on ? CheckOn : CheckOff));
    box->setProperty("checkedState", on);
}

// Brings the widgets in line with the stored options. The switch is handled first and the song
// after it, apart from each other, so a chosen song keeps its name on the page while the music is
// off.
void QImageSettings::Init()
{
    setChecked(ui->repeatBtn, QImageShow::getRepeatSwitcher());
    ImageState::bgmusicFile = readSongFile();
    if (QImageShow::getBGMusicSwitcher()) {
        qDebug() << "[QImageSettings::Init] bgmusic is true";
        if (songExists(ImageState::bgmusicFile)) {
            ui->fileName->setText(ImageState::bgmusicName);
            setChecked(ui->bgmusicBtn, true);
            qDebug() << "[QImageSettings::Init] file exist";
        } else {
            ui->fileName->setText(tr("None"));
            setChecked(ui->bgmusicBtn, false);
            // A switch left on without an existing file is turned off in the store too, not just
            // on the page.
            QImageShow::setBGMusicSwitcher(false);
            QImageShow::setBGMusicFile(QString());
            QImageShow::setBGMusicName(tr("None"));
            qDebug() << "[QImageSettings::Init] file not exist";
        }
    } else {
        qDebug() << "[QImageSettings::Init] bgmusic not true";
        setChecked(ui->bgmusicBtn, false);
        QImageShow::setBGMusicSwitcher(false);
    }
    // Also reached with the switch off: a missing song is forgotten in that case as well.
    if (songExists(ImageState::bgmusicFile)) {
        qDebug() << "[QImageSettings::Init] file exist";
        ui->fileName->setText(ImageState::bgmusicName);
    } else {
        qDebug() << "[QImageSettings::Init] file not exist";
        ui->fileName->setText(tr("None"));
        QImageShow::setBGMusicFile(QString());
        QImageShow::setBGMusicName(tr("None"));
    }
    updateIntervalText();
}

void QImageSettings::updateIntervalText()
{
    // Index 2 and anything else fall to the default, which matches getIntervalIndex() giving 2 for
    // an interval it does not know.
    switch (QImageShow::getIntervalIndex()) {
    case 1:
        ui->showIntervalBtn->setText(tr("2 secs"));
        break;
    case 3:
        ui->showIntervalBtn->setText(tr("5 secs"));
        break;
    case 4:
        ui->showIntervalBtn->setText(tr("10 secs"));
        break;
    default:
        ui->showIntervalBtn->setText(tr("3 secs"));
        break;
    }
}

void QImageSettings::decreaseInterval()
{
    // Held at 1: from index 1 the step gives 0, qMax() makes it 1 again and the interval stays at
    // 2 secs.
    QImageShow::setIntervalIndex(qMax(QImageShow::getIntervalIndex() - 1, 1));
    qDebug() << "[QImageSettings::decreaseInterval]" << QImageShow::getIntervalIndex();
    updateIntervalText();
}

void QImageSettings::increaseInterval()
{
    QImageShow::setIntervalIndex(qMin(QImageShow::getIntervalIndex() + 1, 4));
    qDebug() << "[QImageSettings::increaseInterval]" << QImageShow::getIntervalIndex();
    updateIntervalText();
}

void QImageSettings::handleRepeat()
{
    const bool on = !QImageShow::getRepeatSwitcher();
    QImageShow::setRepeatSwitcher(on);
    setChecked(ui->repeatBtn, on);
}

void QImageSettings::handleBgmusic()
{
    // May be turned on with no song chosen: musicWanted() in the viewer also asks for a file, so
    // no music starts, and the next Init() turns such a switch off.
    const bool on = !QImageShow::getBGMusicSwitcher();
    QImageShow::setBGMusicSwitcher(on);
    setChecked(ui->bgmusicBtn, on);
}

void QImageSettings::handleSelectMusic()
{
    auto *picker = new QImageBGMusicBrowser(nullptr);
    connect(picker, &QImageBGMusicBrowser::musicSelected, this, &QImageSettings::setBGMusic);
    if (formManager())
        formManager()->pushForm(picker);
    else
        delete picker;
}

void QImageSettings::setBGMusic(const QString &url, const QString &name)
{
    QImageShow::setBGMusicFile(url);
    QImageShow::setBGMusicName(name);
    // The name shown is the one read back by setBGMusicName(), so the page and the store agree.
    ui->fileName->setText(ImageState::bgmusicName);
}

void QImageSettings::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        QImageBrowser::setSettingsShown(false);
        event->accept();
        if (formManager())
            formManager()->popForm(this);
        return;
    }
    VelaForm::keyPressEvent(event);
}

void QImageSettings::activateForm()
{
    if (!formManager())
        return;
    if (QWidget *bar = formManager()->menuBar())
        bar->setVisible(false);
    formManager()->updateTitle(tr("Slide show settings"));
}

void QImageSettings::deactivateForm()
{
}

void QImageSettings::forgetSongUnder(const QString &root, bool gone)
{
    ImageState::bgmusicFile = readSongFile();
    // The root may stand anywhere in the path and in any letter case. An empty song path does not
    // contain a non-empty root and ends here.
    if (!gone || !ImageState::bgmusicFile.contains(root, Qt::CaseInsensitive))
        return;
    if (ImageState::bgmusicSwitcher) {
        setChecked(ui->bgmusicBtn, false);
        QImageShow::setBGMusicSwitcher(false);
    }
    // An empty root is contained in every string, so an empty path has to be ruled out once more.
    if (!ImageState::bgmusicFile.isEmpty()) {
        ui->fileName->setText(tr("None"));
        QImageShow::setBGMusicFile(QString());
        QImageShow::setBGMusicName(tr("None"));
    }
}

void QImageSettings::handleMmcChanged(bool inserted)
{
    qDebug() << "[QImageSettings::handleMmcChange]" << inserted;
    // The closing slash keeps names that merely begin alike, such as mmc1p10, from matching.
    forgetSongUnder(Vela::mmcPath() + QStringLiteral("/mmc1p1/"), !inserted);
}

void QImageSettings::handleUsbMountStateChanged(bool on)
{
    qDebug() << "[QImageSettings::handleUsbMountStateChange]" << on;
    // Takes the whole storage root, so it also covers the paths handleMmcChanged() looks for.
    forgetSongUnder(Vela::mmcPath(), !on);
}
