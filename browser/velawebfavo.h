#ifndef VELAWEBFAVO_H
#define VELAWEBFAVO_H

#include "widgets/velaform.h"

class VelaWebFavoList;
class VelaWebFavoModel;

namespace Ui {
class VelaWebFavo;
}

// The favourites screen: the stored web favourites as a paged list, with
// ticks, Select/Deselect All and Delete. A press on a row chooses that
// favourite (myfavoclick). Pushed by the browser, deleted when popped.
class VelaWebFavo : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaWebFavo(QWidget *parent = nullptr);
    ~VelaWebFavo() override;

    void activateForm() override;
    void deactivateForm() override;

    void changeToDeleteMode();
    VelaWebFavoList *list() const;
    VelaWebFavoModel *model() const { return m_model; }
    bool selectAllNext() const { return m_selectAll; }
    QString selectLabel() const;

signals:
    void myfavoclick(QString Urlvalue);

public slots:
    void setYear();
    void changeToEventList();
    void changeToEventEdit();
    void openEvent(int);
    void deleteBtnClicked();
    void selectBtnClicked();
    void cancelBtnClicked();
    void saveBtnClicked();
    void newBtnClicked();
    void popForm();
    void handlemyfavo(QString url);
    void handlselectbtn();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::VelaWebFavo *ui;
    VelaWebFavoModel *m_model = nullptr;
    // The Select button's next action: true ticks every row.
    bool m_selectAll = true;
};

#endif
