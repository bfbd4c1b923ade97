/*
 * Offers the music options and turns each button press into a signal. Both choices hide the menu
 * before they emit, so the receiver finds it already closed; the strip only hides it.
 */
#include "music/qmusicmenu.h"
#include "ui_qmusicmenu.h"
#include "services/qmusicutil.h"

#include <QDebug>

QMusicMenu::QMusicMenu(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , ui(new Ui::QMusicMenu)
{
    ui->setupUi(this);
    playallIcon = QIcon(QStringLiteral(":/VelaMusic/res/btn_music_option_playall_nor.png"));
    ui->playallBtn->setIcon(playallIcon);
    connect(ui->optionBtn, &QPushButton::clicked, this, &QMusicMenu::closeWidget);
    connect(ui->playallBtn, &QPushButton::clicked, this, &QMusicMenu::handlePlayall);
    connect(ui->playerBtn, &QPushButton::clicked, this, &QMusicMenu::handlePlayer);
    musicUtil = QMusicUtil::getInstance();
    // Hidden explicitly, so showing the parent does not bring the menu up with it.
    hide();
}

QMusicMenu::~QMusicMenu()
{
    delete ui;
}

void QMusicMenu::closeWidget()
{
    hide();
}

void QMusicMenu::handlePlayall()
{
    // Logs the opposite of the current play-all setting; the setting itself is not changed here.
    qDebug() << "[QMusicMenu::handlePlayall]:" << !musicUtil->getPlayAll();
    hide();
    emit playallPressed();
}

void QMusicMenu::handlePlayer()
{
    qDebug() << "[QMusicMenu::handlePlayer]";
    hide();
    emit playerPressed();
}
