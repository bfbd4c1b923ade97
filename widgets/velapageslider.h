#ifndef VELAPAGESLIDER_H
#define VELAPAGESLIDER_H

#include <QFrame>

namespace Ui {
class VelaPageSlider;
}

// The page bar under every paged list and under the reading screen: one
// flat button showing the page text, and the signals through which the
// bar drives its screen.
class VelaPageSlider : public QFrame
{
    Q_OBJECT

public:
    explicit VelaPageSlider(QWidget *parent = nullptr);
    ~VelaPageSlider() override;

    void previousPage();
    void nextPage();
    void setNumberOnly(bool on) { m_numberOnly = on; }

    QString text() const;
    int pageStart() const { return m_start; }
    int pageEnd() const { return m_end; }
    int pageCount() const { return m_max; }

signals:
    void nextPagePressed();
    void previousPagePressed();
    void buttonClicked();

public slots:
    void setPage(int pos, int max);
    void setPage(int start, int end, int max);

private:
    Ui::VelaPageSlider *ui;
    bool m_numberOnly = false;
    // Until the first setPage: one page, the first shown.
    int m_max = 1;
    int m_start = 0;
    int m_end = 0;
};

#endif
