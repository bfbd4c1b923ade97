#ifndef QSETTINGPAGES_H
#define QSETTINGPAGES_H

#include "widgets/velaform.h"

class QWidget;

// The settings menu screen.
class QSettingList : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingList(QWidget *parent = nullptr);
    void activateForm() override;

signals:
    void restoreBegin(QString text);
};

// The language page.
class QSettingLanguageList : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingLanguageList(QWidget *parent = nullptr) : VelaForm(parent) {}

public slots:
    void languageChange();
};

// The device-information page.
class QSettingDeviceInfo
{
public:
    static void setInitInfo();
};

// The USB link to a PC.
class QSettingLinkPc
{
public:
    static bool linkToPc(QWidget *parent);
    static bool getResult();
};

#endif
