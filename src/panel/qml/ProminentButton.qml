import QtQuick
import QtQuick.Layouts

// The sand button of the one action a view is for, such as saving.
Pressable {
    id: button

    property string symbol
    property real radius: 8
    readonly property real implicitContentWidth: content.implicitWidth

    implicitWidth: Math.max(90, content.implicitWidth + 24)
    implicitHeight: 28
    focusRadius: radius
    font.pixelSize: 12
    font.weight: Font.DemiBold

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: button.theme.sand
        opacity: button.enabled ? (button.down ? 0.8 : 1) : 0.45
    }
    RowLayout {
        id: content
        anchors.centerIn: parent
        spacing: 6
        opacity: button.enabled ? 1 : 0.6
        Symbol {
            visible: button.symbol.length > 0
            name: button.symbol
            size: 12
            color: button.theme.charcoal
        }
        Text {
            text: button.text
            font: button.font
            color: button.theme.charcoal
        }
    }
}
