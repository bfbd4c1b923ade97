#ifndef VELASEARCH_H
#define VELASEARCH_H

#include <QDialog>
#include <QVector>

namespace Ui {
class VelaSearch;
}
class InputMethodEngine;
class VelaTextEntry;

// The pop-up text-entry dialog: a prompt with OK and Cancel, a one-line
// text field, a row of candidate words and the on-screen keyboard with its
// handwriting panel. It asks for a search keyword, a new file name or a
// free text, checks what the mode requires and hands the text on through
// okPressed().
class VelaSearch : public QDialog
{
    Q_OBJECT

public:
    enum InputMode { FileName = 0, PlainText = 1, Keyword = 2 };

    explicit VelaSearch(QWidget *parent = nullptr);
    ~VelaSearch() override;

    // Runs the dialog modally (see velaRunModal).
    int exec();

    void setInputMode(int mode);
    int inputMode() const { return m_inputMode; }
    void setTitle(const QString &title);
    void setText(const QString &text);
    // On: the input area is only as tall as what it shows (the field, and
    // the candidate row in the modes that have one), and the dialog as
    // tall as that and the keyboard; a change of height keeps its bottom
    // edge where it is. For owners that place it by its own height.
    void setFitToContent(bool on);

    int keyboardMode() const;
    InputMethodEngine *activeEngine() const;

signals:
    void okPressed(QString str);
    void cancelPressed();
    void okPressedTextClean(QString str);
    void xT9Predict(QVector<QString> vWords);
    void clearPinyinText();
    void sendSymbol(QString symbol);
    void updateHeight(int nHeight);
    void sendPredict(QVector<QString> words);

protected slots:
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
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyHeights();
    // The buttons, the field and the candidate row follow the width (the
    // screen turned makes it 800 pixels).
    void placeInFrame();
    // Lifts the dialog clear of the handwriting panel in the handwriting
    // modes (when its height does not grow for the panel), lowers it back
    // in the others.
    void riseOverPanel(int mode);
    // The file-name rules; false after showing the prompt that applies.
    bool checkFileName(const QString &name);

    Ui::VelaSearch *ui;
    VelaTextEntry *m_entry = nullptr;
    bool m_fitToContent = false;
    int m_rise = 0;     // how far the dialog stands above its place
    int m_inputMode = Keyword;
};

#endif
