#pragma once

// The sign-in card's state: the fields the user types into, the step shown for the session's
// stage, when each main button may act, and what each action starts. The card holds no
// sign-in logic: the session checks and sends. A code is sent for verification once: the code
// field's completion, the verify button and Return in the mobile field are ignored while the
// session is already sending or verifying. Escape closes the card while it watches a window.

#include "Services/AuthService.h"
#include "Views/Components/Text/OtpCodeModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class KeyMonitor;
class QQuickItem;

class SignInCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "mobile", "code" or "profile".
    Q_PROPERTY(QString step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString mobile READ mobile WRITE setMobile NOTIFY fieldsChanged)
    Q_PROPERTY(OtpCodeModel *otp READ otp CONSTANT)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY fieldsChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString referralCode READ referralCode WRITE setReferralCode NOTIFY fieldsChanged)
    // The code step's subtitle, with the number in Persian digits.
    Q_PROPERTY(QString codeSubtitle READ codeSubtitle NOTIFY stepChanged)
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY fieldsChanged)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY fieldsChanged)
    Q_PROPERTY(bool canSubmitProfile READ canSubmitProfile NOTIFY fieldsChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // Over the published session (ViewEnvironment).
    explicit SignInCard(QObject *parent = nullptr);
    explicit SignInCard(AuthService &auth, QObject *parent = nullptr);
    ~SignInCard() override;

    static QString stepFor(const AuthService::Stage &stage);

    QString step() const { return m_step; }
    QString mobile() const { return m_mobile; }
    void setMobile(const QString &value);
    OtpCodeModel *otp() const { return m_otp; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &value);
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &value);
    QString email() const { return m_email; }
    void setEmail(const QString &value);
    QString userName() const { return m_userName; }
    void setUserName(const QString &value);
    QString password() const { return m_password; }
    void setPassword(const QString &value);
    QString referralCode() const { return m_referralCode; }
    void setReferralCode(const QString &value);
    QString codeSubtitle() const;

    bool canSendCode() const;
    bool canVerify() const;
    bool canSubmitProfile() const;
    bool isWorking() const;
    QString error() const;

    // Return in the mobile field: the number as typed, checked by the session.
    Q_INVOKABLE void submitMobile();
    // "ارسال کد".
    Q_INVOKABLE void sendCode();
    // "تایید و ورود", and the code field's completion.
    Q_INVOKABLE void verify();
    Q_INVOKABLE void resend();
    Q_INVOKABLE void changeNumber();
    Q_INVOKABLE void submitProfile();
    // The close button, a click on the dimmed area, Escape.
    Q_INVOKABLE void close();
    // Watches the window of the card's `view` for Escape while the card is shown and nothing lies
    // over the view (a sheet, a menu); null stops.
    Q_INVOKABLE void watchKeys(QQuickItem *view);

signals:
    void stepChanged();
    // A step came on screen (also the first): the view puts the focus on its first field.
    void stepShown(const QString &step);
    void fieldsChanged();
    void isWorkingChanged();
    void errorChanged();

private:
    void stageChanged();
    void prefill(const User &user);
    void setField(QString &field, const QString &value);

    QPointer<AuthService> m_auth;
    OtpCodeModel *m_otp = nullptr;
    KeyMonitor *m_keys = nullptr;
    QString m_step;
    QString m_mobile;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_userName;
    QString m_password;
    QString m_referralCode;
};
