import QtQuick
import QtQuick.Layouts

// A bezel-less button of a symbol and, when given, a text and a trailing symbol.
Pressable {
    id: button

    property string symbol
    property real symbolSize: 12
    property bool directional: false
    property string trailingSymbol
    property real trailingSymbolSize: 9
    property color color: theme.secondary

    implicitWidth: Math.max(18, content.implicitWidth)
    implicitHeight: Math.max(18, content.implicitHeight)
    opacity: enabled ? (down ? 0.6 : 1) : 0.45
    font.pixelSize: 12

    RowLayout {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width)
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
            Layout.fillWidth: true
            text: button.text
            font: button.font
            color: button.color
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Symbol {
            visible: button.trailingSymbol.length > 0
            name: button.trailingSymbol
            size: button.trailingSymbolSize
            color: button.color
        }
    }
}
