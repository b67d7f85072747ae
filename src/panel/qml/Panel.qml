import QtQuick
import Brisvale.Panel

// The main content of the panel under the bell: header, one page and the footer bar, on the
// glass sheet. Header and footer always show; the page scrolls when the screen is too short.
// Layout only; every state, text and decision comes from the model.
Item {
    id: root

    required property PanelModel model
    readonly property Theme theme: model.theme
    readonly property PanelTexts texts: model.texts
    // The window draws it around the sheet, where a compositor can show it.
    readonly property color shadowColor: theme.shadow
    readonly property Navigation navigation: model.navigation
    readonly property bool mirrored: LayoutMirroring.enabled

    implicitWidth: 390
    // Its natural height; the window may give it less, and then the page scrolls.
    implicitHeight: header.implicitHeight + pages.height + footer.implicitHeight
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
    // The focused control never hides in a scrolled-away part of the page or the list.
    FocusScroller { root: root }

    GlassSurface {
        anchors.fill: parent
        theme: root.theme
    }

    PanelHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        theme: root.theme
        navigation: root.navigation
    }

    // The page between header and footer: at its own height while the window has room for it,
    // scrolling once the window is held to the screen's work area.
    Flickable {
        id: pageArea
        objectName: "pageArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: footer.top
        contentWidth: width
        contentHeight: pages.height
        boundsBehavior: Flickable.StopAtBounds
        clip: contentHeight > height

        Column {
            id: pages
            width: pageArea.width

            Loader {
                width: parent.width
                active: root.navigation.page === Navigation.Tips
                visible: active
                sourceComponent: TipsPage { theme: root.theme; texts: root.texts }
            }
            Loader {
                width: parent.width
                active: root.navigation.page === Navigation.Settings
                visible: active
                sourceComponent: SettingsPage {
                    theme: root.theme
                    texts: root.texts
                    settings: root.model.settings
                }
            }
            // Kept while another page shows, so its form, expanded card and editor live on.
            RemindersPage {
                width: parent.width
                visible: root.navigation.page === Navigation.Reminders
                height: visible ? implicitHeight : 0
                model: root.model
            }
        }
    }
    FlickScrollBar {
        objectName: "pageScrollBar"
        name: root.texts.scrollPage
        anchors.right: parent.right
        anchors.top: pageArea.top
        anchors.bottom: pageArea.bottom
        theme: root.theme
        flickable: pageArea
    }

    PanelFooter {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        theme: root.theme
        texts: root.texts
        navigation: root.navigation
        onQuitRequested: root.model.quit()
    }

    Rectangle {
        anchors.fill: parent
        radius: root.theme.cornerRadius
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
