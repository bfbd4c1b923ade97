/*
 * Builds the bar from its form and turns clicks on cancel and save into goClose and goSave,
 * leaving it to the page that holds the bar to act on them.
 */
#include "settings/qsettingpagefooter.h"
#include "ui_qsettingpagefooter.h"

QSettingPageFooter::QSettingPageFooter(QWidget *parent, Qt::WindowFlags f)
    : QFrame(parent, f)
    , ui(new Ui::QSettingPageFooter)
{
    ui->setupUi(this);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QSettingPageFooter::goClose);
    connect(ui->saveButton, &QPushButton::clicked, this, &QSettingPageFooter::goSave);
}

QSettingPageFooter::~QSettingPageFooter()
{
    delete ui;
}

void QSettingPageFooter::setHiddenSaveStyle()
{
    ui->saveButton->setStyleSheet(QStringLiteral("border-image: url(:/QSetting/wifi/res/setting/wifi/btn__hadden_save_nor.png);"));
}
