#ifndef VELALISTBROWSER_H
#define VELALISTBROWSER_H

#include "library/bookinfo.h"
#include "widgets/velaform.h"

class QLabel;
class VelaListModel;

// The library screen.
class VelaListBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaListBrowser(QWidget *parent = nullptr);

    VelaListModel *model() const { return m_model; }
    // Rescans the library; a null or empty path scans the books folder and
    // then the memory card. Blocks until done.
    void load(const QString &path = QString());
    void updateContinueWidget();
    void restoreLastView();
    void activateForm() override;
    void deactivateForm() override;

signals:
    void bookSelected(QString, QString);
    void continueBookUpdate(const BookInfo *);

public slots:
    void setCurrentBook(const QString &path);

private:
    VelaListModel *m_model;
    QLabel *m_label;
    QString m_current;
};

#endif
