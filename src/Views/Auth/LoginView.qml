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

    SignInCard {
        id: card
        onStepShown: step => root.focusStep(step)
    }

    function focusStep(step: string) {
        if (step === "mobile")
            mobileField.input.forceActiveFocus()
        else if (step === "profile")
            firstNameField.input.forceActiveFocus()
        else
            codeField.entry.forceActiveFocus()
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
        font.pixelSize: 11
        color: "#dc2626"
    }

    component MainButton: Button {
        property bool disabledByStep: false
        property bool working: false
        Layout.fillWidth: true
        implicitHeight: 40
        highlighted: true
        enabled: !disabledByStep && !working
        font.pixelSize: 13
        font.bold: true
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
            background: Rectangle { radius: width / 2; color: "#f3f4f6" }
            contentItem: Label {
                text: "\u2715"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 11
                font.bold: true
                color: "#6b7280"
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
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: titleBlock.title
            font.pixelSize: 18
            font.bold: true
            color: "#111827"
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: titleBlock.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#6b7280"
        }
    }

    Rectangle {
        id: cardBox
        objectName: "card"
        anchors.centerIn: parent
        width: 416
        height: [mobileStep, codeStep, profileStep][steps.currentIndex].implicitHeight + 56
        radius: 20
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e7eb"
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        // Clicks on the card stay on the card.
        TapHandler {}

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
                    title: "ورود"
                    subtitle: "جهت ورود به حساب کاربری یا ساخت حساب جدید\nشماره موبایل خود را وارد کنید"
                }
                PersianTextField {
                    id: mobileField
                    objectName: "mobileField"
                    Layout.fillWidth: true
                    placeholder: "0912 000 0000"
                    icon: "iphone"
                    alignment: Qt.AlignHCenter
                    keyboardEnglishOnly: true
                    text: card.mobile
                    onTextChanged: card.mobile = text
                    onAccepted: card.submitMobile()
                }
                ErrorLine { text: card.error }
                MainButton {
                    working: card.isWorking
                    objectName: "sendCodeButton"
                    text: "ارسال کد"
                    disabledByStep: !card.canSendCode
                    onClicked: card.sendCode()
                }
            }

            ColumnLayout {
                id: codeStep
                objectName: "codeStep"
                spacing: 16
                Header { onCloseClicked: card.close() }
                TitleBlock {
                    title: "کد تایید"
                    subtitle: card.codeSubtitle
                }
                OTPCodeField {
                    id: codeField
                    Layout.alignment: Qt.AlignHCenter
                    model: card.otp
                }
                ErrorLine { text: card.error }
                MainButton {
                    working: card.isWorking
                    objectName: "verifyButton"
                    text: "تایید و ورود"
                    disabledByStep: !card.canVerify
                    onClicked: card.verify()
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 16
                    AbstractButton {
                        objectName: "changeNumberButton"
                        onClicked: card.changeNumber()
                        contentItem: Label { text: "تغییر شماره"; font.pixelSize: 11; color: "#4f46e5" }
                    }
                    AbstractButton {
                        objectName: "resendButton"
                        onClicked: card.resend()
                        contentItem: Label { text: "ارسال مجدد"; font.pixelSize: 11; color: "#6b7280" }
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
                            text: card.firstName
                            onTextChanged: card.firstName = text
                        }
                        PersianTextField {
                            objectName: "lastNameField"
                            Layout.fillWidth: true
                            placeholder: "نام خانوادگی *"
                            icon: "person.fill"
                            alignment: Qt.AlignRight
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
                            text: card.referralCode
                            onTextChanged: card.referralCode = text
                        }
                    }
                    ErrorLine { text: card.error }
                    MainButton {
                    working: card.isWorking
                        objectName: "submitProfileButton"
                        text: "ثبت اطلاعات"
                        disabledByStep: !card.canSubmitProfile
                        onClicked: card.submitProfile()
                    }
                    Label {
                        text: "* فیلد‌های الزامی"
                        font.pixelSize: 10
                        color: "#6b7280"
                    }
                }
            }
        }
    }

    Component.onCompleted: {
        card.watchKeys(Window.window)
        focusStep(card.step)
    }
    Component.onDestruction: card.watchKeys(null)
}
