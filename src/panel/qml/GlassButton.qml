import QtQuick
import QtQuick.Layouts

// A button on the glass card surface, showing a symbol, a text or both. A button with only a
// symbol is named by its tooltip for screen readers.
Pressable {
    id: button

    property real radius: 11
    property string symbol
    property real symbolSize: 12
    property bool directional: false
    property color symbolColor: theme.primary
    property color textColor: theme.primary
    property int textWeight: Font.Medium
    property real fontSize: 12
    readonly property real implicitContentWidth: content.implicitWidth

    implicitWidth: content.implicitWidth + 24
    implicitHeight: Math.max(28, content.implicitHeight + 12)
    focusRadius: radius
    font.pixelSize: fontSize
    font.weight: textWeight

    GlassCard {
        anchors.fill: parent
        theme: button.theme
        radius: button.radius
        opacity: button.enabled ? 1 : 0.55
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.theme.primary
            opacity: button.down ? 0.08 : (button.hovered ? 0.04 : 0)
        }
    }
    RowLayout {
        id: content
        anchors.centerIn: parent
        spacing: 6
        opacity: button.enabled ? 1 : 0.45
        Symbol {
            visible: button.symbol.length > 0
            name: button.symbol
            size: button.symbolSize
            color: button.symbolColor
            directional: button.directional
        }
        Text {
            visible: button.text.length > 0
            text: button.text
            font: button.font
            color: button.textColor
        }
    }
}
