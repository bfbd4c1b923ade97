#ifndef QMUSICMODEL_H
#define QMUSICMODEL_H

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringListModel>

// One song of the music library.
class QMusicInfo
{
public:
    QString name;          // file name without its last suffix
    QString path;          // folder path, a slash, the file name
    QString suffix;        // everything after the first dot of the file name
    QString artist;        // from the tag, "Unknown" when it has none
    QString title;         // from the tag, the name when it has none
    QDateTime lastModified;
    int number = -1;       // position in the scan that found it
    bool playing = false;  // the song list's playing mark
};
Q_DECLARE_METATYPE(QMusicInfo)

// The music library (every MP3 file of the audio folder and the memory
// card) and, as a second instance, the result of a search in it. Rows are
// QMusicInfo records; the model announces only reloadFinished() after a
// load and dataChanged() after setData().
class QMusicModel : public QStringListModel
{
    Q_OBJECT

public:
    explicit QMusicModel(QObject *parent = nullptr);
    ~QMusicModel() override;

    static QMusicModel *getInstance();
    static QMusicModel *getSearchInstance();
    static void loadMusics();
    static void reloadMusics();
    static void loadDir(const QString &path);
    static void search(const QString &text);

    void sortByType(int sortType);
    QMusicInfo recordAt(int row) const;
    void replaceAt(int row, const QMusicInfo &info);
    void append(const QMusicInfo &info);
    void addIfMatches(QMusicInfo info, const QString &text);
    void clear();
    void unload();
    void setLoaded(bool loaded) { m_loaded = loaded; }
    bool isLoaded() const { return m_loaded; }
    QString getName(int row) const;
    QString getPath(int row) const;
    int getNumber(int row) const;
    int getIndexByNumber(int number) const;
    QString getNameByPath(const QString &path) const;

    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void reloadFinished();

private:
    static void scanFolder(const QString &path, QSet<QString> &visited);
    QList<QMusicInfo> m_records;
    bool m_loaded = false;
};

#endif
