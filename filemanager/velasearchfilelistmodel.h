#ifndef VELASEARCHFILELISTMODEL_H
#define VELASEARCHFILELISTMODEL_H

#include <QList>
#include <QRegularExpression>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringListModel>

#include <functional>

class QDocView;

// One result of the file search: a file's name, its path, its size in
// bytes (-1, -2 and -3 mark the special kinds "Ap", "Result" and "DrEye")
// and its place in its folder's listing.
struct VelaSearchFileInfo
{
    QString fileName;
    QString filePath;
    qint64 size = 0;
    int index = 0;
};
Q_DECLARE_METATYPE(VelaSearchFileInfo)

// The file search: walks the internal storage, the books folder and the
// memory card for names that match a pattern, or for documents that hold a
// text, and keeps one record per hit. One object in the process; a search
// ends with loadFinished().
class VelaSearchFileListModel : public QStringListModel
{
    Q_OBJECT

public:
    static VelaSearchFileListModel *getInstance();
    ~VelaSearchFileListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // area: 1 internal storage and books folder, 2 memory card, 3 both.
    void search(const QString &name, const QString &text, int area);
    void searchInternal(const QString &name, const QString &text);
    void searchCard(const QString &name, const QString &text);
    void loadDir(const QString &path, const QString &name, const QString &text);
    void appendInfo(const VelaSearchFileInfo &info);
    QList<VelaSearchFileInfo> results() const { return m_infos; }

    // The value of an arithmetic expression (+ - * / ^, parentheses, sqrt,
    // sin, cos and tan of a number in degrees); NaN when it has none.
    static float evaluate(const QString &expression);
    static int operatorPrecedence(const QString &token);
    static QStringList tokenize(const QString &expression, bool *skipped = nullptr);

    // The longest wait for a document view to load in the content test
    // (milliseconds; 20000 unless changed).
    static void setContentWaitLimit(int ms);
    static int contentWaitLimit();
    // Makes the document view for a type in the content test
    // (QDocView::create unless replaced; an empty function restores it).
    static void setViewFactory(std::function<QDocView *(const QString &type)> factory);

signals:
    void loadFinished();

private:
    VelaSearchFileListModel();
    bool containsText(const QString &path, const QString &text);
    bool mayEnter(const QString &canonical) const;

    QList<VelaSearchFileInfo> m_infos;
    // Canonical paths of the search roots and of the folders walked in
    // this search.
    QStringList m_roots;
    QSet<QString> m_visited;
    QString m_pattern;
    QRegularExpression m_matcher;
};

#endif
