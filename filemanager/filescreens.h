#ifndef FILESCREENS_H
#define FILESCREENS_H

#include "widgets/velaform.h"

// The file manager screen.
class QFileManager : public VelaForm
{
    Q_OBJECT

public:
    enum { CMD_BOOKS = 0, CMD_IMAGE = 1, CMD_AUDIO = 2 };

    explicit QFileManager(QWidget *parent = nullptr);
    void activateForm() override;

signals:
    void executeFile(int code, const QString &path);
    void announceUpdateList();
    void triggerMenu(int command);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The file search screen.
class VelaSearchFile : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaSearchFile(QWidget *parent = nullptr);
    void activateForm() override;

signals:
    void executeFile(int code, const QString &path);
};

#endif
