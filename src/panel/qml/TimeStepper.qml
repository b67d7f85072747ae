import QtQuick
import Brisvale.Panel

// A compact stepper for the hour or the minute of a deadline. A step is only asked for through
// `stepped` and a typed key through `type`; the model decides what `value` becomes.
Item {
    id: box

    required property Theme theme
    property int value
    property string displayText: value
    // Given the text of a key press, answers whether the model took it as typed input.
    property var type: text => false
    signal stepped(int steps)
    signal typingEnded()

    implicitWidth: 58
    implicitHeight: 26
    activeFocusOnTab: true
    Accessible.role: Accessible.SpinBox
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onIncreaseAction: stepped(1)
    Accessible.onDecreaseAction: stepped(-1)
    Keys.onUpPressed: stepped(1)
    Keys.onDownPressed: stepped(-1)
    Keys.onPressed: event => event.accepted = event.text.length > 0 && box.type(event.text)
    onActiveFocusChanged: typingEnded()

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: box.theme.fieldFill
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? box.theme.focusRing : box.theme.cardOutline
    }
    Text {
        anchors.left: parent.left
        anchors.right: arrows.left
        anchors.verticalCenter: parent.verticalCenter
        text: box.displayText
        font.pixelSize: 12
        color: box.theme.primary
        horizontalAlignment: Text.AlignHCenter
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            if (wheel.angleDelta.y !== 0)
                box.stepped(wheel.angleDelta.y > 0 ? 1 : -1);
        }
    }
    Column {
        id: arrows
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: [{ symbol: "chevron.up", by: 1, name: "stepUp" }, { symbol: "chevron.down", by: -1, name: "stepDown" }]
            Pressable {
                id: arrow
                required property var modelData
                objectName: modelData.name
                width: 18
                height: box.height / 2
                theme: box.theme
                activeFocusOnTab: false
                Accessible.ignored: true
                onClicked: box.stepped(modelData.by)
                Symbol {
                    anchors.centerIn: parent
                    name: arrow.modelData.symbol
                    size: 8
                    color: box.theme.secondary
                    opacity: arrow.down ? 0.5 : 1
                }
            }
        }
    }
}
