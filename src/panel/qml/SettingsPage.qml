import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// Language, notifications, general and updates, scrolling past 480 points.
Item {
    id: page

    required property Theme theme
    required property PanelTexts texts
    required property SettingsPageModel settings

    implicitHeight: Math.min(column.implicitHeight + 26, 480)

    FlickScrollBar {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        z: 1
        theme: page.theme
        flickable: flickable
        name: page.texts.scrollSettings
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentHeight: column.implicitHeight + 26
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: 19
            // Room above the first heading for scripts that reach above the line.
            y: 6
            width: page.width - 38
            spacing: 19

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    symbol: "globe"
                    title: page.texts.languageRegion
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 7
                    Text {
                        text: page.texts.appLanguage
                        color: page.theme.primary
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        Accessible.ignored: true
                    }
                    ChoicePicker {
                        objectName: "languagePicker"
                        Layout.fillWidth: true
                        theme: page.theme
                        model: page.settings.languageNames
                        currentIndex: page.settings.languageIndex
                        Accessible.name: page.texts.appLanguage
                        onActivated: index => page.settings.setLanguageIndex(index)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: page.texts.languageNote
                        color: page.theme.secondary
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                    }
                }
            }
            Divider { theme: page.theme }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    symbol: "bell.badge"
                    title: page.texts.notifications
                }
                SettingSwitch {
                    objectName: "advanceAlertSwitch"
                    Layout.fillWidth: true
                    theme: page.theme
                    text: page.texts.advanceAlert
                    checked: page.settings.advanceAlert
                    onToggled: on => page.settings.setAdvanceAlert(on)
                }
                Text {
                    Layout.fillWidth: true
                    text: page.texts.notificationsNote
                    color: page.theme.secondary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
            Divider { theme: page.theme }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    symbol: "slider.horizontal.3"
                    title: page.texts.general
                }
                SettingSwitch {
                    objectName: "countdownSwitch"
                    Layout.fillWidth: true
                    theme: page.theme
                    text: page.texts.showCountdown
                    checked: page.settings.countdown
                    onToggled: on => page.settings.setCountdown(on)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: page.texts.dragSensitivity
                        color: page.theme.primary
                        font.pixelSize: 12
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    ChoicePicker {
                        objectName: "sensitivityPicker"
                        Layout.preferredWidth: 128
                        theme: page.theme
                        model: page.settings.scaleNames
                        currentIndex: page.settings.scaleIndex
                        Accessible.name: page.texts.dragSensitivity
                        onActivated: index => page.settings.setScaleIndex(index)
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: page.texts.altNote
                    color: page.theme.secondary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                SettingSwitch {
                    objectName: "syncSwitch"
                    Layout.fillWidth: true
                    theme: page.theme
                    text: page.texts.syncReminders
                    enabled: page.settings.syncAvailable
                    checked: page.settings.syncing
                    onToggled: on => page.settings.setSyncing(on)
                }
                RowLayout {
                    visible: page.settings.syncing
                    Layout.fillWidth: true
                    Text {
                        text: page.texts.listForNew
                        color: page.theme.primary
                        font.pixelSize: 12
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    ChoicePicker {
                        objectName: "listPicker"
                        Layout.preferredWidth: 160
                        theme: page.theme
                        model: page.settings.listNames
                        currentIndex: page.settings.listIndex
                        Accessible.name: page.texts.listForNew
                        onActivated: index => page.settings.setListIndex(index)
                    }
                }
                SettingSwitch {
                    objectName: "otherTodosSwitch"
                    visible: page.settings.syncing
                    Layout.fillWidth: true
                    theme: page.theme
                    text: page.texts.otherTodos
                    checked: page.settings.otherTodos
                    onToggled: on => page.settings.setOtherTodos(on)
                }
                AccountsSection {
                    Layout.fillWidth: true
                    theme: page.theme
                    accounts: page.settings.accounts
                }
                SettingSwitch {
                    objectName: "loginSwitch"
                    Layout.fillWidth: true
                    theme: page.theme
                    text: page.texts.openAtLogin
                    enabled: page.settings.loginAvailable
                    checked: page.settings.login
                    onToggled: on => page.settings.setLogin(on)
                }
            }
            Divider { theme: page.theme }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    symbol: "arrow.clockwise.circle"
                    title: page.texts.updates
                }
                GlassButton {
                    objectName: "checkForUpdatesButton"
                    theme: page.theme
                    radius: 8
                    implicitWidth: implicitContentWidth + 24
                    implicitHeight: 28
                    symbol: "arrow.clockwise"
                    text: page.texts.checkForUpdates
                    enabled: page.settings.updates !== null && page.settings.updates.canCheck
                    Accessible.description: page.settings.updates ? page.settings.updates.hint : ""
                    onClicked: page.settings.updates.checkForUpdates()
                }
                Text {
                    objectName: "updatesExplanation"
                    Layout.fillWidth: true
                    visible: page.settings.updates !== null
                    text: page.settings.updates ? page.settings.updates.explanation : ""
                    color: page.theme.secondary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
