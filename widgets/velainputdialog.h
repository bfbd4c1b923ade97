#ifndef VELAINPUTDIALOG_H
#define VELAINPUTDIALOG_H

#include "widgets/veladialog.h"

#include <QString>
#include <QVector>

namespace Ui {
class inputMethodDlg;
}
class InputMethodEngine;
class VelaTextEntry;

// The modal text-entry dialog: a text edit with a candidate row, OK and
// Cancel over the on-screen keyboard (with its handwriting panel) and a
// predictive engine. OK emits okPressed with the committed text; Cancel
// emits okPressed with the text the dialog was made with and leaves text()
// null. With setHint it becomes a prompt (the document password) with the
// English keyboard only.
//
// The dialog serves the password prompt: it never logs the entered text.
class VelaInputDialog : public VelaDialog
{
    Q_OBJECT

public:
    // The flags are not used: the dialog is always a frameless pop-up.
    VelaInputDialog(QWidget *parent, Qt::WindowFlags f, const QString &text);
    ~VelaInputDialog() override;

    // Runs the dialog modally; a dialog closed while it shows ends the run.
    int exec() override;

    QString text() const { return m_result; }
    void setHint(const QString &prompt);
    int panelHeight();

    // For the tests.
    int keyboardMode() const;
    InputMethodEngine *currentEngine() const;

signals:
    void okPressed(QString text);
    void cancelPressed();
    void xT9Predict(const QVector<QString> &words);
    void clearPinyinText();
    void sendSymbol(const QString &symbol);
    void updateHeight(int height);
    void sendDelEvent();
    void sendPredict(const QVector<QString> &words);

public slots:
    void handleKey(int key, const QString &label);
    void handleOk();
    void handleCancel();
    void modeSwitched(int mode);
    void resetEngine();
    void handleHWRWord(const QVector<QString> &vWords);
    void handleCloseHWRPanel();
    void UpdateSelf();
    void getPredict(const QString &word);
    void handleTextEditPress();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::inputMethodDlg *ui;
    VelaTextEntry *m_entry = nullptr;
    QString m_initial;
    bool mEngKeyPad = false;
    int m_fixedHeight = 0;
    QString m_result;
};

#endif
