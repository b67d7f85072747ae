import QtQuick
import QtQuick.Layouts

// One choice in a list or menu: an optional symbol, its text, and a check when it is the chosen one.
Pressable {
    id: row

    property string symbol
    property bool chosen: false
    property bool highlighted: false

    implicitHeight: 24
    implicitWidth: content.implicitWidth + 20
    activeFocusOnTab: false
    font.pixelSize: 12
    Accessible.checkable: true
    Accessible.checked: chosen

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        radius: 5
        color: row.theme.sand
        opacity: row.down ? 0.45 : (row.hovered || row.highlighted ? 0.3 : 0)
    }
    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 7
        Symbol {
            visible: row.symbol.length > 0
            name: row.symbol
            size: 13
            color: row.theme.primary
        }
        Text {
            Layout.fillWidth: true
            text: row.text
            // Follows the panel's direction whatever the choice's own script.
            horizontalAlignment: Text.AlignLeft
            font: row.font
            color: row.theme.primary
            elide: Text.ElideRight
        }
        Symbol {
            name: "checkmark"
            size: 10
            color: row.theme.primary
            opacity: row.chosen ? 1 : 0
        }
    }
}
