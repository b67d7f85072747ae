import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// The brand, the page's title and subtitle, and the back button on the settings and tips pages.
Item {
    id: header

    required property Theme theme
    required property Navigation navigation

    implicitHeight: row.implicitHeight + 18 + 15

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 19
        anchors.rightMargin: 19
        anchors.topMargin: 18
        spacing: 12

        Image {
            Layout.preferredWidth: 46
            Layout.preferredHeight: 46
            source: "image://symbol/ReminderBrand"
            sourceSize.width: 92
            sourceSize.height: 92
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.ignored: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 3
            Text {
                objectName: "headerTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: header.navigation.headerTitle
                color: header.theme.primary
                font.pixelSize: 16
                font.weight: Font.DemiBold
                font.letterSpacing: 0.15 * header.theme.tracking
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.focusable: false
                Accessible.name: text
            }
            Text {
                objectName: "headerSubtitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: header.navigation.headerSubtitle
                color: header.theme.secondary
                font.pixelSize: 11
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.focusable: false
                Accessible.name: text
            }
        }

        GlassButton {
            objectName: "backButton"
            visible: header.navigation.backButtonShown
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            theme: header.theme
            radius: 11
            symbol: "arrow.left"
            symbolSize: 15
            directional: true
            tooltip: header.navigation.backTooltip
            onClicked: header.navigation.pressBack()
        }
    }
}
