import QtQuick
import QtQuick.Layouts

GlassCard {
    id: card

    property string symbol
    property string title
    property string body

    Layout.fillWidth: true
    radius: 12
    implicitHeight: row.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ". " + body
    Accessible.focusable: false

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12
        Item {
            Layout.preferredWidth: 24
            Layout.alignment: Qt.AlignTop
            implicitHeight: 18
            Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: card.symbol; size: 16; color: card.theme.sand }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 5
            // Aligned by the panel's direction, whatever the script of the text itself
            // ("Alt + drag" in an Arabic panel).
            Text {
                objectName: "tipTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: card.title
                color: card.theme.primary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "tipText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: card.body
                color: card.theme.secondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }
    }
}
