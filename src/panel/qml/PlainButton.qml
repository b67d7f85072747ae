import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A bezel-less button of a symbol and, when given, a text.
AbstractButton {
    id: button

    required property QtObject theme
    property string symbol
    property real symbolSize: 12
    property bool directional: false
    property string tooltip
    property color color: theme.secondary

    hoverEnabled: true
    padding: 0
    implicitWidth: Math.max(18, content.implicitWidth)
    implicitHeight: Math.max(18, content.implicitHeight)
    opacity: enabled ? (down ? 0.6 : 1) : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : tooltip
    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
    ToolTip.delay: 600

    contentItem: Item {
        RowLayout {
            id: content
            anchors.centerIn: parent
            spacing: 5
            Symbol {
                visible: button.symbol.length > 0
                name: button.symbol
                size: button.symbolSize
                color: button.color
                directional: button.directional
            }
            Text {
                visible: button.text.length > 0
                text: button.text
                font: button.font
                color: button.color
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
