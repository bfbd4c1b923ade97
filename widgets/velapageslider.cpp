/*
 * Turns zero-based positions into one-based page text and passes on requests to turn the page. It
 * never moves by itself: the receiver of a request has to call setPage with the new position.
 */
#include "widgets/velapageslider.h"
#include "ui_velapageslider.h"

VelaPageSlider::VelaPageSlider(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::VelaPageSlider)
{
    ui->setupUi(this);
    connect(ui->label, &QPushButton::clicked, this, &VelaPageSlider::buttonClicked);
}

VelaPageSlider::~VelaPageSlider()
{
    delete ui;
}

QString VelaPageSlider::text() const
{
    return ui->label->text();
}

void VelaPageSlider::setPage(int pos, int max)
{
    setPage(pos, pos, max);
}

// Negative positions become 0 and the count is at least 1, so (0, 0, 0) shows "1 of 1" and (4, 7,
// 20) shows "5-8 of 20". A change of setNumberOnly shows at the next call.
void VelaPageSlider::setPage(int start, int end, int max)
{
    m_start = start < 1 ? 0 : start;
    m_end = end < 1 ? 0 : end;
    m_max = max < 2 ? 1 : max;
    QString t;
    if (m_numberOnly)
        t = tr("%1").arg(m_start + 1);
    else if (m_start == m_end)
        t = tr("%1 of %2").arg(m_start + 1).arg(m_max);
    else
        t = tr("%1-%2 of %3").arg(m_start + 1).arg(m_end + 1).arg(m_max);
    ui->label->setText(t);
}

// Silent on the first page, so receivers get no request to go before it.
void VelaPageSlider::previousPage()
{
    if (m_start > 0)
        emit previousPagePressed();
}

void VelaPageSlider::nextPage()
{
    if (m_start < m_max - 1)
        emit nextPagePressed();
}
