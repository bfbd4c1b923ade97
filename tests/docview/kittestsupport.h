#ifndef KITTESTSUPPORT_H
#define KITTESTSUPPORT_H

// Helpers of the document-kit view tests: opening a file in a view of the
// real kit and waiting for its last load state, and answering the password
// prompt.

#include "docview/qdocview.h"
#include "input/velatextedit.h"
#include "widgets/velainputdialog.h"

#include <QApplication>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace KitTest {

// A view of the document with its recorded states and errors.
struct Opened
{
    std::unique_ptr<QDocView> view;
    std::unique_ptr<QSignalSpy> states;
    std::unique_ptr<QSignalSpy> errors;

    QList<int> stateList() const
    {
        QList<int> list;
        for (const auto &args : *states)
            list << args.at(0).toInt();
        return list;
    }
    int lastState() const { return states->isEmpty() ? 0 : states->last().at(0).toInt(); }
};

inline bool finished(const Opened &o)
{
    return o.lastState() == 2 || o.lastState() == 3;
}

// Opens path in a new view of the given size; the caller waits for the end.
inline Opened open(const QString &path, const QString &mime = QString(), QSize size = QSize(600, 800))
{
    Opened o;
    const QUrl url = QUrl::fromLocalFile(path);
    o.view.reset(QDocView::create(mime.isEmpty() ? QDocView::mimeTypeForUrl(url) : mime));
    if (!o.view)
        return o;
    o.view->resize(size);
    o.states.reset(new QSignalSpy(o.view.get(), &QDocView::stateChanged));
    o.errors.reset(new QSignalSpy(o.view.get(), SIGNAL(errorOccurred(QString, bool))));
    o.view->setUrl(url);
    return o;
}

// Answers the password prompts in turn: a text is typed and confirmed with
// OK, a null text presses Cancel.
class PasswordAnswers : public QObject
{
public:
    explicit PasswordAnswers(const QStringList &answers) : m_answers(answers)
    {
        connect(&m_poll, &QTimer::timeout, this, [this]() { answer(); });
        m_poll.start(10);
    }
    int prompts() const { return m_prompts; }
    QStringList hints;

private:
    void answer()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            VelaInputDialog *dialog = qobject_cast<VelaInputDialog *>(w);
            if (!dialog || !dialog->isVisible() || dialog == m_last)
                continue;
            m_last = dialog;
            ++m_prompts;
            const QString text = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
            if (text.isNull()) {
                QMetaObject::invokeMethod(dialog, "handleCancel", Qt::QueuedConnection);
            } else {
                dialog->findChild<VelaTextEdit *>(QStringLiteral("text"))->setBookTextString(text);
                QMetaObject::invokeMethod(dialog, "handleOk", Qt::QueuedConnection);
            }
            return;
        }
    }

    QStringList m_answers;
    QTimer m_poll;
    QPointer<VelaInputDialog> m_last;
    int m_prompts = 0;
};

} // namespace KitTest

#endif
