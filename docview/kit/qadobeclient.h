#ifndef QADOBECLIENT_H
#define QADOBECLIENT_H

#include "docview/kit/dpkit.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

// The kit's document and renderer client of one kit view: turns the kit's
// callbacks into signals and answers its requests for resource streams.
class QAdobeClient : public QObject, public dpdoc::DocumentClient, public dpdoc::RendererClient
{
    Q_OBJECT

public:
    QAdobeClient();
    ~QAdobeClient() override;

    // Ends loading: from now on the kit is told not to go on. With notify
    // the view hears "!ABORT" through errorOccurred.
    void cancelLoading(bool notify);
    bool isCancelled() const { return m_cancelled; }

    // The document the kit reads: "file" URLs are served only for this file
    // and the files of its folder.
    void setDocumentUrl(const QUrl &url);

    // The folder of "res:///" resources: the program's resource folder
    // unless another was set (tests).
    static QString resourceFolder();
    static void setResourceFolder(const QString &folder);

    // Resolves a resource URL to a stream, or null.
    dpio::Stream *resourceStream(const QByteArray &url);

    // dpdoc::DocumentClient
    int getInterfaceVersion() override { return 1; }
    void *getOptionalInterface(const char *) override { return nullptr; }
    dpio::Stream *getResourceStream(const dp::String &url, unsigned int capabilities) override;
    bool canContinueProcessing(int kind) override;
    void reportLoadingState(int state) override;
    void reportDocumentError(const dp::String &error) override;
    void reportErrorListChange() override;
    void requestLicense(const dp::String &, const dp::String &, const dp::String &) override {}
    void requestDocumentPassword() override;
    void documentSerialized() override;

    // dpdoc::RendererClient
    double getUnitsPerInch() override;
    void requestRepaint(int x0, int y0, int x1, int y1) override;
    void navigateToURL(const dp::String &url, const dp::String &target) override;
    void reportMouseLocationInfo(int) override {}
    void reportInternalNavigation() override;
    void reportDocumentSizeChange() override;
    void reportHighlightChange(int) override {}
    void reportRendererError(const dp::String &error) override;
    void finalizeDefaultSettings() override {}
    void reportLayoutPause() override { emit layoutPaused(); }

signals:
    void stateChanged(int state);
    void navigationChanged();
    void sizeChanged();
    void errorOccurred(const QString &msg);
    void repaintRequested(const QRect &bound);
    void navigationRequested(const QUrl &url);
    void passwordRequested();
    // A page could not be drawn.
    void renderFailed();
    // A chapter is about to be laid out on the worker thread.
    void layoutPaused();

private:
    bool allowedFile(const QString &path) const;

    bool m_started = false;
    bool m_cancelled = false;
    QString m_documentPath;
    QString m_documentFolder;
};

#endif
