#ifndef VELAMARKBROWSER_H
#define VELAMARKBROWSER_H

#include "widgets/velaform.h"

class VelaListModel;

// The screen of all annotated books.
class VelaMarkBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaMarkBrowser(QWidget *parent = nullptr);
    void loadFrom(VelaListModel *library);
    VelaListModel *model() const { return m_model; }
    void activateForm() override;

private:
    VelaListModel *m_model;
};

#endif
