/*
 * Passes the clicks of the OK and Cancel buttons on as the bar's own signals, so its users need
 * not know the buttons.
 */
#include "filemanager/qfilemanagerdelbar.h"
#include "ui_QFilemanagerDelBar.h"

QFilemanagerDelBar::QFilemanagerDelBar(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::QFilemanagerDelBar)
{
    ui->setupUi(this);
    connect(ui->delOKPushButton, &QPushButton::clicked, this, &QFilemanagerDelBar::okDeleteSignal);
    connect(ui->delCancelPushButton, &QPushButton::clicked, this, &QFilemanagerDelBar::cancelDeleteSignal);
}

QFilemanagerDelBar::~QFilemanagerDelBar()
{
    delete ui;
}
