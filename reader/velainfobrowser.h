#ifndef VELAINFOBROWSER_H
#define VELAINFOBROWSER_H

#include "widgets/velaform.h"

#include <QPixmap>

struct DocMetaData;

namespace Ui {
class VelaInfoBrowser;
}

// What is known about the open book: its file name, the document's
// descriptive data, the day the file came onto the device, and a picture
// of the current page as its cover.
class VelaInfoBrowser : public VelaForm
{
    Q_OBJECT

public:
    VelaInfoBrowser(const QString &path, const QString &fileName, QWidget *parent = nullptr);
    ~VelaInfoBrowser() override;

    QSize coverSize() const;
    void setCover(const QPixmap &pixmap);
    void setInfo(const DocMetaData &meta);

    // An ISO 8601 date and time as a local short date; any other text as
    // it is.
    static QString formatDate(const QString &text);
    // The creation time of a file as a local short date; empty when the
    // file system keeps none.
    static QString creationDate(const QString &path);

    // The value shown in a row by the value label's object name.
    QString value(const char *name) const;

    void activateForm() override;
    void deactivateForm() override;

public slots:
    void popSelf();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::VelaInfoBrowser *ui;
    QString m_path;
};

#endif
