import QtQuick

// A compact stepper for the hour or the minute of a deadline, wrapping round at its ends. A step
// only asks for the new value through `stepped`; the model decides what `value` becomes.
Item {
    id: box

    required property QtObject theme
    property int from: 0
    property int to: 59
    property int value
    property string displayText: value
    signal stepped(int value)

    function step(by) {
        let next = value + by;
        if (next > to)
            next = from;
        else if (next < from)
            next = to;
        stepped(next);
    }

    implicitWidth: 58
    implicitHeight: 26
    activeFocusOnTab: true
    Accessible.role: Accessible.SpinBox
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onIncreaseAction: step(1)
    Accessible.onDecreaseAction: step(-1)
    Keys.onUpPressed: step(1)
    Keys.onDownPressed: step(-1)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: box.theme.fieldFill
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? box.theme.sand : box.theme.cardOutline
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
        onWheel: wheel => box.step(wheel.angleDelta.y > 0 ? 1 : (wheel.angleDelta.y < 0 ? -1 : 0))
    }
    Column {
        id: arrows
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: [{ symbol: "chevron.up", by: 1 }, { symbol: "chevron.down", by: -1 }]
            Pressable {
                id: arrow
                required property var modelData
                width: 18
                height: box.height / 2
                theme: box.theme
                activeFocusOnTab: false
                Accessible.ignored: true
                onClicked: box.step(modelData.by)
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
