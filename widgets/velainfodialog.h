#ifndef VELAINFODIALOG_H
#define VELAINFODIALOG_H

#include <QBasicTimer>
#include <QDialog>

namespace Ui {
class VelaInfoDialog;
}

// The one-shot message prompt: an icon and a few lines of text, shown
// modally over the calling screen. It closes by its own time-out, a tap or
// Back. Callers make a fresh prompt, call one show operation and delete it.
class VelaInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VelaInfoDialog(QWidget *parent = nullptr);
    ~VelaInfoDialog() override;

    int showNoWordToRename();
    int showLoading(const QString &text, int msec);
    int showWarning(const QString &text);
    int showBatteryFull();
    int showOpenError(const QString &text);
    int showRequestTimeout();
    int showNoKeyword();
    int showLastPage();
    int showFirstPage();
    int showNoFunction();
    int showBatteryLow(int kind);

    // The text shown and the time-out the last show operation asked for
    // (milliseconds, -1 when it had none).
    QString text() const;
    int timeout() const { return m_timeout; }

public slots:
    // Pushes the pending screen changes to the panel at once.
    void refreshSrceen();

protected:
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    enum Background { Plain, Popup };
    int run(bool resize, Background background, const QString &icon, const QString &text, int msec);

    Ui::VelaInfoDialog *ui;
    QBasicTimer m_closeTimer;
    int m_timeout = -1;
};

#endif
