#ifndef QMUSICLIST_H
#define QMUSICLIST_H

#include <QModelIndex>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QMusicDelegate;
class QMusicModel;
class QMusicUtil;
class VelaListView;

// The music screen's paged song list over the music library. It moves by
// whole pages, reports the page, keeps the playing mark on the song the
// playback service plays and applies the chosen sort order.
class QMusicList : public QWidget
{
    Q_OBJECT

public:
    explicit QMusicList(QWidget *parent = nullptr);
    ~QMusicList() override;

    int rowsPerPage() const { return m_rowsPerPage; }
    int topRow() const { return m_topRow; }
    void gotoRow(int row);
    QStringList getPlayList() const;
    void clearPlayingMarks();
    void reload();
    static int songCount();
    VelaListView *view() const { return m_view; }

signals:
    void setPage(int pos, int max);
    void selectedSignal(int row);
    void infoUpdated(const QString &str);
    void modelUpdate();
    void iconUpdate(bool on);

public slots:
    void nextPage();
    void prePage();
    void gotoPage(int p);
    void selectedSlot(const QModelIndex &index);
    void resetUi();
    void playerRequest();
    void stopUpdate();
    void playUpdate();
    void sortSelected(int cmd);
    void iconUpdate(int last, int now);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBar();
    void reportPage();
    void scrollToTop(int row);
    void mark(int row, bool on);
    int pageCount() const;

    QMusicModel *m_model;
    QSize m_rowSize{-1, -1};
    VelaListView *m_view = nullptr;
    QMusicDelegate *m_delegate = nullptr;
    int m_topRow = 0;
    int m_rowCount = 0;
    int m_rowsPerPage = 1;
    QMusicUtil *m_util;
};

#endif
