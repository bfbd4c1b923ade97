#ifndef VELANOTE_H
#define VELANOTE_H

#include <QDialog>
#include <QString>
#include <QVector>

namespace Ui {
class VelaNote;
}
class InputMethodEngine;
class VelaTextEntry;

// The note pop-up of the reading screen: writes a new note, shows an
// existing one and, after Edit, changes or deletes it. The owner prepares
// it with setNewNote or setNote, runs it and reads the outcome from the
// result code and text(); the editor itself stores nothing.
//
// Result codes: 0 nothing to do, 1 an existing note changed, 2 a new note
// written, 3 the note is to be deleted.
//
// A note is shown and edited as plain text, so whatever it holds (also
// text that looks like markup) is shown and saved exactly as written.
class VelaNote : public QDialog
{
    Q_OBJECT

public:
    enum Result { Nothing = 0, Changed = 1, Written = 2, Deleted = 3 };

    explicit VelaNote(QWidget *parent = nullptr);
    ~VelaNote() override;

    // Runs the editor modally; an editor closed while it shows ends the run.
    int exec() override;

    void setNote(int id, const QString &text);
    void setNewNote(int id);
    void setEditPressedValue(int value) { mEditPressedValue = value; }
    int noteId() const { return mNoteId; }
    // The committed text: a pending composition is not part of it.
    QString text() const;
    void setTitle(const QString &title);

    // For the tests.
    bool isEditable() const { return mEditable; }
    bool isEditMode() const { return mEditMode; }
    int keyboardMode() const;
    InputMethodEngine *currentEngine() const;

signals:
    void okPressed(QString str, bool editmode = false);
    void deletePressed(int id);
    void cancelPressed();
    void editPressed(int value);
    void xT9Predict(const QVector<QString> &vWords);
    void clearPinyinText();
    void sendSymbol(const QString &symbol);
    void textUpdate();
    void sendPredict(const QVector<QString> &words);

protected slots:
    void handleKey(int key, const QString &label);
    void handleButton();
    void handleCancel();
    void handleDelete();
    void modeSwitched(int mode);
    void resetEngine();
    void checkWord();
    void handleHWRWord(const QVector<QString> &vWords);
    void handleCloseHWRPanel();
    void UpdateSelf();
    void getPredict(const QString &word);
    void handleTextEditPress();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void switchToEditing();
    // Lays the form out now, so that the heights read are the current ones.
    void settle();

    Ui::VelaNote *ui;
    bool mEditable = true;
    bool mEditMode = false;
    int mNoteId = 0;
    int mEditPressedValue = 0;
    VelaTextEntry *m_entry = nullptr;
};

#endif
