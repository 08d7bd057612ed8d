import QtQuick
import QtQuick.Layouts
import Reveziz

// Every shared component in each of its states, for the screenshot runner
// (build/shots/components-light.png and components-dark.png).
Rectangle {
    id: gallery

    // The stand-in service's address, for the pictures of the cards.
    property string mediaBase: ""

    color: Theme.background
    implicitWidth: 1100
    implicitHeight: 1500

    component Section: ColumnLayout {
        id: section
        property string heading
        default property alias items: body.data
        spacing: 8
        Layout.fillWidth: true
        AppText {
            textFormat: Text.PlainText
            text: section.heading
            Accessible.role: Accessible.Heading
            font: AppFont.bold(13)
            color: Theme.mutedForeground
        }
        Flow {
            id: body
            Layout.fillWidth: true
            spacing: 14
        }
    }

    component Caption: AppText {
        font: AppFont.regular(10)
        color: Theme.mutedForeground
    }

    CleanScroll {
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + 48

        ColumnLayout {
            id: page
            x: 24
            y: 24
            width: gallery.width - 48
            spacing: 22

            SectionHeader {
                Layout.fillWidth: true
                title: "اجزای مشترک ریوزیز"
                actionLabel: "مشاهده همه"
            }

            Section {
                heading: "رنگ‌ها"
                Repeater {
                    model: ["background", "secondaryPane", "card", "surfaceElevated", "foreground", "mutedForeground",
                        "grayForeground", "muted", "border", "borderHover", "primary", "primarySoft", "success",
                        "warning", "danger"]
                    ColumnLayout {
                        id: swatch
                        required property string modelData
                        spacing: 2
                        Rectangle {
                            Layout.preferredWidth: 52
                            Layout.preferredHeight: 30
                            radius: 6
                            color: Theme[swatch.modelData]
                            border.width: 1
                            border.color: Theme.border
                        }
                        Caption {
                            text: swatch.modelData
                        }
                    }
                }
            }

            Section {
                heading: "دکمه‌ها و برچسب‌ها"
                PrimaryButton {
                    width: 200
                    title: "دریافت برنامه"
                    iconName: "arrow.down.circle.fill"
                }
                PrimaryButton {
                    width: 200
                    title: "در حال ذخیره"
                    loading: true
                }
                PrimaryButton {
                    width: 200
                    title: "غیرفعال"
                    disabled: true
                }
                GhostButton {
                    title: "باز کردن پوشه"
                    iconName: "magnifyingglass"
                }
                GhostButton {
                    title: "بعداً"
                }
                PillBadge {
                    text: "جدید"
                }
                PillBadge {
                    text: "ناموفق"
                    tint: Theme.danger
                }
                PillBadge {
                    text: "به‌روز"
                    tint: Theme.success
                }
            }

            Section {
                heading: "جستجو و متن"
                SearchBar {
                    width: 360
                }
                SearchBar {
                    width: 360
                    text: "Photoshop"
                }
                Rectangle {
                    width: 260
                    height: 36
                    radius: 8
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    RTLAwareTextField {
                        anchors.fill: parent
                        anchors.margins: 8
                        placeholder: "شماره موبایل"
                        font: AppFont.regular(14)
                    }
                }
                Rectangle {
                    width: 260
                    height: 36
                    radius: 8
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    RTLAwareTextField {
                        anchors.fill: parent
                        anchors.margins: 8
                        text: "Reveziz 2.0"
                        font: AppFont.regular(14)
                    }
                }
                HTMLText {
                    width: 420
                    fontSize: 13
                    html: "<h3>تغییرات نسخه ۲</h3><p>پشتیبانی از <b>macOS 14</b> و <a href=\"https://reveziz.ir/apps/frame-cut\">برنامه‌های دیگر</a>.</p><ul><li>سرعت بیشتر</li><li>رفع اشکال</li></ul>"
                }
            }

            Section {
                heading: "کارت و تصویر"
                CardBackground {
                    width: 300
                    height: 84
                    AppCard {
                        anchors.fill: parent
                        item: ({ title: "فریم‌کات", logo: gallery.mediaBase.length > 0 ? gallery.mediaBase + "/media/logos/frame-cut.png" : "", category: "ویدیو", sizeLabel: "۱۲٫۵ مگابایت" })
                    }
                }
                CardBackground {
                    width: 300
                    height: 84
                    AppCard {
                        anchors.fill: parent
                        item: ({ title: "A very long application title that does not fit on one line", logo: "", category: "", sizeLabel: "" })
                    }
                }
                RemoteImage {
                    width: 160
                    height: 84
                    url: gallery.mediaBase.length > 0 ? gallery.mediaBase + "/media/banners/sky-raiders.png" : ""
                }
                RemoteImage {
                    width: 84
                    height: 84
                    url: ""
                    showsLoadingIndicator: true
                }
            }

            Section {
                heading: "بارگذاری"
                SkeletonBlock {
                    width: 240
                    blockHeight: 80
                }
                SkeletonBlock {
                    width: 240
                    blockHeight: 24
                }
                AppCardSkeleton {
                    width: 300
                }
                AppGridSkeleton {
                    width: 620
                    columns: 2
                    rowCount: 1
                }
            }

            Section {
                heading: "دانلود"
                Repeater {
                    model: [
                        { phase: "downloading", progress: 0.43 },
                        { phase: "downloading", progress: 0 },
                        { phase: "paused", progress: 0.62 },
                        { phase: "queued", progress: 0 },
                        { phase: "connecting", progress: 0 },
                        { phase: "idle", progress: 0 }
                    ]
                    ColumnLayout {
                        id: ringCase
                        required property var modelData
                        spacing: 4
                        DownloadRing {
                            Layout.alignment: Qt.AlignHCenter
                            phase: ringCase.modelData.phase
                            progress: ringCase.modelData.progress
                        }
                        Caption {
                            text: ringCase.modelData.phase
                        }
                    }
                }
                Repeater {
                    model: [
                        {},
                        { state: "queued" },
                        { state: "downloading", receivedBytes: 0, totalBytes: 0 },
                        { state: "downloading", receivedBytes: 43000000, totalBytes: 100000000, progress: 0.43, bytesPerSecond: 2500000 },
                        { state: "paused", receivedBytes: 62000000, totalBytes: 100000000, progress: 0.62 },
                        { state: "failed" },
                        { state: "failed", needsLogin: true },
                        { state: "completed" }
                    ]
                    DownloadControl {
                        id: controlCase
                        required property var modelData
                        slug: "gallery"
                        idleTitle: "دریافت"
                        idleIcon: "arrow.down.circle.fill"
                        preview: controlCase.modelData
                    }
                }
                DownloadControl {
                    slug: "gallery-installed"
                    idleTitle: "دریافت"
                    idleIcon: "arrow.down.circle.fill"
                    installedCurrent: true
                }
                MiniDownloadRing {
                    slug: "gallery"
                    preview: ({ state: "downloading", receivedBytes: 30, totalBytes: 100, progress: 0.3 })
                }
                DownloadFlyout {
                    stats: ({ percent: "۴۳٪", size: "۴۳ از ۱۰۰ مگابایت", speed: "۲٫۵ مگابایت/ث", eta: "۲۲ ثانیه" })
                    progress: 0.43
                }
                DownloadFlyout {
                    stats: ({ percent: "۶۲٪", size: "۶۲ از ۱۰۰ مگابایت", speed: "۱ مگابایت/ث", eta: "" })
                    progress: 0.62
                    isPaused: true
                }
                CardBackground {
                    width: 400
                    height: sheetPanel.implicitHeight + 40
                    color: Theme.popover
                    CancelDownloadPanel {
                        id: sheetPanel
                        anchors.fill: parent
                        anchors.margins: 20
                        title: "دانلود لغو شود؟"
                        message: "۴۳ از ۱۰۰ مگابایت از «فریم‌کات» دانلود شده و با لغو، پاک می‌شود."
                        offersPause: true
                    }
                }
            }

            Section {
                heading: "نوار اتصال"
                ConnectionBanner {
                    width: 760
                    stateName: "offline"
                }
                ConnectionBanner {
                    width: 760
                    stateName: "apiUnreachable"
                }
            }

            Section {
                heading: "خطا و اتصال"
                ErrorView {
                    width: 340
                    height: 330
                    title: "ارتباط با سرور برقرار نشد"
                    message: "لطفاً اتصال اینترنت خود را بررسی کنید و دوباره تلاش کنید."
                    showsRetry: true
                }
                ErrorView {
                    width: 340
                    height: 330
                    title: "موردی یافت نشد"
                    tone: "empty"
                }
                ErrorView {
                    width: 340
                    height: 330
                    title: "فعلاً آفلاینیم"
                    message: "به‌محض وصل شدن اینترنت، این صفحه خودش پر می‌شود. تا آن موقع «مدیریت برنامه‌ها» در دسترس است."
                    tone: "info"
                    showsRetry: true
                }
            }
        }
    }
}
