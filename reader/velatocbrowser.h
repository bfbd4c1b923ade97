#ifndef VELATOCBROWSER_H
#define VELATOCBROWSER_H

#include "widgets/velaform.h"

class TOCModel;
class VelaPageSlider;
class VelaTOCList;

namespace Ui {
class VelaTOCBrowser;
}

// The book's contents as a paged, foldable list. A chosen entry is handed
// back to the reading screen and the form leaves; Back leaves it too.
class VelaTOCBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaTOCBrowser(const QString &path, QWidget *parent = nullptr);
    ~VelaTOCBrowser() override;

    // The list owns the model from here on.
    void setModel(TOCModel *model);
    QString path() const { return m_path; }
    VelaTOCList *list() const;
    VelaPageSlider *pageBar() const;

    void activateForm() override;
    void deactivateForm() override;

signals:
    void contentSelected(const QString &url);

public slots:
    void popSelf();

protected slots:
    void handleContentSelected(const QString &url);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::VelaTOCBrowser *ui;
    QString m_path;
};

#endif
