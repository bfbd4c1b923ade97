#ifndef QMUSICSORTWIDGET_H
#define QMUSICSORTWIDGET_H

#include <QDialog>

class QButtonGroup;
namespace Ui { class QMusicSortWidget; }

// The music screen's sort pop-up: by time (0) or by file name (1), with a
// tick at the current choice. It only reads the stored order.
class QMusicSortWidget : public QDialog
{
    Q_OBJECT

public:
    explicit QMusicSortWidget(QWidget *parent = nullptr);
    ~QMusicSortWidget() override;
    // The row that shows the tick: 0 or 1.
    int tickedRow() const;

signals:
    void sortSelected(int sortType);
    void setSortText(const QString &str);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void sortClicked(int i);

private:
    Ui::QMusicSortWidget *ui;
    QButtonGroup *buttonGroup;
};

#endif
