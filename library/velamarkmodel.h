/*
 * Declares a list model that is both the store of one book's annotations and the source of rows
 * for the views. Positions come in two kinds: indexOfId() and indexOfBookmark() give indexes into
 * marks(), while QModelIndex rows count visible entries only. Notes, bookmarks and the last-read
 * place are saved as they change; the plain setters and the highlight methods need a commit() or
 * save() afterwards.
 */
#ifndef VELAMARKMODEL_H
#define VELAMARKMODEL_H

#include "library/bookinfo.h"

#include <QAbstractListModel>
#include <QList>

// One book's record and annotations, loaded from and saved to its info
// file. The reading screen keeps one; the annotation screens own others.
class VelaMarkModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Filter types.
    enum Filter { BookmarksByRank = 0, Bookmarks = 1, Notes = 2, Highlights = 3, Searched = 4, All = 5 };

    explicit VelaMarkModel(QObject *parent = nullptr);

    const BookInfo &info() const { return m_info; }
    const QList<BookLocation> &marks() const { return m_marks; }
    int filterType() const { return m_filter; }

    void setFontSize(double scale) { m_info.fontSize = scale; }
    double fontSize() const { return m_info.fontSize; }
    void setPageMode(int mode) { m_info.pageMode = mode; }
    int pageMode() const { return m_info.pageMode; }
    void setLastRead(int lastReadPage, int pageCount, const QString &lastReadLink);
    // Saves what the setters changed and then announces it through infoChanged.
    void commit();

    void saveNote(const BookLocation &note);
    void removeNote(int id);
    // Null when no note has this id.
    BookLocation *findNote(int id);
    QList<int> noteIds(double start, double end) const;
    void addBookmark(const BookLocation &bookmark);
    bool hasBookmark(double start, double end) const;
    void removeBookmarks(double start, double end);
    void addHighlight(const BookLocation &highlight);
    void clearHighlights();
    QStringList highlightBookmarks() const;

    void setFilter(int type);
    void search(const QString &text);
    // Both searches cover hidden marks too and return -1 when nothing fits.
    int indexOfId(int type, int id) const;
    int indexOfBookmark(int type, const QString &bookmark) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A value that holds no BookLocation is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void infoChanged(const BookInfo &info);

public slots:
    void load(QString path);
    void save();
    void loadFrom(const VelaMarkModel *other);
    void clear();

private:
    void append(const BookLocation &mark);
    void removeAt(int i);
    void countChange(int type, int delta);

    int m_filter = All;
    BookInfo m_info;
    // In stored order; filters never rearrange it.
    QList<BookLocation> m_marks;
    // Indexes into m_marks in display order; each must stay valid whenever m_marks changes.
    QList<int> m_shown;
};

#endif
