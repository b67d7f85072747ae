import QtQuick
import QtQuick.Layouts

// The main content of the panel under the bell: header, one page and the footer bar, on the
// glass sheet. Layout only; every state, text and decision comes from the model.
Item {
    id: root

    required property QtObject model
    readonly property QtObject theme: model.theme
    readonly property QtObject texts: model.texts
    readonly property QtObject navigation: model.navigation
    readonly property bool mirrored: LayoutMirroring.enabled

    implicitWidth: 390
    implicitHeight: content.implicitHeight
    LayoutMirroring.enabled: theme.rightToLeft
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.Pane
    Accessible.name: "Brisvale Reminder"

    // Keyboard: the first control has the focus on opening and gets it back when the focused
    // control goes away; Escape that nothing inside took closes the panel.
    focus: true
    Keys.onEscapePressed: model.close()
    function focusFirst() {
        const first = nextItemInFocusChain(true);
        if (first)
            first.forceActiveFocus();
    }
    Component.onCompleted: Qt.callLater(focusFirst)
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: if (Window.active && (!focusedItem || focusedItem === root)) Qt.callLater(focusFirst)

    GlassSurface {
        anchors.fill: parent
        theme: root.theme
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: 0

        PanelHeader {
            Layout.fillWidth: true
            theme: root.theme
            navigation: root.navigation
        }

        Loader {
            Layout.fillWidth: true
            active: root.navigation.page === "tips"
            visible: active
            sourceComponent: TipsPage { theme: root.theme; texts: root.texts }
        }
        Loader {
            Layout.fillWidth: true
            active: root.navigation.page === "settings"
            visible: active
            sourceComponent: SettingsPage {
                theme: root.theme
                texts: root.texts
                settings: root.model.settings
            }
        }
        // Kept while another page shows, so its form, expanded card and editor live on.
        RemindersPage {
            Layout.fillWidth: true
            visible: root.navigation.page === "reminders"
            Layout.preferredHeight: visible ? implicitHeight : 0
            model: root.model
        }

        PanelFooter {
            Layout.fillWidth: true
            theme: root.theme
            texts: root.texts
            navigation: root.navigation
            onQuitRequested: root.model.quit()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(0, 0, 0, 0.22)
        visible: root.model.maintenance.confirming
    }

    // Made only when asked, so an opening does not pay for it.
    Loader {
        anchors.fill: parent
        active: root.model.maintenance.confirming
        sourceComponent: DeleteAllDialog {
            theme: root.theme
            texts: root.texts
            maintenance: root.model.maintenance
        }
    }
}
