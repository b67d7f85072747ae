import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// The time read from a title as it is typed, with a button that keeps the words in the title.
Rectangle {
    id: chip

    required property Theme theme
    required property TypedTimeChip model

    visible: model.shown
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: height / 2
    color: Qt.rgba(theme.sand.r, theme.sand.g, theme.sand.b, 0.22)
    border.width: 1
    border.color: theme.sand

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Symbol { name: "clock"; size: 12; color: chip.theme.primary }
        Text {
            objectName: "timeChipText"
            text: chip.model.text
            color: chip.theme.primary
            font.pixelSize: 12
            Accessible.role: Accessible.StaticText
            Accessible.focusable: false
            Accessible.name: text
        }
        PlainButton {
            objectName: "timeChipRemove"
            theme: chip.theme
            symbol: "xmark.circle.fill"
            symbolSize: 12
            tooltip: chip.model.removeName
            // Hidden with the chip, it has nothing to name.
            Accessible.ignored: !chip.model.shown
            onClicked: chip.model.remove()
        }
    }
}
