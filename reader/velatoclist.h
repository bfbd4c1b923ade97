#ifndef VELATOCLIST_H
#define VELATOCLIST_H

#include <QSize>
#include <QWidget>

class TOCModel;
class VelaListView;
class VelaTOCDelegate;

// The paged contents list. Pages are whole screens of rows; a short last
// page also starts at the top of the list. It owns its model.
class VelaTOCList : public QWidget
{
    Q_OBJECT

public:
    explicit VelaTOCList(QWidget *parent = nullptr);
    ~VelaTOCList() override;

    void setModel(TOCModel *model);
    TOCModel *model() const { return m_model; }
    VelaListView *listView() const { return m_listView; }
    VelaTOCDelegate *delegate() const { return m_delegate; }
    int topRow() const { return m_topRow; }
    int rowCount() const { return m_rowCount; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int pageCount() const { return (m_rowCount + m_rowsPerPage - 1) / m_rowsPerPage; }

signals:
    void contentSelected(const QString &url);
    void setPage(int pos, int max);

public slots:
    void nextPage();
    void prePage();
    void toggleFolding(int idx);
    void processFolding();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollRange();
    void scrollToTop(int row);
    void emitPage();

    int m_topRow = 0;
    int m_rowCount = 0;
    int m_rowsPerPage = 1;
    TOCModel *m_model = nullptr;
    VelaListView *m_listView;
    VelaTOCDelegate *m_delegate;
    QSize m_gridSize;
};

#endif
