import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// Points to the pull gesture; a press anywhere on it starts a pull from the bell's handle.
Item {
    id: card

    required property Theme theme
    required property PanelTexts texts
    signal pressedAt(real x, real y)

    objectName: "pullHintCard"
    implicitHeight: row.implicitHeight + 26
    Accessible.role: Accessible.Button
    Accessible.name: texts.pullTitle
    Accessible.description: texts.pullTooltip

    Rectangle {
        anchors.fill: parent
        radius: 13
        color: card.theme.sand
        opacity: 0.1
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 13
        spacing: 12
        Symbol { name: "hand.draw"; size: 19; color: card.theme.sand }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: card.texts.pullTitle
                color: card.theme.primary
                font.pixelSize: 12
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: card.texts.pullSubtitle
                color: card.theme.secondary
                font.pixelSize: 10
                wrapMode: Text.Wrap
            }
        }
        Symbol { name: card.texts.pullSymbol; size: 11; color: card.theme.secondary }
    }
    MouseArea {
        id: target
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: Qt.OpenHandCursor
        onPressed: mouse => {
            const point = mapToGlobal(mouse.x, mouse.y);
            card.pressedAt(point.x, point.y);
        }
    }
    HoverTip {
        theme: card.theme
        target: card
        text: card.texts.pullTooltip
        hovering: target.containsMouse && !target.pressed
    }
}
