#ifndef VELAGOTOPAGE_H
#define VELAGOTOPAGE_H

#include <QDialog>
#include <QIntValidator>

namespace Ui {
class VelaGoToPage;
}

// An integer range validator that refuses, while editing, every text above
// the top of the range: the plain integer validator lets a number through
// that has no more digits than the top ("13" for 1 to 12).
class VelaPageValidator : public QIntValidator
{
    Q_OBJECT

public:
    VelaPageValidator(int bottom, int top, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
};

// The page-number entry: a number field with OK and Cancel and the numeric
// keypad beneath. The caller sets the highest page, places and runs it, and
// reads pageIndex() when it was accepted.
class VelaGoToPage : public QDialog
{
    Q_OBJECT

public:
    explicit VelaGoToPage(QWidget *parent = nullptr);
    ~VelaGoToPage() override;

    // Runs the dialog modally (see velaRunModal).
    int exec();

    void setMaxPage(int max);
    int maxPage() const { return m_maxPage; }
    // The chosen page counted from 0; meaningful after an accept.
    int pageIndex() const { return m_page - 1; }
    QString text() const;

public slots:
    void handleKey(int key, const QString &label);
    void handleOk();
    void handleCancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::VelaGoToPage *ui;
    int m_maxPage = 1;
    int m_page = 0;
};

#endif
