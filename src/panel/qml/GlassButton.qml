import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A button on the glass card surface, showing a symbol, a text or both. A button with only a
// symbol is named by its tooltip for screen readers.
Button {
    id: button

    required property QtObject theme
    property real radius: 11
    property string symbol
    property real symbolSize: 12
    property bool directional: false
    property string tooltip
    property color symbolColor: theme.primary
    property int textWeight: Font.Medium
    property real fontSize: 12

    flat: true
    padding: 0
    font.pixelSize: fontSize
    font.weight: textWeight
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : tooltip
    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
    ToolTip.delay: 600

    background: GlassCard {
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

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        RowLayout {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                visible: button.symbol.length > 0
                name: button.symbol
                size: button.symbolSize
                color: button.symbolColor
                directional: button.directional
                opacity: button.enabled ? 1 : 0.45
            }
            Text {
                visible: button.text.length > 0
                text: button.text
                font: button.font
                color: button.theme.primary
                opacity: button.enabled ? 1 : 0.45
            }
        }
    }
}
