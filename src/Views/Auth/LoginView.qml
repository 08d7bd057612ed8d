pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The sign-in card over a dimmed window: the mobile number, the one-time code, and on a first
// sign-in the profile. The steps follow the session's stage; the session checks and sends.
Item {
    id: root
    objectName: "loginView"

    // From 0 to 1 as the card comes (the window's overlay fades it in): the card grows from 0.96
    // of its size about its centre.
    property real presence: 1

    SignInCard {
        id: card
        // After the step's page has come up: a hidden field takes no focus.
        onStepShown: focusLater.restart()
    }

    function focusStep(step: string) {
        // A card on its way out (signed in, fading) has given the focus back: the session's
        // stage going back to its first step must not take it again.
        if (!cardBox.enabled)
            return
        // Opened under a sheet or a menu, the step's field takes the focus once that has gone.
        if (step === "mobile")
            KeyLayers.focus(mobileField.input)
        else if (step === "profile")
            KeyLayers.focus(firstNameField.input)
        else
            KeyLayers.focus(codeField.entry)
    }

    // The dimming layer: a click outside the card closes it.
    Rectangle {
        objectName: "dimming"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        TapHandler {
            onTapped: card.close()
        }
    }

    component ErrorLine: Label {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: AppFont.regular(11)
        color: Theme.danger
    }

    component MainButton: PrimaryButton {
        Layout.fillWidth: true
    }

    component Header: RowLayout {
        id: header
        signal closeClicked()
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "closeButton"
            implicitWidth: 27
            implicitHeight: 27
            Accessible.name: "بستن"
            onClicked: header.closeClicked()
            background: Rectangle { radius: width / 2; color: Theme.surface }
            contentItem: Item {
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "xmark"
                    color: Theme.mutedForeground
                    size: 11
                }
            }
        }
    }

    component TitleBlock: ColumnLayout {
        id: titleBlock
        property string title
        property string subtitle
        Layout.fillWidth: true
        spacing: 6
        Label {
            Accessible.ignored: ScreenReader.saidAround
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: titleBlock.title
            textFormat: Text.PlainText
            font: AppFont.bold(18)
            color: Theme.foreground
        }
        Label {
            Accessible.ignored: ScreenReader.saidAround
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: titleBlock.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppFont.regular(12)
            color: Theme.mutedForeground
        }
    }

    ModalCard {
        id: cardBox
        objectName: "card"
        anchors.centerIn: parent
        scale: 0.96 + 0.04 * root.presence
        width: 416
        height: [mobileStep, codeStep, profileStep][steps.currentIndex].implicitHeight + 56
        radius: 20
        color: Theme.background
        borderWidth: 1
        borderColor: Theme.border
        title: ["ورود", "کد تایید", "تکمیل اطلاعات"][steps.currentIndex]
        description: [mobileTitle.subtitle, codeTitle.subtitle, profileTitle.subtitle][steps.currentIndex].replace("\n", " ")
        focus: true
        // The step's field takes the focus once the step has come up.
        focusesFirstControl: false
        onDismissRequested: card.close()
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        // The shadow: black at 60 %, blurred 30, 18 down.
        SoftShadow {
            radius: cardBox.radius
            blur: 30
            offsetY: 18
            strength: 0.6
        }

        StackLayout {
            id: steps
            anchors.fill: parent
            anchors.margins: 28
            currentIndex: card.step === "code" ? 1 : card.step === "profile" ? 2 : 0

            ColumnLayout {
                id: mobileStep
                objectName: "mobileStep"
                spacing: 16
                Header { onCloseClicked: card.close() }
                TitleBlock {
                    id: mobileTitle
                    title: "ورود"
                    subtitle: "جهت ورود به حساب کاربری یا ساخت حساب جدید\nشماره موبایل خود را وارد کنید"
                }
                PersianTextField {
                    id: mobileField
                    objectName: "mobileField"
                    Layout.fillWidth: true
                    placeholder: "0912 000 0000"
                    accessibleName: "شماره موبایل"
                    icon: "iphone"
                    alignment: Qt.AlignHCenter
                    keyboardEnglishOnly: true
                    errorText: card.error
                    text: card.mobile
                    onTextChanged: card.mobile = text
                    onAccepted: card.submitMobile()
                }
                ErrorLine { text: card.error }
                MainButton {
                    loading: card.isWorking
                    objectName: "sendCodeButton"
                    title: "ارسال کد"
                    disabled: !card.canSendCode
                    onClicked: card.sendCode()
                }
            }

            ColumnLayout {
                id: codeStep
                objectName: "codeStep"
                spacing: 16
                Header { onCloseClicked: card.close() }
                TitleBlock {
                    id: codeTitle
                    title: "کد تایید"
                    subtitle: card.codeSubtitle
                }
                OTPCodeField {
                    id: codeField
                    Layout.alignment: Qt.AlignHCenter
                    model: card.otp
                    errorText: card.error
                    // Return sends a code of four or more digits, as the button does.
                    onSubmitted: if (card.canVerify) card.verify()
                }
                ErrorLine { text: card.error }
                MainButton {
                    loading: card.isWorking
                    objectName: "verifyButton"
                    title: "تایید و ورود"
                    disabled: !card.canVerify
                    onClicked: card.verify()
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 16
                    AbstractButton {
                        objectName: "changeNumberButton"
                        Accessible.name: "تغییر شماره"
                        onClicked: card.changeNumber()
                        contentItem: Label { Accessible.ignored: ScreenReader.saidAround; text: "تغییر شماره"; font: AppFont.regular(11); color: Theme.primary }
                    }
                    AbstractButton {
                        objectName: "resendButton"
                        Accessible.name: "ارسال مجدد"
                        onClicked: card.resend()
                        contentItem: Label { Accessible.ignored: ScreenReader.saidAround; text: "ارسال مجدد"; font: AppFont.regular(11); color: Theme.mutedForeground }
                    }
                }
            }

            ScrollView {
                id: profileStep
                objectName: "profileStep"
                implicitHeight: Math.min(500, profileColumn.implicitHeight)
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    id: profileColumn
                    width: parent.width
                    spacing: 16
                    Header { onCloseClicked: card.close() }
                    TitleBlock {
                        id: profileTitle
                        title: "تکمیل اطلاعات"
                        subtitle: "لطفا اطلاعات خود را تکمیل کنید"
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        PersianTextField {
                            id: firstNameField
                            objectName: "firstNameField"
                            Layout.fillWidth: true
                            placeholder: "نام *"
                            icon: "person"
                            alignment: Qt.AlignRight
                            errorText: card.error
                            text: card.firstName
                            onTextChanged: card.firstName = text
                        }
                        PersianTextField {
                            objectName: "lastNameField"
                            Layout.fillWidth: true
                            placeholder: "نام خانوادگی *"
                            icon: "person.fill"
                            alignment: Qt.AlignRight
                            errorText: card.error
                            text: card.lastName
                            onTextChanged: card.lastName = text
                        }
                        PersianTextField {
                            objectName: "emailField"
                            Layout.fillWidth: true
                            placeholder: "ایمیل (اختیاری)"
                            icon: "envelope"
                            alignment: Qt.AlignRight
                            keyboardEnglishOnly: true
                            errorText: card.error
                            text: card.email
                            onTextChanged: card.email = text
                        }
                        PersianTextField {
                            objectName: "userNameField"
                            Layout.fillWidth: true
                            placeholder: "نام کاربری (اختیاری)"
                            icon: "at"
                            alignment: Qt.AlignRight
                            keyboardEnglishOnly: true
                            errorText: card.error
                            text: card.userName
                            onTextChanged: card.userName = text
                        }
                        PersianTextField {
                            objectName: "passwordField"
                            Layout.fillWidth: true
                            placeholder: "رمز عبور (اختیاری)"
                            icon: "lock"
                            isSecure: true
                            alignment: Qt.AlignRight
                            keyboardEnglishOnly: true
                            errorText: card.error
                            text: card.password
                            onTextChanged: card.password = text
                        }
                        PersianTextField {
                            objectName: "referralField"
                            Layout.fillWidth: true
                            placeholder: "کد معرف (اختیاری)"
                            icon: "gift"
                            alignment: Qt.AlignRight
                            keyboardEnglishOnly: true
                            errorText: card.error
                            text: card.referralCode
                            onTextChanged: card.referralCode = text
                        }
                    }
                    ErrorLine { text: card.error }
                    MainButton {
                        loading: card.isWorking
                        objectName: "submitProfileButton"
                        title: "ثبت اطلاعات"
                        disabled: !card.canSubmitProfile
                        onClicked: card.submitProfile()
                    }
                    Label {
                        Accessible.ignored: ScreenReader.saidAround
                        text: "* فیلد‌های الزامی"
                        font: AppFont.regular(10)
                        color: Theme.mutedForeground
                    }
                }
            }
        }
    }

    // Once the card stands in its window (a loader places it there after creating it): watch
    // the window's keys and focus the step's field.
    function start() {
        card.watchKeys(root)
        focusStep(card.step)
    }
    Component.onCompleted: startLater.start()

    Timer {
        id: startLater
        interval: 0
        onTriggered: root.start()
    }
    Timer {
        id: focusLater
        interval: 0
        onTriggered: root.focusStep(card.step)
    }
    Component.onDestruction: card.watchKeys(null)

    // An error of the card is told as it appears: a reader speaks no alert that appears, and the
    // keyboard stays where it was (in the field, on the button). Declared after the card, which
    // covers what is drawn under it.
    Announcer {
        id: errorAnnouncer
        objectName: "signInErrorAnnouncer"
    }
    Connections {
        target: card
        function onErrorChanged() {
            if (card.error.length > 0)
                errorAnnouncer.say(card.error)
        }
    }
}
