import QtQuick
import QtQuick.Layouts

// A drop-down choice of one text out of a list. It shows `currentIndex`, which the model sets;
// a choice is only asked for, through `activated`.
Pressable {
    id: picker

    property var model: []
    property int currentIndex: -1
    readonly property int count: model ? model.length : 0
    readonly property string currentText: currentIndex >= 0 && currentIndex < count ? model[currentIndex] : ""
    signal activated(int index)

    implicitWidth: 128
    implicitHeight: 26
    font.pixelSize: 12
    Accessible.role: Accessible.ComboBox
    Accessible.description: currentText
    onClicked: choices.active = true
    // Up and Down choose the neighbour at once, as a closed drop-down does.
    Keys.onUpPressed: if (currentIndex > 0) activated(currentIndex - 1)
    Keys.onDownPressed: if (currentIndex + 1 < count) activated(currentIndex + 1)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: picker.theme.fieldFill
        border.color: picker.theme.cardOutline
        opacity: picker.enabled ? 1 : 0.45
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: picker.theme.primary
            opacity: picker.down ? 0.08 : (picker.hovered ? 0.04 : 0)
        }
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 6
        opacity: picker.enabled ? 1 : 0.45
        Text {
            Layout.fillWidth: true
            text: picker.currentText
            font: picker.font
            color: picker.theme.primary
            elide: Text.ElideRight
        }
        Symbol {
            name: "chevron.down"
            size: 9
            color: picker.theme.secondary
        }
    }

    // Made only while open.
    Loader {
        id: choices
        active: false
        sourceComponent: Popover {
            id: popover
            objectName: picker.objectName + "Choices"
            theme: picker.theme
            anchorItem: picker
            frameWidth: Math.max(picker.width, 150)
            onClosed: Qt.callLater(() => { choices.active = false; })

            ListView {
                id: list
                width: parent.width
                height: Math.min(contentHeight, 300)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: picker.model
                currentIndex: picker.currentIndex
                focus: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: picker.Accessible.name
                Component.onCompleted: positionViewAtIndex(Math.max(0, currentIndex), ListView.Contain)
                Keys.onReturnPressed: list.choose(currentIndex, true)
                Keys.onEnterPressed: list.choose(currentIndex, true)
                Keys.onSpacePressed: list.choose(currentIndex, true)
                // Keyboard users go on from the picker; a click leaves no focus ring behind.
                function choose(index, byKeyboard) {
                    if (byKeyboard)
                        picker.forceActiveFocus();
                    popover.closed();
                    if (index >= 0)
                        picker.activated(index);
                }
                delegate: ChoiceRow {
                    required property string modelData
                    required property int index
                    objectName: "choice-" + index
                    width: ListView.view.width
                    theme: picker.theme
                    text: modelData
                    chosen: index === picker.currentIndex
                    highlighted: ListView.isCurrentItem
                    Accessible.role: Accessible.ListItem
                    onClicked: list.choose(index, false)
                }
            }
        }
    }
}
