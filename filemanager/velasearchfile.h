#ifndef VELASEARCHFILE_H
#define VELASEARCHFILE_H

#include "widgets/velaform.h"

namespace Ui {
class VelaSearchFile;
}
class VelaSearchFileListWidget;

// The file search screen: a file-name button that opens the keyboard
// dialog, "Find", and the paged list of the files found in the internal
// storage, the books folder and, while one is mounted, the memory card.
class VelaSearchFile : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaSearchFile(QWidget *parent = nullptr);
    ~VelaSearchFile() override;

    void activateForm() override;
    void deactivateForm() override;

    VelaSearchFileListWidget *resultList() const;
    int searchArea() const { return m_area; }
    Ui::VelaSearchFile *form() const { return ui; }

signals:
    void executeFile(int cmd, const QString &url);
    void executeAp(const QString &url);
    void DreyeLookUp(const QString &word);

private slots:
    void InputFileName();
    void InputContextText();
    void InputDir();
    void okInputFileNamePressed(const QString &str);
    void okContextTextPressed(const QString &str);
    void handleFind();
    void mmcChanged(bool insert);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void askText(const QString &prompt, const QString &text, void (VelaSearchFile::*slot)(const QString &));

    Ui::VelaSearchFile *ui;
    int m_area = 0;
};

#endif
