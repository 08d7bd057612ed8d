#pragma once

// The confirmation before a download is stopped: a view stores a request in the app-wide state
// (AppState::setCancelConfirmation), the main window shows the sheet while a request is there,
// and every answer clears it. The sheet acts only on an item that is still queued, downloading or
// paused, and closes by itself as soon as the item has left those states (finished, failed or
// gone from the list), so a late answer never cancels or removes a finished download.

#include "Services/Downloads/DownloadItem.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

namespace DownloadCancelConfirmation {

struct Content {
    QString title;
    QString message;
    bool offersPause = false;
    friend bool operator==(const Content &, const Content &) = default;
};

// Asks for the confirmation (replacing any request already there); nothing else happens.
void confirm(const DownloadItem &item, AppState &appState, bool removeAfter);
// The sheet's texts for the item.
Content content(const DownloadItem &item);
// The item can still be cancelled from the sheet.
bool isCancellable(const DownloadItem &item);

} // namespace DownloadCancelConfirmation

// The sheet's state for its QML: follows AppState.cancelConfirmation.
class CancelConfirmationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool offersPause READ offersPause NOTIFY changed)
    Q_PROPERTY(bool removeAfter READ removeAfter NOTIFY changed)

public:
    explicit CancelConfirmationModel(QObject *parent = nullptr);
    // The app-wide state followed; none: the published one.
    void setAppState(AppState *appState);

    bool active() const;
    QString title() const { return m_content.title; }
    QString message() const { return m_content.message; }
    bool offersPause() const { return m_content.offersPause; }
    bool removeAfter() const;

    // "ادامه دانلود" and Esc: the download goes on.
    Q_INVOKABLE void keepDownloading();
    // "مکث": pauses a downloading item.
    Q_INVOKABLE void pause();
    // "لغو دانلود": cancels (or removes) the item while it can still be cancelled.
    Q_INVOKABLE void confirm();

signals:
    void changed();

private:
    AppState *appState() const;
    void follow();
    void refresh();
    // The item's state now, from the download list.
    std::optional<DownloadItem> currentItem() const;

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_requestConnection;
    QMetaObject::Connection m_tasksConnection;
    DownloadCancelConfirmation::Content m_content;
};
