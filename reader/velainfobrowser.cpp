/*
 * Shows a book's data in a form of labels. setInfo() writes the descriptive data and adds the
 * file's creation time, read from the path given at construction; the cover is set separately,
 * with coverSize() telling the size of its label. Both the Back key and popSelf() leave by asking
 * the form manager to pop this form.
 */
#include "reader/velainfobrowser.h"
#include "ui_velainfobrowser.h"

#include "docview/qdocview.h"
#include "widgets/velaformmanager.h"
#include "widgets/velalabel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QKeyEvent>

VelaInfoBrowser::VelaInfoBrowser(const QString &path, const QString &fileName, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaInfoBrowser)
    , m_path(path)
{
    ui->setupUi(this);
    resize(600, 800);
    // Book data is shown as it is, never read as markup.
    for (QLabel *label : findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    ui->fileName->setText(fileName);
}

VelaInfoBrowser::~VelaInfoBrowser()
{
    delete ui;
}

QSize VelaInfoBrowser::coverSize() const
{
    return ui->cover->size();
}

void VelaInfoBrowser::setCover(const QPixmap &pixmap)
{
    ui->cover->setPixmap(pixmap);
}

QString VelaInfoBrowser::formatDate(const QString &text)
{
    // Where local time is UTC+8, 2020-03-01T10:00:00Z is shown as 18:00 that day. Text that does
    // not parse, such as "spring 1999", gives a null date and is returned unchanged.
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isNull())
        return text;
    // In the program's language, not the system's.
    return QLocale().toString(dt.toLocalTime(), QLocale::ShortFormat);
}

QString VelaInfoBrowser::creationDate(const QString &path)
{
    const QDateTime born = QFileInfo(path).birthTime();
    return born.isValid() ? QLocale().toString(born, QLocale::ShortFormat) : QString();
}

void VelaInfoBrowser::setInfo(const DocMetaData &meta)
{
    ui->title->setText(meta.title);
    ui->author->setText(meta.creator);
    ui->subject->setText(meta.subject);
    ui->publisher->setText(meta.publisher);
    ui->language->setText(meta.language);
    ui->identifier->setText(meta.identifier);
    ui->description->setText(meta.description);
    ui->published->setText(formatDate(meta.date));
    ui->created->setText(creationDate(m_path));
}

QString VelaInfoBrowser::value(const char *name) const
{
    // An unknown name gives an empty string, the same as a row without text.
    if (auto *label = findChild<VelaLabel *>(QLatin1String(name)))
        return label->text();
    if (auto *label = findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    return QString();
}

void VelaInfoBrowser::activateForm()
{
    // The form may have no manager and the manager no menu bar, so both are checked.
    if (VelaFormManager *manager = formManager()) {
        if (QWidget *bar = manager->menuBar())
            bar->setVisible(false);
    }
}

void VelaInfoBrowser::deactivateForm()
{
}

void VelaInfoBrowser::popSelf()
{
    if (VelaFormManager *manager = formManager())
        manager->popForm(this);
}

void VelaInfoBrowser::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        popSelf();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
