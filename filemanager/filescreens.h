#ifndef FILESCREENS_H
#define FILESCREENS_H

#include "filemanager/qfilemanager.h"
#include "widgets/velaform.h"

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
