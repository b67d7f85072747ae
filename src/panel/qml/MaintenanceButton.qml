import QtQuick
import QtQuick.Layouts

// A card-shaped button of a sand symbol and a title of up to two lines.
Pressable {
    id: button

    property string symbol

    implicitHeight: Math.max(44, row.implicitHeight + 12)
    focusRadius: 11
    font.pixelSize: 11
    font.weight: Font.Medium

    GlassCard {
        anchors.fill: parent
        theme: button.theme
        radius: 11
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.theme.primary
            opacity: button.down ? 0.08 : (button.hovered && button.enabled ? 0.04 : 0)
        }
    }
    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 7
        opacity: button.enabled ? 1 : 0.45
        Symbol { name: button.symbol; size: 12; color: button.theme.sand }
        Text {
            Layout.fillWidth: true
            text: button.text
            font: button.font
            color: button.theme.primary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
