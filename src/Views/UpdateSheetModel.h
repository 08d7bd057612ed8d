#pragma once

// The client update sheet's texts and actions over the app-wide state: the offered release's
// version, build, size, lowest system and notes (digits in Persian), whether it is mandatory
// (no later button, no dismissal), and the install button's title while the update runs. The
// sheet closes while the release file is being fetched (which abandons it), but not while it is
// being installed.

#include "Services/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class UpdateSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRelease READ hasRelease NOTIFY changed)
    Q_PROPERTY(QString currentVersionText READ currentVersionText CONSTANT)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString buildText READ buildText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QString minimumSystemText READ minimumSystemText NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    // What the sheet says of the release beyond its title, as a screen reader reads the dialog:
    // "نسخه ۲.۱.۰ (۲۱۰)، ۴۸٫۲ مگابایت، به‌روزرسانی ضروری. نسخه
    // فعلی: ۱.۳.۰".
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // [{id, kind ("heading"/"bullet"/"paragraph"), text}]: at most maximumNotes items, then
    // a closing "…" when the notes go on.
    Q_PROPERTY(QVariantList notes READ notes NOTIFY changed)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(QString installTitle READ installTitle NOTIFY changed)
    // Whether "later" and Escape close the sheet now.
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)

public:
    static constexpr int maximumNotes = 200;

    explicit UpdateSheetModel(QObject *parent = nullptr);
    explicit UpdateSheetModel(AppState &state, QObject *parent = nullptr);

    bool hasRelease() const;
    QString currentVersionText() const;
    QString versionText() const;
    QString buildText() const;
    QString sizeText() const;
    QString minimumSystemText() const;
    bool mandatory() const;
    QString message() const;
    QVariantList notes() const;
    bool isDownloading() const;
    QString installTitle() const;
    bool canClose() const;

    // "دانلود و نصب".
    Q_INVOKABLE void install();
    // "بعداً": the sheet closes (a download under way is abandoned); the release stays on offer.
    Q_INVOKABLE void later();
    // Escape or another dismissal: the same, ignored while the release is mandatory.
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    QPointer<AppState> m_state;
};
