/*
 * Turns the session's stage into the step on screen and passes the user's actions on to the
 * session. Actions start coroutines whose results are not awaited here; outcomes come back through
 * the session's signals, which the constructor connects to the card's own. The session is held by
 * a QPointer, so once it is destroyed the actions do nothing and the getters return empty values.
 */
#include "Views/Auth/SignInCard.h"

#include "Services/ViewEnvironment.h"
#include "Utilities/HorizontalSpace.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Keyboard/KeyMonitor.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Lets the optional profile fields reach the session as absent instead of as empty strings.
// Nothing is trimmed, so a lone space counts as present.
std::optional<QString> presentOrNone(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// The published environment must already hold an app state with a session, since both are
// dereferenced here.
SignInCard::SignInCard(QObject *parent)
    : SignInCard(*ViewEnvironment::current().appState->auth(), parent) {}

SignInCard::SignInCard(AuthService &auth, QObject *parent)
    : QObject(parent)
    , m_auth(&auth)
    , m_otp(new OtpCodeModel(this)) {
    m_keys = new KeyMonitor(
        [this](const QKeyEvent &event) {
            if (event.key() != Qt::Key_Escape)
                return false;
            close();
            return true;
        },
        this);
    connect(m_otp, &OtpCodeModel::codeChanged, this, &SignInCard::fieldsChanged);
    // Completion goes straight to verify(), without asking canVerify().
    connect(m_otp, &OtpCodeModel::completed, this, &SignInCard::verify);
    connect(&auth, &AuthService::stageChanged, this, &SignInCard::stageChanged);
    connect(&auth, &AuthService::isWorkingChanged, this, &SignInCard::isWorkingChanged);
    connect(&auth, &AuthService::lastErrorChanged, this, &SignInCard::errorChanged);
    // The session may already be past its first stage when the card is made. m_step is still
    // empty, so this call always sets it.
    stageChanged();
}

SignInCard::~SignInCard() = default;

QString SignInCard::stepFor(const AuthService::Stage &stage) {
    switch (stage.kind) {
    case AuthService::Stage::Kind::awaitingOTP:
        return QStringLiteral("code");
    case AuthService::Stage::Kind::needsProfileCompletion:
        return QStringLiteral("profile");
    case AuthService::Stage::Kind::authenticated:
    case AuthService::Stage::Kind::anonymous:
        break;
    }
    return QStringLiteral("mobile");
}

void SignInCard::stageChanged() {
    if (!m_auth)
        return;
    const QString step = stepFor(m_auth->stage());
    // Stages that share a step count as no change: going from anonymous to authenticated stays on
    // "mobile" and emits nothing.
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
    // Filled in before stepShown, so the fields hold their values when the view moves the focus.
    if (step == QStringLiteral("profile"))
        prefill(m_auth->stage().user);
    emit stepShown(step);
}

// Sets only what the user record has, so an absent value leaves the field as it was. An email with
// "temp_" anywhere in it is skipped, but a user name only when it starts with "user_": "user_42"
// is skipped, "my_user_42" is kept.
void SignInCard::prefill(const User &user) {
    if (user.firstName)
        setFirstName(*user.firstName);
    if (user.lastName)
        setLastName(*user.lastName);
    if (user.email && !user.email->contains(QStringLiteral("temp_")))
        setEmail(*user.email);
    if (user.userName && !user.userName->startsWith(QStringLiteral("user_")))
        setUserName(*user.userName);
}

// Every text field shares one signal, so a single edit also makes bindings on the can… properties
// read again. Setting an equal value emits nothing, which keeps two-way bindings from looping.
void SignInCard::setField(QString &field, const QString &value) {
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void SignInCard::setMobile(const QString &value) {
    setField(m_mobile, value);
}
void SignInCard::setFirstName(const QString &value) {
    setField(m_firstName, value);
}
void SignInCard::setLastName(const QString &value) {
    setField(m_lastName, value);
}
void SignInCard::setEmail(const QString &value) {
    setField(m_email, value);
}
void SignInCard::setUserName(const QString &value) {
    setField(m_userName, value);
}
void SignInCard::setPassword(const QString &value) {
    setField(m_password, value);
}
void SignInCard::setReferralCode(const QString &value) {
    setField(m_referralCode, value);
}

QString SignInCard::codeSubtitle() const {
    const QString number = m_auth ? m_auth->stage().mobile : QString();
    // The number reads left to right inside the sentence, its "+" in front of the country code:
    // set apart as a left-to-right run of its own (isolated, so that neither the sentence around
    // it nor its own signs reorder it), or the right-to-left line carries the "+" to the number's
    // far end.
    return QStringLiteral("کد ارسال شده به شماره ") + QChar(0x2066) + PersianFormatter::toPersian(number) +
           QChar(0x2069) + QStringLiteral(" را وارد کنید");
}

// Trimming serves the check alone; the session is given the number as typed.
bool SignInCard::canSendCode() const {
    return !trimSpacesAndTabs(m_mobile).isEmpty();
}

bool SignInCard::canVerify() const {
    return trimSpacesAndTabs(m_otp->code()).size() >= 4;
}

bool SignInCard::canSubmitProfile() const {
    return !trimSpacesAndTabs(m_firstName).isEmpty() && !trimSpacesAndTabs(m_lastName).isEmpty();
}

bool SignInCard::isWorking() const {
    return m_auth && m_auth->isWorking();
}

QString SignInCard::error() const {
    return m_auth ? m_auth->lastError().value_or(QString()) : QString();
}

void SignInCard::submitMobile() {
    if (!m_auth || m_auth->isWorking())
        return;
    // A QCoro task starts running at the call and carries on after its handle is destroyed, so
    // dropping it does not cancel the request.
    QCoro::Task<void> task = m_auth->requestOTP(m_mobile);
    Q_UNUSED(task);
}

void SignInCard::sendCode() {
    if (!canSendCode())
        return;
    submitMobile();
}

void SignInCard::verify() {
    if (!m_auth || m_auth->isWorking())
        return;
    QCoro::Task<void> task = m_auth->verifyOTP(m_otp->code());
    Q_UNUSED(task);
}

void SignInCard::resend() {
    if (!m_auth)
        return;
    QCoro::Task<void> task = m_auth->resendOTP();
    Q_UNUSED(task);
}

void SignInCard::changeNumber() {
    if (m_auth)
        m_auth->backToMobileStep();
}

void SignInCard::submitProfile() {
    // The names are checked here as well as in the view's button state, so a call by another route
    // cannot submit blank ones.
    if (!m_auth || m_auth->isWorking() || !canSubmitProfile())
        return;
    QCoro::Task<void> task =
        m_auth->completeProfile(m_firstName, m_lastName, presentOrNone(m_email), presentOrNone(m_userName),
                                presentOrNone(m_password), presentOrNone(m_referralCode));
    Q_UNUSED(task);
}

// Escape reaches this from inside the key monitor's own handler, so the monitor is stopped while
// that handler is still running.
void SignInCard::close() {
    m_keys->stop();
    if (m_auth)
        m_auth->dismissLogin();
}

void SignInCard::watchKeys(QQuickItem *view) {
    // An item that is not in a window yet also yields a null window, so call this once the view
    // has been placed in one.
    m_keys->watch(view ? view->window() : nullptr, view);
}
