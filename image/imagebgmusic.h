/*
 * Holds the background-music picker: a form around a paged song list, with one widget a row. The
 * chosen song's path and name climb by signals of the same name, from the row through the delegate
 * and the list to the form. The list in turn tells the form's two sliders where it stands.
 */
#ifndef IMAGEBGMUSIC_H
#define IMAGEBGMUSIC_H

#include "widgets/velaform.h"
#include "widgets/velaitemdelegate.h"

#include <QSize>
#include <QWidget>

namespace Ui {
class QImageBGMusicBrowser;
class QImageBGMusicItem;
}
class QAbstractItemModel;
class VelaListView;

// One song row of the background-music picker; a press on it reports the
// song.
class QImageBGMusicItem : public QWidget
{
    Q_OBJECT

public:
    explicit QImageBGMusicItem(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QImageBGMusicItem() override;

    void setMusicInfo(const QString &path, const QString &name);
    QString url() const { return m_url; }
    QString name() const { return m_name; }

signals:
    void musicSelected(QString url, QString name);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::QImageBGMusicItem *ui;
    QString m_url;
    QString m_name;
};

// Fills rows from the music library's song function rather than from the model's data, and passes
// every row's press on as its own signal.
class QImageBGMusicDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit QImageBGMusicDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void musicSelected(QString url, QString name);
};

// The paged song list of the picker over the music library.
class QImageBGMusicWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QImageBGMusicWidget(QWidget *parent = nullptr);
    ~QImageBGMusicWidget() override;

    // Reads the library again, in the music screen's order, and shows the
    // first page.
    void loadModel();

    int topRow() const { return m_topRow; }
    int rowCount() const { return m_rowCount; }
    int rowsPerPage() const { return m_rowsPerPage; }
    VelaListView *listView() const { return m_view; }

signals:
    void musicSelected(QString url, QString name);
    // pos counts from 0; max is the number of pages, 0 for an empty list.
    void setPage(int pos, int max);
    // In rows: the indicator, the page length and the number of songs.
    void setScrollBar(int top, int diff, int max);

public slots:
    void nextPage();
    void prePage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int pageCount() const { return (m_rowCount + m_rowsPerPage - 1) / m_rowsPerPage; }
    void report();
    void scrollToTop(int row);

    int m_topRow = 0;
    int m_rowCount = 0;
    // At least 1, also before the first resize, as pageCount() divides by it.
    int m_rowsPerPage = 1;
    // Where the slider's stretch begins, in rows. It can differ from m_topRow: a last page
    // starting at row 16 of 20, with 8 a page, has it at 12.
    int m_indicator = 0;
    QSize m_rowSize{-1, -1};
    VelaListView *m_view = nullptr;
    // Comes from the library's reload function and may be null; this class does not delete it.
    QAbstractItemModel *m_model = nullptr;
};

// The "Background Music Selection" screen.
class QImageBGMusicBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit QImageBGMusicBrowser(QWidget *parent = nullptr);
    ~QImageBGMusicBrowser() override;

    void activateForm() override;
    void deactivateForm() override;

signals:
    void musicSelected(QString url, QString name);

public slots:
    void setBGMusic(const QString &url, const QString &name);
    void popSelf();
    void mmcChanged(bool inserted);
    void usbMountStateChanged(bool inserted);

private slots:
    void loadModel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QImageBGMusicBrowser *ui;
};

#endif
